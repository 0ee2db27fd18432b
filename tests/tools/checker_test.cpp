// The level checker: the shipped directory passes, and each way a sysop
// can break a door directory is reported, as a problem (exit status 1)
// or, when the game still plays, as a note. The table of areas the game
// draws over is held to the drawing, the content scripts and the designer's
// guide.
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "door/line.h"
#include "game/areas.h"
#include "game/watch.h"
#include "tools/bulletin.h"
#include "tools/checker.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "tools/picture.h"
#include "tools/preview.h"
#include "game/result.h"
#include "league/screen.h"
#include "tests/support/harness.h"
#include "text/codes.h"

namespace {

const char* const kPlayableFiles[] = {"Tazvik.1",   "Tazvik.2",   "Tazvik.Ope",
                                      "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"};

// A copy of the small playable directory: two levels and four screens.
void MakePlayable(const TempDir& dir) {
  for (const char* name : kPlayableFiles) dir.CopyFixture(std::string("checker/playable/") + name, name);
}

// Lines with CR LF ends, as a level editor on the BBS's side writes them.
std::string Lines(const std::vector<std::string>& rows, const std::string& end = "\r\n") {
  std::string s;
  for (const std::string& r : rows) s += r + end;
  return s;
}

// Runs tazvik-check with the (shell-quoted) arguments.
int RunCheck(const std::string& args, std::string& out) {
  return RunShell(std::string(TAZVIK_CHECK_BINARY) + " " + args, out);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "  " + l + "\n";
  return s;
}

TEST(Checker, ShippedContentIsPlayable) {
  std::string out;
  EXPECT_EQ(RunCheck(Quote(TAZVIK_CONTENT), out), 0) << out;
  EXPECT_EQ(out, std::string(TAZVIK_CONTENT) + ": everything is playable\n");
}

TEST(Checker, ShippedContentHasNeitherProblemsNorNotes) {
  ResetAll();
  CheckReport report = CheckDirectory(TAZVIK_CONTENT);
  EXPECT_TRUE(report.problems.empty()) << Joined(report.problems);
  EXPECT_TRUE(report.notes.empty()) << Joined(report.notes);
}

TEST(Checker, PlayableFixtureIsClean) {
  ResetAll();
  TempDir dir;
  MakePlayable(dir);
  CheckReport report = CheckDirectory(dir.path);
  EXPECT_TRUE(report.problems.empty()) << Joined(report.problems);
  EXPECT_TRUE(report.notes.empty()) << Joined(report.notes);
}

// One change to the playable directory: a file written, or removed when
// `remove` is set.
struct Change {
  std::string name;
  std::string content;
  bool remove = false;
};

struct BrokenCase {
  const char* label;
  std::vector<Change> changes;
  std::string expect;  // a distinctive part of the message
  bool problem;        // false: a note, the directory stays playable
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

const std::string kScrollHint = "scrolls the 80x25 screen 1 time when drawn";

const BrokenCase kBroken[] = {
    {"two_lines",
     {{"Tazvik.1", Lines({"#####", "#. .#"})}},
     "Tazvik.1: has 2 lines; the game rejects levels of fewer than 3 lines",
     true},
    {"empty_level", {{"Tazvik.2", ""}}, "Tazvik.2: has 0 lines; the game rejects", true},
    {"lf_line_ends",
     {{"Tazvik.1", Lines({"#######", "#  .  #", "# ### #", "#.   .#", "#######"}, "\n")}},
     "Tazvik.1: has 1 line; the game rejects levels of fewer than 3 lines (are its line ends CR or CR LF? LF alone",
     true},
    {"line_of_45",
     {{"Tazvik.2", Lines({"#####", "#   #" + std::string(40, '#'), "# . #", "#####"})}},
     "Tazvik.2: line 2 has 45 characters; only the first 40 are used",
     false},
    {"thirty_lines",
     {{"Tazvik.2", Lines({"#####", "#  .#", "#####"}) + Lines(std::vector<std::string>(27, ""))}},
     "Tazvik.2: has 30 lines; only the first 24 are used",
     false},
    {"border_gap",
     {{"Tazvik.2", Lines({"#####", "#    ", "# . #", "#####"})}},
     "Tazvik.2: the border has a gap: from the start the snake reaches column 5, row 2 and goes on past the end of "
     "line 2",
     true},
    {"gap_past_a_short_row",
     {{"Tazvik.2", Lines({"#####", "#   #", "# .", "#####"})}},
     "Tazvik.2: the border has a gap: from the start the snake reaches column 4, row 2 and goes on past the end of "
     "line 3",
     true},
    {"gap_at_the_grid_edge",
     {{"Tazvik.2", Lines({std::string(40, '#'), "# ." + std::string(37, ' '), std::string(40, '#')})}},
     "Tazvik.2: the border has a gap: from the start the snake reaches column 40, row 2 at the edge of the 24x40 "
     "playfield",
     true},
    {"start_on_an_empty_line",
     {{"Tazvik.2", Lines({"#####", "", "# . #", "#####"})}},
     "Tazvik.2: the border has a gap: the snake starts at column 2, row 2, past the end of line 2",
     true},
    {"food_walled_off",
     {{"Tazvik.1", Lines({"#######", "#  #. #", "#  ####", "#.    #", "#######"})}},
     "Tazvik.1: 1 of 2 food can never be reached from the start (first at column 5, row 2); the level can never be "
     "cleared",
     true},
    {"no_food",
     {{"Tazvik.2", Lines({"#####", "#   #", "#   #", "#####"})}},
     "Tazvik.2: has no food; it ends after the snake's first step",
     true},
    {"food_only_on_start",
     {{"Tazvik.2", Lines({"####", "#.##", "####"})}},
     "Tazvik.2: has no food",
     true},
    {"food_on_start_cell",
     {{"Tazvik.2", Lines({"#####", "#. .#", "#####"})}},
     "Tazvik.2: food on the start cell (column 2, row 2) is covered by the snake and does not count",
     false},
    {"gap_in_numbering",
     {{"Tazvik.4", Lines({"#####", "# . #", "#####"})}},
     "Tazvik.4: can never be reached: play goes back to level 1 after Tazvik.2 because Tazvik.3 is missing",
     true},
    {"rejected_level_hides_the_next",
     {{"Tazvik.2", Lines({"#####", "# . #"})}, {"Tazvik.3", Lines({"#####", "# . #", "#####"})}},
     "Tazvik.3: can never be reached: play goes back to level 1 after Tazvik.1 because Tazvik.2 is rejected",
     true},
    {"no_level_one", {{"Tazvik.1", "", true}}, "Tazvik.1: missing; the game ends right after the opening screen", true},
    {"no_level_one_hides_two",
     {{"Tazvik.1", "", true}},
     "Tazvik.2: can never be reached: no level is played because Tazvik.1 is missing",
     true},
    {"leading_zero_is_not_level_one",
     {{"Tazvik.1", "", true}, {"Tazvik.01", Lines({"#####", "# . #", "#####"})}},
     "Tazvik.1: missing",
     true},
    {"missing_screen",
     {{"Tazvik.Wow", "", true}},
     "Tazvik.Wow: missing; the caller sees \"Screen missing : Tazvik.Wow\"",
     true},
    {"glyph_in_bottom_right_cell", {{"Tazvik.Ope", Esc("[25;80H") + "X"}}, "Tazvik.Ope: " + kScrollHint, true},
    {"line_feed_on_row_25", {{"Tazvik.Fam", Esc("[25;1H") + "Press a key\r\n"}}, "Tazvik.Fam: " + kScrollHint, true},
    {"text_under_the_score_box",
     {{"Tazvik.GOv", Esc("[6;32H") + "!"}},
     "Tazvik.GOv: column 32, row 6 is not blank, but the game draws the score box over columns 3-32 of rows 2-6",
     false},
    {"text_on_the_name_prompt_row",
     {{"Tazvik.Wow", Esc("[24;70H") + "enter"}},
     "Tazvik.Wow: column 70, row 24 is not blank, but the game draws the name prompt over row 24",
     false},
    {"text_under_the_entries",
     {{"Tazvik.Fam", Esc("[4;1H") + "1."}},
     "Tazvik.Fam: column 1, row 4 is not blank, but the game draws the fifteen entries over",
     false},
};

class CheckerBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(CheckerBrokenTest, ReportsTheFault) {
  const BrokenCase& c = GetParam();
  ResetAll();
  TempDir dir;
  MakePlayable(dir);
  for (const Change& change : c.changes) {
    if (change.remove) {
      ASSERT_EQ(std::remove((dir.path + "/" + change.name).c_str()), 0) << change.name;
    } else {
      dir.Write(change.name, change.content);
    }
  }
  CheckReport report = CheckDirectory(dir.path);
  const std::vector<std::string>& where = c.problem ? report.problems : report.notes;
  bool found = false;
  for (const std::string& line : where) found = found || line.find(c.expect) != std::string::npos;
  EXPECT_TRUE(found) << "expected " << (c.problem ? "a problem" : "a note") << " with: " << c.expect
                     << "\nproblems:\n"
                     << Joined(report.problems) << "notes:\n"
                     << Joined(report.notes);
  if (!c.problem) {
    EXPECT_TRUE(report.problems.empty()) << Joined(report.problems);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckerBrokenTest, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.label; });

// The program's exit status follows the report: 1 with a problem, 0 with
// notes only; every line of the report is printed.
// Where a league keeps its levels beside the door's (league-games/), a
// level file of the door's own that differs is named: its games are not
// the league's. The door still plays.
TEST(Checker, ALevelThatIsNotTheLeaguesIsNamed) {
  struct Case {
    const char* label;
    std::function<void(const TempDir&)> change;  // to the league's copy
    const char* note;  // "" for none
  } cases[] = {
      {"the same levels", [](const TempDir&) {}, ""},
      {"a level changed", [](const TempDir& d) { d.Write("league-games/Tazvik.1", d.Read("Tazvik.1") + "\r\n"); },
       "Tazvik.1 differs from the league's (league-games/): the league takes no game played here"},
      {"a level fewer in the league", [](const TempDir& d) { std::filesystem::remove(d.path + "/league-games/Tazvik.2"); },
       "Tazvik.2 is played here, the league has 1 level (league-games/): the league takes no game played here"},
  };
  for (const Case& c : cases) {
    ResetAll();
    TempDir dir;
    MakePlayable(dir);
    std::filesystem::create_directories(dir.path + "/league-games");
    for (const char* level : {"Tazvik.1", "Tazvik.2"}) {
      if (dir.Exists(level)) dir.Write(std::string("league-games/") + level, dir.Read(level));
    }
    c.change(dir);
    CheckReport report = CheckDirectory(dir.path);
    EXPECT_TRUE(report.problems.empty()) << c.label << "\n" << Joined(report.problems);
    if (std::string(c.note).empty()) {
      EXPECT_TRUE(report.notes.empty()) << c.label << "\n" << Joined(report.notes);
    } else {
      EXPECT_EQ(report.notes, std::vector<std::string>{c.note}) << c.label;
    }
  }
}

TEST(Checker, ExitStatusFollowsTheReport) {
  TempDir broken;
  MakePlayable(broken);
  broken.Write("Tazvik.2", Lines({"#####", "#   #", "#####"}));
  broken.Write("Tazvik.GOv", Esc("[3;3H") + "x");
  std::string out;
  EXPECT_EQ(RunCheck(Quote(broken.path), out), 1) << out;
  EXPECT_EQ(out,
            "problem: Tazvik.2: has no food; it ends after the snake's first step\n"
            "note: Tazvik.GOv: column 3, row 3 is not blank, but the game draws the score box over columns 3-32 of "
            "rows 2-6\n");

  TempDir noted;
  MakePlayable(noted);
  noted.Write("Tazvik.1", Lines({"#######", "#  .  #" + std::string(60, ' '), "# ### #", "#.   .#", "#######"}));
  EXPECT_EQ(RunCheck(Quote(noted.path), out), 0) << out;
  EXPECT_EQ(out, "note: Tazvik.1: line 2 has 67 characters; only the first 40 are used\n" + noted.path +
                     ": everything is playable\n");
}

// A path past a text's 255 bytes is still the sysop's directory: its
// screens are judged and drawn and its levels drawn, not the game's
// message for a missing file.
TEST(Checker, LongDirectoryPathJudgesTheRealScreens) {
  TempDir top;
  std::string dir = top.path;
  while (dir.size() < 300) {
    dir += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
  }
  for (const char* name : kPlayableFiles) {
    std::string content = ReadFile(std::string(TAZVIK_FIXTURES) + "/checker/playable/" + name);
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  std::string out;
  EXPECT_EQ(RunCheck(Quote(dir), out), 0) << out;
  EXPECT_EQ(out, dir + ": everything is playable\n");
  // The preview draws the same files: levels and screens found, not cut.
  ResetAll();
  std::string page = PreviewPage(dir, CheckDirectory(dir));
  EXPECT_EQ(page.find("(rejected by the game)"), std::string::npos);
  EXPECT_EQ(page.find("Screen missing"), std::string::npos);
  EXPECT_NE(page.find("<section id=\"Tazvik.2\">"), std::string::npos);
  // So do the bulletins (tazvik-check --bulletins): the same picture as
  // from the fixture's own short path.
  HighScoreTable table;
  HighScoreClear(table);
  table.entry[0] = HighScoreEntry{300, Text30("Ann"), {}};
  ConsoleSnapshot fromLong, fromShort;
  BulletinPicture(table, dir, fromLong);
  BulletinPicture(table, std::string(TAZVIK_FIXTURES) + "/checker/playable", fromShort);
  for (int r = 1; r <= kConsoleRows; r++) {
    for (int c = 1; c <= kConsoleColumns; c++) {
      ASSERT_EQ(fromLong.cells[r - 1][c - 1].ch, fromShort.cells[r - 1][c - 1].ch) << "column " << c << ", row " << r;
    }
  }

  std::FILE* f = std::fopen((dir + "/Tazvik.Ope").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("\x1b[25;80HX", f);  // the bottom-right cell: the picture scrolls
  std::fclose(f);
  EXPECT_EQ(RunCheck(Quote(dir), out), 1) << out;
  EXPECT_EQ(out, "problem: Tazvik.Ope: " + kScrollHint +
                     " (a glyph in the bottom-right cell or a line feed on row 25?)\n");
}

TEST(Checker, DirectoryThatCannotBeReadIsOneProblem) {
  TempDir dir;
  std::string out;
  EXPECT_EQ(RunCheck(Quote(dir.path + "/absent"), out), 1);
  EXPECT_EQ(out, "problem: " + dir.path + "/absent: cannot be read as a directory\n");
}

TEST(Checker, DefaultsToTheCurrentDirectoryAndAnswersHelpWithTheUsage) {
  TempDir dir;
  MakePlayable(dir);
  std::string out;
  {
    ChangeDir cd(dir.path);
    EXPECT_EQ(RunCheck("", out), 0) << out;
  }
  EXPECT_EQ(out, ".: everything is playable\n");
  const std::string usage =
      "usage: tazvik-check [DIR]\n"
      "       tazvik-check --html OUT [DIR]\n"
      "       tazvik-check --bulletins [DIR]\n"
      "       tazvik-check --replay FILE [DIR]\n"
      "       tazvik-check --cast FILE [DIR]\n"
      "       tazvik-check --help | --version\n";
  // Asked for, the usage is an answer (0); forced on a wrong command line,
  // a refusal (2). Either way it is all that is printed.
  const struct {
    std::string args;
    int status;
  } cases[] = {
      {"--help", 0},
      {Quote(dir.path) + " second", 2},
      {"--bulletins " + Quote(dir.path) + " second", 2},
      {"--html", 2},
      {"--replay", 2},
      {"--replay file " + Quote(dir.path) + " second", 2},
      {"--cast", 2},
      {"--colour", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunCheck(c.args, out), c.status) << c.args;
    EXPECT_EQ(out, usage) << c.args;
  }
}

// The table of drawn-over areas against what uses it.

// Draws the game's own overlay with its widest content off screen.
struct AreaDrawing {
  const char* label;
  const ScreenArea* area;
  std::function<void()> draw;
  bool reachesEnd;  // the widest content fills the area to its last cell
};

void PrintTo(const AreaDrawing& d, std::ostream* os) { *os << d.label; }

const AreaDrawing kAreaDrawings[] = {
    {"score_box", &kAreaScoreBox, [] { FlowDrawScoreBox(2147483647); }, true},
    {"name_prompt", &kAreaNamePrompt,
     [] {
       HighScoreDrawPrompt();
       DoorStuffKeys(Text((std::string(Text30::Capacity() + 5, 'W') + "\r").c_str()));
       Text name;
       DoorReadLine(name, Text30::Capacity());
     },
     false},  // the row is kept whole: the prompt and a full name end in column 55
    {"fame_entries", &kAreaFameEntries,
     [] {
       HighScoreTable table;
       for (int i = 0; i < kHighScoreEntries; i++) {
         table.entry[i] = HighScoreEntry{2147483647 - i, Text30(std::string(30, 'A' + i).c_str()), {}};
       }
       HighScoreDrawEntries(table, 1);
     },
     true},
    {"watch_keys", &kAreaWatchKeys, [] { WatchDrawKeys('L'); }, false},  // a short line
    {"league_watch_keys", &kAreaLeagueWatchKeys, [] { WatchDrawKeys('H'); }, false},
    {"league_entries", &kAreaLeagueEntries,
     [] {
       LeagueStandings s;
       for (int i = 0; i < kLeaguePlaces; i++) {
         s.entry[i] = LeagueStandingsEntry{2147483647 - i, Text30(std::string(30, 'A' + i).c_str()),
                                           Text30(std::string(30, 'a' + i).c_str())};
       }
       LeagueDrawEntries(s);
     },
     true},
    {"league_title", &kAreaLeagueTitle,
     [] {
       LeagueStandings s;
       s.league = Text20("SNAKE123");
       s.season = 2147483647;
       LeagueDrawTitle(s);
     },
     true},
    {"league_champion", &kAreaLeagueChampion,
     [] {
       LeagueStandings s;
       s.championSeason = 2147483647;
       s.champion = LeagueStandingsEntry{-2147483647 - 1, Text30(std::string(30, 'N').c_str()),
                                         Text30(std::string(30, 'B').c_str()), {}};
       LeagueDrawChampion(s);
     },
     false},  // its second row is the shorter
    {"result_box", &kAreaResultBox,
     [] {
       DoorStuffKeys(Text(" "));
       ShowLevelResult(2147483647, 8640000, 2147483647, -2147483647 - 1);  // a day's level
     },
     true},
};

class AreaDrawingTest : public ::testing::TestWithParam<AreaDrawing> {};

// Every cell the drawing changes lies inside its area, and it reaches the
// area's first cell (and its last, where the content can fill it): the
// table says where the game draws, neither more nor less.
TEST_P(AreaDrawingTest, DrawsExactlyInsideItsArea) {
  const AreaDrawing& d = GetParam();
  const ScreenArea& area = *d.area;
  ResetAll();
  ConsoleSnapshot shot;
  PictureDraw(d.draw, shot);
  int drawn = 0;
  int left = kConsoleColumns, top = kConsoleRows, right = 0, bottom = 0;
  for (int r = 1; r <= kConsoleRows; r++) {
    for (int c = 1; c <= kConsoleColumns; c++) {
      ConsoleCell cell = shot.cells[r - 1][c - 1];
      if (cell.ch == ' ' && cell.attr == PcAttr(kLightGray, kBlack)) continue;
      drawn++;
      EXPECT_TRUE(ScreenAreaHolds(area, c, r)) << "column " << c << ", row " << r << " is outside "
                                               << CheckAreaWhere(area);
      left = std::min(left, c), top = std::min(top, r), right = std::max(right, c), bottom = std::max(bottom, r);
    }
  }
  ASSERT_GT(drawn, 0);
  EXPECT_EQ(left, area.left);
  EXPECT_EQ(top, area.top);
  if (d.reachesEnd) {
    EXPECT_EQ(right, area.right);
    EXPECT_EQ(bottom, area.bottom);
  }
  EXPECT_EQ(shot.scrolls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Areas, AreaDrawingTest, ::testing::ValuesIn(kAreaDrawings),
                         [](const ::testing::TestParamInfo<AreaDrawing>& info) { return info.param.label; });

// An area added to the table is held to its drawing too.
TEST(Areas, EveryAreaHasItsDrawingAbove) {
  for (const ScreenArea& area : kScreenAreas) {
    bool drawn = false;
    for (const AreaDrawing& d : kAreaDrawings) {
      drawn = drawn || (std::string(d.area->screen) == area.screen && std::string(d.area->what) == area.what);
    }
    EXPECT_TRUE(drawn) << area.screen << ": " << area.what << " has no drawing in kAreaDrawings";
  }
}

// The content scripts read the same table: scripts/content/areas.py
// prints what it reads from game/areas.h.
TEST(Areas, ContentScriptsReadTheTable) {
  std::string expected;
  for (const ScreenArea& a : kScreenAreas) {
    expected += std::string(a.screen) + " " + std::to_string(a.left) + " " + std::to_string(a.top) + " " +
                std::to_string(a.right) + " " + std::to_string(a.bottom) + " " + a.what + "\n";
  }
  std::string out;
  ASSERT_EQ(RunShell("python3 -B " + Quote(std::string(TAZVIK_SOURCE_DIR) + "/scripts/content/areas.py"), out), 0)
      << out;
  EXPECT_EQ(out, expected);
}

// The designer's guide tells screen designers the same areas, in the
// checker's words.
TEST(Areas, DesignersGuideNamesEachArea) {
  std::string guide;
  bool space = false;
  for (char c : ReadFile(std::string(TAZVIK_SOURCE_DIR) + "/docs/designer.md")) {
    bool blank = c == ' ' || c == '\n';
    if (!(blank && space)) guide += blank ? ' ' : c;
    space = blank;
  }
  for (const ScreenArea& a : kScreenAreas) {
    std::string says = "on `" + std::string(a.screen) + "` " + CheckAreaWhere(a) + " (" + a.what;
    EXPECT_NE(guide.find(says), std::string::npos) << "docs/designer.md does not say: " << says;
  }
}

}  // namespace
