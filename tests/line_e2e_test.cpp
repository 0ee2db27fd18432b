// Whole games on the real binary over a socketpair for each way a caller's
// line can be: Enter as two bytes on any line, an unstripped telnet
// connection (--telnet), a UTF-8 terminal (--utf8), VT keys (--vt-keys).
#include <gtest/gtest.h>

#include "tests/support/e2e.h"

#define B(literal) std::string(literal, sizeof(literal) - 1)

static const std::string kIacWillEcho = "\xff\xfb\x01";
static const std::string kIacWillSga = "\xff\xfb\x03";

// The e2e run directory on the crash level, the opening screen replaced.
static void MakeCrashDir(const TempDir& dir, const std::string& opening) {
  MakeGameDir(dir, {"crash"});
  dir.Write("Tazvik.Ope", opening);
}

// Enter as CR LF or CR NUL is one key: the name is stored and the hall of
// fame waits for its own key instead of taking the LF or NUL.
TEST(Line, EnterAsTwoBytesIsOneKeyOnEveryLine) {
  for (const std::string& enter : {B("\r\n"), B("\r\0")}) {
    SCOPED_TRACE(enter[1] == '\n' ? "CR LF" : "CR NUL");
    TempDir dir;
    MakeCrashDir(dir, "OPENING");
    DoorProcess door(dir.path, {"%H"});
    door.Send(kCrashKeys);
    ASSERT_TRUE(ToNamePrompt(door));
    EXPECT_TRUE(NameToTheEnd(door, "Ann" + enter));
    EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Ann"));
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ann<13><32>");
  }
}

TEST(Line, TelnetNegotiatesAndKeepsEvery255) {
  TempDir dir;
  MakeCrashDir(dir, "OPENING \xff\xdb");
  DoorProcess door(dir.path, {"%H", "--telnet"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  EXPECT_EQ(door.received.substr(0, 6), kIacWillEcho + kIacWillSga) << "character mode asked for before anything";
  EXPECT_NE(door.received.find("OPENING \xff\xff\xdb"), std::string::npos);
  // A client's answers and offers, its window size, then the game's keys.
  door.Send(B("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"));
  ASSERT_NE(door.WaitFor("\xff\xfe\x1f", 5000), std::string::npos) << "the window size refused";
  door.Send(" 6..\xff\xf1" "4");
  ASSERT_TRUE(ToNamePrompt(door));
  // A typed 255 and a window-size report in the middle of the name.
  EXPECT_TRUE(NameToTheEnd(door, B("A\xff\xff" "n\xff\xfa\x1f\x00\x84\x00\x2a\xff\xf0" "n\r\0")));
  EXPECT_NE(door.received.find("A\xff\xff" "nn"), std::string::npos) << "the echo of 255 doubled";
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "A\xffnn"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>A\xffnn<13><32>");
}

TEST(Line, Utf8TerminalGetsGlyphsAndTypesCodePage437) {
  TempDir dir;
  MakeCrashDir(dir, "OPENING \xdb\xb0\xc9");
  DoorProcess door(dir.path, {"%H", "--utf8"});
  ASSERT_NE(door.WaitFor("OPENING \u2588\u2591\u2554", 5000), std::string::npos);
  door.Send(kCrashKeys);
  ASSERT_TRUE(ToNamePrompt(door));
  // é is 130 in code page 437; the euro sign has no place there.
  EXPECT_TRUE(NameToTheEnd(door, "Ren\xc3\xa9\xe2\x82\xac" "e\r"));
  EXPECT_NE(door.received.find("Ren\xc3\xa9" "e"), std::string::npos);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Ren\x82" "e"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ren\x82" "e<13><32>");
  for (unsigned char c : door.received) {
    // Only UTF-8 lead and continuation bytes above 127; never 0xFE or 0xFF.
    EXPECT_LT(c, 0xF8);
  }
}

TEST(Line, VtArrowsSteerAndDelErases) {
  TempDir dir;
  MakeCrashDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H", "--vt-keys"});
  door.Send(" \x1b[C..\x1bOD");
  ASSERT_TRUE(ToNamePrompt(door));
  EXPECT_TRUE(NameToTheEnd(door, "Anx\x7fn\r"));
  EXPECT_NE(door.received.find("x\b \b"), std::string::npos) << "DEL erased the x on screen";
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Ann"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>Anx<8>n<13><32>");
}

// A lone ESC still asks whether to quit, once no sequence follows; an
// arrow at the prompt is neither yes nor no.
TEST(Line, VtLoneEscAsksWhetherToQuit) {
  TempDir dir;
  MakeCrashDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H", "--vt-keys"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  door.Send(" ");
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  door.Send("\x1b");
  ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), std::string::npos);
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
  MakeCrashDir(dir, "OPENING");
  DoorProcess door(dir.path, {"%H"});
  door.Send(" ");
  ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
  door.Send("\x1b[A");
  ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), std::string::npos);
  door.Send("Y");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><27>[AY");
}

// A local game (handle 0) on a terminal: its arrow keys steer too.
TEST(Line, LocalArrowsSteer) {
  TempDir dir;
  MakeCrashDir(dir, "OPENING");
  OperatorTerminal terminal;
  DoorProcess game(LocalGame(dir.path, terminal, {"TERM=xterm"}));
  ASSERT_NE(terminal.WaitFor("OPENING", 5000), std::string::npos);
  terminal.Type(" \x1b[C..\x1b[D");
  ASSERT_NE(terminal.WaitFor("GAMEOVER", 10000), std::string::npos);
  terminal.Type(" L\r ");
  EXPECT_EQ(game.Wait(20000, [&] { terminal.Read(10); }), 0);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>L<13><32>");
  EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 8), "10\r\nL\r\n\r");
}
