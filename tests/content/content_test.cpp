// The shipped game files: every screen fits 80x25 on a terminal and on the
// local mirror without scrolling and leaves blank what the game draws
// over; every level is a full closed 24x40 field; the demonstration clears
// level 1 and plays on into level 2.
//
// Golden renderings: tests/fixtures/golden/<screen>.txt holds the 25 text
// lines that ansi-screen shows for each screen, so that a change to a
// screen shows up here. After changing a screen on purpose, rewrite them:
//   TAZVIK_UPDATE_GOLDEN=1 <build>/tests/content_test --gtest_filter='Screens/*'
// and review the diff of tests/fixtures/golden/ before committing it.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/connection.h"
#include "door/door.h"
#include "door/input.h"
#include "game/areas.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/screen.h"
#include "tests/support/harness.h"

namespace {

const std::string kContent = TAZVIK_CONTENT;

struct ShippedScreen {
  const char* name;
};

void PrintTo(const ShippedScreen& s, std::ostream* os) { *os << s.name; }

const ShippedScreen kScreens[] = {{"Tazvik.Ope"}, {"Tazvik.GOv"}, {"Tazvik.Wow"}, {"Tazvik.Fam"}, {"Tazvik.Lea"}};

// What the game draws over the screen (game/areas.h): the cells there must
// be blank.
std::vector<ScreenArea> DrawnOver(const char* screen) {
  std::vector<ScreenArea> areas;
  for (const ScreenArea& area : kScreenAreas) {
    if (std::string(area.screen) == screen) areas.push_back(area);
  }
  return areas;
}

// A blank cell: a space, or the glyphs of NUL and 0xFF (no-break space).
bool BlankGlyph(const std::string& c) { return c == " " || c == "\u00a0"; }

std::string GoldenPath(const char* screen) { return std::string(TAZVIK_FIXTURES) + "/golden/" + screen + ".txt"; }

class ScreenTest : public ::testing::TestWithParam<ShippedScreen> {};

// The door's own mirror: the screen as ShowScreen sends it must not
// scroll the console, and what it draws must be what a terminal shows.
TEST_P(ScreenTest, MirrorShowsItWithoutScrolling) {
  const ShippedScreen& s = GetParam();
  ResetAll();
  {
    ChangeDir cd(kContent);
    ShowScreen(Text(s.name));
  }
  EXPECT_EQ(ConsoleScrolls(), 0u);
  for (const ScreenArea& g : DrawnOver(s.name)) {
    for (int r = g.top; r <= g.bottom; r++) {
      for (int c = g.left; c <= g.right; c++) {
        uint8_t ch = ConsoleCellAt(c, r).ch;
        EXPECT_TRUE(ch == ' ' || ch == 0 || ch == 0xFF) << "column " << c << ", row " << r << ": " << int(ch);
      }
    }
  }
  ASSERT_TRUE(AnsiScreenAvailable()) << "needs: npm install -g @xterm/headless@6.0.0";
  std::vector<std::string> shown = SplitLines(AnsiScreen(ReadFile(kContent + "/" + s.name), "--wrap immediate"));
  ASSERT_EQ(shown.size(), 25u);
  for (int r = 1; r <= kConsoleRows; r++) EXPECT_EQ(ConsoleRowText(r), shown[r - 1]) << "row " << r;
}

// A terminal: the same picture whether it wraps at once (as the local
// console does) or holds the cursor after the last column; nothing where
// the game draws; the text as in the golden rendering.
TEST_P(ScreenTest, TerminalShowsTheGoldenPictureWithEitherWrap) {
  const ShippedScreen& s = GetParam();
  ASSERT_TRUE(AnsiScreenAvailable()) << "needs: npm install -g @xterm/headless@6.0.0";
  std::string bytes = ReadFile(kContent + "/" + s.name);
  ASSERT_FALSE(bytes.empty());
  std::vector<std::string> immediate = SplitLines(AnsiScreen(bytes, "--attrs --wrap immediate"));
  std::vector<std::string> pending = SplitLines(AnsiScreen(bytes, "--attrs --wrap pending"));
  ASSERT_EQ(immediate.size(), 51u);  // text, attributes, cursor
  EXPECT_EQ(immediate, pending);

  std::vector<std::string> text(immediate.begin(), immediate.begin() + 25);
  EXPECT_TRUE(BlankGlyph(Utf8Glyphs(text[24])[79])) << "bottom-right cell written";
  for (const ScreenArea& g : DrawnOver(s.name)) {
    for (int r = g.top; r <= g.bottom; r++) {
      std::vector<std::string> cells = Utf8Glyphs(text[r - 1]);
      ASSERT_EQ(cells.size(), 80u);
      for (int c = g.left; c <= g.right; c++) {
        EXPECT_TRUE(BlankGlyph(cells[c - 1])) << "column " << c << ", row " << r << ": " << cells[c - 1];
      }
    }
  }

  std::string rendering;
  for (const std::string& line : text) rendering += line + "\n";
  const char* update = std::getenv("TAZVIK_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::ofstream(GoldenPath(s.name), std::ios::binary) << rendering;
  }
  std::vector<std::string> golden = SplitLines(ReadFile(GoldenPath(s.name)));
  ASSERT_EQ(golden.size(), 25u) << GoldenPath(s.name) << ": missing or not 25 lines (TAZVIK_UPDATE_GOLDEN=1 writes it)";
  for (int r = 1; r <= 25; r++) {
    EXPECT_EQ(text[r - 1], golden[r - 1]) << "row " << r << " changed; if on purpose, see the top of this file";
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ShippedScreen>& info) {
                           return std::string(info.param.name).substr(7);
                         });

class LevelTest : public ::testing::TestWithParam<int> {};

// 24 lines of 40 cells with CR LF ends, nothing but wall, open and food,
// read and drawn by the game as they are.
TEST_P(LevelTest, FullFieldOfWallsOpenCellsAndFood) {
  std::string name = "Tazvik." + std::to_string(GetParam());
  std::string bytes = ReadFile(kContent + "/" + name);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "line " << lines.size() + 1 << " has no CR LF end";
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 24u);
  int food = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].size(), 40u) << "line " << i + 1;
    EXPECT_EQ(lines[i].find_first_not_of("# ."), std::string::npos) << "line " << i + 1 << ": " << lines[i];
    for (char c : lines[i]) food += c == '.';
  }
  EXPECT_GT(food, 0);

  ResetAll();
  {
    ChangeDir cd(kContent);
    ASSERT_TRUE(LoadLevel(Text(name.c_str())));
  }
  for (int r = 1; r <= kBoardRows; r++) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(BoardRowAt(r).ch), BoardRowAt(r).len), lines[r - 1])
        << "row " << r;
  }
  EXPECT_EQ(ConsoleScrolls(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelTest, ::testing::Range(1, 11));

// The demonstration recording: one line of keys that fits the key queue.
TEST(Demonstration, RecordingIsOneLineOfSteeringKeys) {
  std::string rec = ReadFile(kContent + "/Tazvik.Rec");
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec.substr(rec.size() - 2), "\r\n");
  std::string keys = rec.substr(0, rec.size() - 2);
  EXPECT_EQ(keys.find_first_of("\r\n\x1a"), std::string::npos);
  EXPECT_LE(keys.size(), 255u);
  EXPECT_EQ(keys.find_first_not_of("2468."), std::string::npos) << keys;
}

