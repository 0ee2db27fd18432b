// Whole games on the real binary over a socketpair for each way a caller's
// line can be: Enter as two bytes on any line, an unstripped telnet
// connection (--telnet), a UTF-8 terminal (--utf8), VT keys (--vt-keys).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/harness.h"

#define B(literal) std::string(literal, sizeof(literal) - 1)

static const std::string kIacWillEcho = "\xff\xfb\x01";
static const std::string kIacWillSga = "\xff\xfb\x03";

// The e2e fixture screens, the opening one replaced, and the crash level:
// right, eat two, reverse into the body scores 10.
static void MakeGameDir(const TempDir& dir, const std::string& opening) {
  for (const char* screen : {"Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.Write("Tazvik.Ope", opening);
  dir.CopyFixture("e2e/crash.lvl", "Tazvik.1");
}

static std::string EmptyEntries(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "0\r\n\r\n\r\n";
  return s;
}

// From the game-over box through the name prompt.
static void ToNamePrompt(DoorProcess& door) {
  ASSERT_NE(door.WaitFor("GAMEOVER", 10000), std::string::npos);
  ASSERT_NE(door.WaitFor("Press any key...", 5000), std::string::npos);
  door.Send(" ");
  ASSERT_NE(door.WaitFor("Please enter your name : ", 5000), std::string::npos);
}

// Enter as CR LF or CR NUL is one key: the name is stored and the hall of
// fame waits for its own key instead of taking the LF or NUL.
TEST(Line, EnterAsTwoBytesIsOneKeyOnEveryLine) {
  for (const std::string& enter : {B("\r\n"), B("\r\0")}) {
    SCOPED_TRACE(enter[1] == '\n' ? "CR LF" : "CR NUL");
    TempDir dir;
    MakeGameDir(dir, "OPENING");
    DoorProcess door(dir.path, {"%H"});
    door.Send(" 6..4");
    ToNamePrompt(door);
    door.Send("Ann" + enter);
    ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
    door.Drain(200);
    door.Send(" ");
    EXPECT_EQ(door.Wait(5000), 0);
    EXPECT_EQ(dir.Read("Tazvik.HiS"), "10\r\nAnn\r\n\r\n" + EmptyEntries(14));
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ann<13><32>");
  }
}

TEST(Line, TelnetNegotiatesAndKeepsEvery255) {
  TempDir dir;
  MakeGameDir(dir, "OPENING \xff\xdb");
  DoorProcess door(dir.path, {"%H", "--telnet"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  EXPECT_EQ(door.received.substr(0, 6), kIacWillEcho + kIacWillSga) << "character mode asked for before anything";
  EXPECT_NE(door.received.find("OPENING \xff\xff\xdb"), std::string::npos);
  // A client's answers and offers, its window size, then the game's keys.
  door.Send(B("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"));
  ASSERT_NE(door.WaitFor("\xff\xfe\x1f", 5000), std::string::npos) << "the window size refused";
  door.Send(" 6..\xff\xf1" "4");
  ToNamePrompt(door);
  // A typed 255 and a window-size report in the middle of the name.
  door.Send(B("A\xff\xff" "n\xff\xfa\x1f\x00\x84\x00\x2a\xff\xf0" "n\r\0"));
  ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
  EXPECT_NE(door.received.find("A\xff\xff" "nn"), std::string::npos) << "the echo of 255 doubled";
  door.Send(" ");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), "10\r\nA\xffnn\r\n\r\n" + EmptyEntries(14));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>A\xffnn<13><32>");
}

TEST(Line, Utf8TerminalGetsGlyphsAndTypesCodePage437) {
  TempDir dir;
  MakeGameDir(dir, "OPENING \xdb\xb0\xc9");
  DoorProcess door(dir.path, {"%H", "--utf8"});
  ASSERT_NE(door.WaitFor("OPENING \u2588\u2591\u2554", 5000), std::string::npos);
  door.Send(" 6..4");
  ToNamePrompt(door);
  // é is 130 in code page 437; the euro sign has no place there.
  door.Send("Ren\xc3\xa9\xe2\x82\xac" "e\r");
  ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
  EXPECT_NE(door.received.find("Ren\xc3\xa9" "e"), std::string::npos);
  door.Send(" ");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), "10\r\nRen\x82" "e\r\n\r\n" + EmptyEntries(14));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ren\x82" "e<13><32>");
  std::string sent = door.received;
  for (unsigned char c : sent) {
    // Only UTF-8 lead and continuation bytes above 127; never 0xFE or 0xFF.
    EXPECT_LT(c, 0xF8);
  }
}

