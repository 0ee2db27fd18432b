// Whole games on the real binary over a socketpair for each way a caller's
// line can be: Enter as two bytes on any line, an unstripped telnet
// connection (--telnet), a UTF-8 terminal (--utf8), VT keys (--vt-keys).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/support/e2e.h"

#define B(literal) std::string(literal, sizeof(literal) - 1)

static const std::string kIacWillEcho = "\xff\xfb\x01";
static const std::string kIacWillSga = "\xff\xfb\x03";

// The e2e run directory on the crash level, the opening screen replaced.
static void MakeCrashDir(const TempDir& dir, const std::string& opening) {
  MakeGameDir(dir, {"crash"});
  dir.Write("Tazvik.Ope", opening);
}

// A whole game on the crash level down to the stored name, for each kind
// of line the caller can have.
struct LineCase {
  const char* line;
  std::string opening;  // Tazvik.Ope
  std::vector<std::string> args;
  std::function<void(DoorProcess&)> opened;  // checks on the opening screen and the line (or none)
  std::string keys;                          // to the game over
  std::string typed;                         // at the name prompt
  std::string echo;                          // what the prompt shows of it
  std::string stored;                        // the name in Tazvik.HiS
  std::string trace;
};

TEST(Line, EveryKindOfLinePlaysToAStoredName) {
  // Telnet: character mode asked for before anything, 255 doubled, the
  // client's answers and offers and its window size taken in; a typed 255
  // and a window-size report in the middle of the name.
  auto telnet = [](DoorProcess& door) {
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
    EXPECT_EQ(door.received.substr(0, 6), kIacWillEcho + kIacWillSga) << "character mode asked for before anything";
    EXPECT_NE(door.received.find("OPENING \xff\xff\xdb"), std::string::npos);
    door.Send(B("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"));
    ASSERT_NE(door.WaitFor("\xff\xfe\x1f", 5000), std::string::npos) << "the window size refused";
  };
  // UTF-8: glyphs for code page 437; é is 130 there, the euro sign has no place.
  auto utf8 = [](DoorProcess& door) {
    ASSERT_NE(door.WaitFor("OPENING \u2588\u2591\u2554", 5000), std::string::npos);
  };
  // Enter as CR LF or CR NUL is one key: the name is stored and the hall
  // of fame waits for its own key instead of taking the LF or NUL. With
  // --vt-keys the arrows steer and DEL erases.
  const LineCase cases[] = {
      {"CR LF", "OPENING", {"%H"}, nullptr, kCrashKeys, "Ann\r\n", "Ann", "Ann", "<32>6..4<32>Ann<13><32>"},
      {"CR NUL", "OPENING", {"%H"}, nullptr, kCrashKeys, B("Ann\r\0"), "Ann", "Ann", "<32>6..4<32>Ann<13><32>"},
      {"telnet", "OPENING \xff\xdb", {"%H", "--telnet"}, telnet, " 6..\xff\xf1" "4",
       B("A\xff\xff" "n\xff\xfa\x1f\x00\x84\x00\x2a\xff\xf0" "n\r\0"), "A\xff\xff" "nn", "A\xffnn",
       "<32>6..4<32>A\xffnn<13><32>"},
      {"UTF-8", "OPENING \xdb\xb0\xc9", {"%H", "--utf8"}, utf8, kCrashKeys, "Ren\xc3\xa9\xe2\x82\xac" "e\r",
       "Ren\xc3\xa9" "e", "Ren\x82" "e", "<32>6..4<32>Ren\x82" "e<13><32>"},
      {"VT keys", "OPENING", {"%H", "--vt-keys"}, nullptr, " \x1b[C..\x1bOD", "Anx\x7fn\r", "x\b \b", "Ann",
       "<32><0>M..<0>K<32>Anx<8>n<13><32>"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.line);
    TempDir dir;
    MakeCrashDir(dir, c.opening);
    DoorProcess door(dir.path, c.args);
    if (c.opened) c.opened(door);
    door.Send(c.keys);
    ASSERT_TRUE(ToNamePrompt(door));
    EXPECT_TRUE(NameToTheEnd(door, c.typed));
    EXPECT_NE(door.received.find(c.echo, door.received.find(kNamePrompt)), std::string::npos) << "the echo";
    EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", c.stored));
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace);
    if (c.args.back() == "--utf8") {
      for (unsigned char b : door.received) {
        // Only UTF-8 lead and continuation bytes above 127; never 0xFE or 0xFF.
        EXPECT_LT(b, 0xF8);
      }
    }
  }
}