// The demonstration in process on the manual clock: the recording clears
// level 1 (the result box), a recorded key closes the box, level 2 is
// played and the last recorded key turns the snake into itself: the crash
// ends the run. (The real binary's DEMO, paced by the real clock, is in
// tests/e2e/demo_e2e_test.cpp.)
TEST(Demonstration, ClearsLevelOneAndCrashesInLevelTwo) {
  TempDir dir;
  for (const char* name : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam", "Tazvik.Rec"}) {
    dir.CopyFixture(kContent + "/" + name, name);
  }
  for (int n = 1; n <= 10; n++) {
    std::string name = "Tazvik." + std::to_string(n);
    dir.CopyFixture(kContent + "/" + name, name);
  }
  ManualClock clock;
  ChangeDir cd(dir.path);
  // Level 2 exactly as LoadLevel draws it.
  std::string level2;
  {
    ResetAll();
    Wire wire;
    ASSERT_TRUE(LoadLevel(Text("Tazvik.2")));
    level2 = wire.Take();
  }
  ASSERT_FALSE(level2.empty());

  ResetForGame();
  Wire wire;
  DoorTraceForTest("Kestrap.Tra");
  DoorStuffKeys(Text(" "));  // the opening screen's key, as a caller types it
  GameSetup demo;
  demo.demo = true;
  RunGame(demo);
  DoorExitHook();
  const std::string sent = wire.Take();

  ASSERT_NE(sent.find(ReadFile(kContent + "/Tazvik.Ope")), std::string::npos);
  size_t box = sent.find("Well done !");
  ASSERT_NE(box, std::string::npos) << "level 1 was not cleared";
  size_t field = sent.find(level2, box);
  ASSERT_NE(field, std::string::npos) << "level 2 was not drawn after the box";
  EXPECT_NE(sent.find("{}", field + level2.size()), std::string::npos) << "no step in level 2";
  // The door took the opening key, then the whole recording in order, and
  // the crash ended the run before any wait for a key: no time-out's ESC.
  std::string rec = ReadFile(kContent + "/Tazvik.Rec");
  std::string keys = rec.substr(0, rec.size() - 2);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>" + keys);
  EXPECT_LT(clock.Elapsed(), kDoorKeyTimeoutMs);
  EXPECT_EQ(sent.find(ReadFile(kContent + "/Tazvik.GOv")), std::string::npos) << "no game-over screen in a demonstration";
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
  ResetAll();
}

}  // namespace