TEST(Line, VtArrowsSteerAndDelErases) {
  TempDir dir;
  MakeGameDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H", "--vt-keys"});
  door.Send(" \x1b[C..\x1bOD");
  ToNamePrompt(door);
  door.Send("Anx\x7fn\r");
  ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
  EXPECT_NE(door.received.find("x\b \b"), std::string::npos) << "DEL erased the x on screen";
  door.Send(" ");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), "10\r\nAnn\r\n\r\n" + EmptyEntries(14));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>Anx<8>n<13><32>");
}

// A lone ESC still asks whether to quit, once no sequence follows; an
// arrow at the prompt is neither yes nor no.
TEST(Line, VtLoneEscAsksWhetherToQuit) {
  TempDir dir;
  MakeGameDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H", "--vt-keys"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  door.Send(" ");
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  door.Send("\x1b");
  ASSERT_NE(door.WaitFor("Do you really want do quit Tazvik (Y/N) ?", 5000), std::string::npos);
  door.Send("\x1b[A");
  door.Drain(300);
  door.Send("y");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><27><0>Hy");
}

// Without --vt-keys an arrow is ESC and two keys, as the door always took
// it: the quit prompt opens.
TEST(Line, WithoutVtKeysAnArrowIsEscAndTwoKeys) {
  TempDir dir;
  MakeGameDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H"});
  door.Send(" ");
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  door.Send("\x1b[A");
  ASSERT_NE(door.WaitFor("Do you really want do quit Tazvik (Y/N) ?", 5000), std::string::npos);
  door.Send("Y");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><27>[AY");
}

// A local game (handle 0) on a terminal: its arrow keys steer too.
TEST(Line, LocalArrowsSteer) {
  TempDir dir;
  MakeGameDir(dir, "OPENING");
  int terminal = -1;
  winsize size{25, 80, 0, 0};
  pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(99);
    setenv("TERM", "xterm", 1);
    execl(TAZVIK_BINARY, TAZVIK_BINARY, "0", static_cast<char*>(nullptr));
    _exit(98);
  }
  std::string seen;
  // Reads the terminal for up to ms, or until the pattern has shown.
  auto waitFor = [&](const std::string& pattern, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (!pattern.empty() && seen.find(pattern) != std::string::npos) return true;
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buf[4096];
        ssize_t n = read(terminal, buf, sizeof buf);
        if (n > 0) seen.append(buf, static_cast<size_t>(n));
      }
    }
    return !pattern.empty() && seen.find(pattern) != std::string::npos;
  };
  auto type = [&](const std::string& keys) {
    ASSERT_EQ(write(terminal, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(waitFor("OPENING", 5000));
  type(" \x1b[C..\x1b[D");
  ASSERT_TRUE(waitFor("GAMEOVER", 10000));
  type(" L\r ");
  int status = 0;
  pid_t done = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done == 0 && std::chrono::steady_clock::now() < end) {
    waitFor("", 10);  // keeps the terminal drained
    done = waitpid(pid, &status, WNOHANG);
  }
  if (done == 0) kill(pid, SIGKILL);
  ASSERT_EQ(done, pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(terminal);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>L<13><32>");
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 8), "10\r\nL\r\n\r");
}