// Sends the pieces some tens of milliseconds apart, as a slow line
// delivers them; false when this machine was too busy to keep every gap
// well inside the door's wait for the rest of a key.
static bool SendInPieces(DoorProcess& door, const std::vector<std::string>& pieces) {
  using Clock = std::chrono::steady_clock;
  bool inTime = true;
  Clock::time_point last{};
  for (const std::string& piece : pieces) {
    door.Send(piece);
    Clock::time_point now = Clock::now();
    if (last != Clock::time_point{} && now - last > std::chrono::milliseconds(60)) inTime = false;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return inTime;
}

// On a slow or busy line a VT key can arrive in pieces: it is still one
// key, never ESC and the quit prompt. Both kinds of arrow (ESC [ C,
// ESC O D) are cut after every byte.
TEST(Line, VtKeysInPiecesSteer) {
  for (int attempt = 0; attempt < 3; attempt++) {
    TempDir dir;
    MakeCrashDir(dir, "OPENING");
    DoorProcess door(dir.path, {"%H", "--vt-keys"});
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
    if (!SendInPieces(door, {" \x1b", "[", "C..\x1b", "O", "D"})) continue;
    size_t over = door.WaitFor("GAMEOVER", 10000);
    EXPECT_EQ(door.received.find(kQuitPrompt), std::string::npos) << "an ESC taken alone";
    ASSERT_NE(over, std::string::npos);
    ASSERT_TRUE(ToNamePrompt(door));
    EXPECT_TRUE(NameToTheEnd(door, "Ann\r"));
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><0>M..<0>K<32>Ann<13><32>");
    return;
  }
  FAIL() << "three tries, and the pieces never went out in time: the machine is too busy";
}

// A lone ESC still asks whether to quit, once no sequence follows; an
// arrow at the prompt is neither yes nor no. Without --vt-keys an arrow is
// ESC and two keys, as the door always took it: the quit prompt opens.
TEST(Line, QuitPromptWithAndWithoutVtKeys) {
  struct Case {
    std::vector<std::string> args;
    std::string toPrompt, atPrompt, answer, trace;
  };
  const Case cases[] = {
      {{"%H", "--vt-keys"}, "\x1b", "\x1b[A", "y", "<32><27><0>Hy"},
      {{"%H"}, "\x1b[A", "", "Y", "<32><27>[AY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    TempDir dir;
    MakeCrashDir(dir, "OPENING");
    DoorProcess door(dir.path, c.args);
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
    door.Send(" ");
    ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos);
    door.Send(c.toPrompt);
    ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), std::string::npos);
    if (!c.atPrompt.empty()) {
      door.Send(c.atPrompt);
      door.Drain(300);
    }
    door.Send(c.answer);
    EXPECT_EQ(door.Wait(5000), 0);
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace);
  }
}

// A caller's compression marker (IAC SB COMPRESS2 IAC SE) the door never
// asked for: the space after it still starts the game, whether it comes
// in the same read or later, and compression asked for is refused.
TEST(Line, UnaskedCompressionLeavesTheKeysAlone) {
  const std::string marker = "\xff\xfa\x56\xff\xf0";
  struct Case {
    const char* what;
    std::string asked;  // sent first, with the refusal it must get
    std::string refused;
    std::vector<std::string> writes;  // then, to the start of the game
  };
  const Case cases[] = {
      {"marker and space in one read", "", "", {marker + " "}},
      {"compression asked for, the marker, the space later", "\xff\xfd\x56\xff\xfb\x56", "\xff\xfc\x56\xff\xfe\x56",
       {marker, " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    MakeCrashDir(dir, "OPENING");
    DoorProcess door(dir.path, {"%H", "--telnet"});
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
    if (!c.asked.empty()) {
      door.Send(c.asked);
      ASSERT_NE(door.WaitFor(c.refused, 5000), std::string::npos) << "WONT and DONT COMPRESS2";
    }
    for (const std::string& w : c.writes) {
      door.Send(w);
      door.Drain(100);
    }
    ASSERT_NE(door.WaitFor("{}", 5000), std::string::npos) << "the game started";
    door.Send("\x1b");
    ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), std::string::npos);
    door.Send("Y");
    EXPECT_EQ(door.Wait(5000), 0);
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><27>Y");
  }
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
