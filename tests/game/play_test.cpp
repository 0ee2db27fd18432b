// Level play driven by queued keys at the shortest pace: every step takes
// at most one key, so a key string is a script of steps. The bytes on the
// wire show each step's drawing exactly. Play runs on the manual clock:
// the pace, the crash animation and the idle limit take no real time and
// are met to the millisecond.
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/play.h"
#include "sys/os.h"
#include "sys/exit.h"
#include "tests/support/harness.h"

namespace {

const std::string kSnake = Esc("[0;37;40;1m");  // 15
const std::string kField = Esc("[0;36;40;1m");  // 11
const std::string kFood = Esc("[0;31;40;1m");   // 12
const std::string kPromptColour = Esc("[0;30;46m");  // 48
const std::string kEol = Esc("[K");
const char kQuestion[] = "Do you really want do quit Tazvik (Y/N) ?";

std::string Go(int x, int y) { return Esc("[" + std::to_string(y) + ";" + std::to_string(x) + "H"); }
std::string Head(int c, int r) { return Go(2 * c - 1, r) + "{}"; }
std::string Tail(int c, int r) { return Go(2 * c - 1, r) + "  "; }
// What the set-up draws at the start cell (2, 2).
const std::string kStart = Go(3, 2) + kSnake + "{}" + kSnake;


// The quit prompt, the redraw of row 24 under it (the bytes of the row
// after its colour) and the snake colour back.
std::string Prompt(const std::string& drawn24) {
  return Go(1, 24) + kPromptColour + kQuestion + kEol + Go(1, 24) + kField + kField + drawn24 + kEol + kSnake;
}
// Row 24 drawn as "#.# ##".
const std::string kRow24 = "\xDB\xDB" + kFood + "<>" + kField + "\xDB\xDB  \xDB\xDB\xDB\xDB";

std::string Crash(int column, int row) {
  const char* const colours[8] = {"30;40;1", "34;40;1", "32;40;1", "36;40;1",
                                  "31;40;1", "35;40;1", "33;40;1", "37;40;1"};
  std::string out;
  for (const char* colour : colours) {
    out += Esc(std::string("[0;") + colour + "m") + Go(column, row) + "OO" + "\bo" + "\b\boo" + "\b\boO" + "\b\bOO";
  }
  return out;
}

std::string RowCells(int r) {
  const BoardRow& row = BoardRowAt(r);
  return std::string(reinterpret_cast<const char*>(row.ch), row.len);
}

// The manual clock's reading at that time of day.
int64_t At(int h, int m, int s, int hundredths) {
  return ManualClock::kStartDayMs + ((h * 60 + m) * 60 + s) * 1000 + hundredths * 10;
}

struct Outcome {
  bool crashed = false;
  int32_t points = -1;
  int32_t elapsed = -1;
  std::string bytes;  // everything after the level was drawn
};

class PlayTest : public ::testing::Test {
 protected:
  ManualClock clock_;
  void SetUp() override {
    ResetForGame();
    alarm(60);  // a level that never ends fails the run instead of hanging it
  }
  void TearDown() override { alarm(0); }

  Outcome Play(const std::string& fixture, const std::string& keys) {
    Outcome out;
    dir_.CopyFixture("play/" + fixture, "Tazvik.1");
    ChangeDir cd(dir_.path);
    Wire wire;
    EXPECT_TRUE(LoadLevel(Text("Tazvik.1")));
    wire.Take();
    DoorStuffKeys(Text(keys.c_str()));
    out.crashed = PlayLevel(15, out.points, out.elapsed);
    out.bytes = wire.Take();
    return out;
  }

  TempDir dir_;
};

TEST_F(PlayTest, MovesUntilWallAndSendsNothingWhileStopped) {
  Outcome o = Play("corridor.lvl", "6" + std::string(8, 'z') + "\x1bY");
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  EXPECT_EQ(o.points, 0);
  // Step 1 turns, steps 2-6 move, steps 7-10 stand at the wall.
  std::string want = kStart + Head(3, 2) + Tail(2, 2) + Head(4, 2) + Tail(3, 2) + Head(5, 2) + Tail(4, 2) +
                     Head(6, 2) + Tail(5, 2) + Head(7, 2) + Tail(6, 2) + Prompt("");
  EXPECT_EQ(o.bytes, want);
  EXPECT_EQ(RowCells(2), "#     *#");
  EXPECT_EQ(DoorKeysWaiting(), 0);
}

TEST_F(PlayTest, EatingGrowsTheSnakeAndTheLastFoodEndsTheLevel) {
  // The "2" taken in step 5 steers the move of step 6: step 5 still goes right.
  Outcome o = Play("food_in_a_bend.lvl", "6zzz2");
  EXPECT_FALSE(o.crashed);
  EXPECT_FALSE(DoorAborted());
  EXPECT_EQ(o.points, 15);
  std::string want = kStart + Head(3, 2) + Head(4, 2) + Head(5, 2) + Tail(2, 2) + Head(6, 2) + Tail(3, 2) +
                     Head(6, 3);
  EXPECT_EQ(o.bytes, want);
  EXPECT_EQ(RowCells(2), "#  ***#");
  EXPECT_EQ(RowCells(3), "#    *#");
  // "{}" stands where "<>" was; the cells the tail left are blank again.
  EXPECT_EQ(ConsoleRowText(2), "██    {}{}{}██" + std::string(66, ' '));
  EXPECT_EQ(ConsoleRowText(3), "██        {}██" + std::string(66, ' '));
  EXPECT_EQ(ConsoleCellAt(11, 3).attr, 0x0F);
}

TEST_F(PlayTest, OneCellSnakeReversesFreely) {
  Outcome o = Play("corridor.lvl", "64zz\x1bY");
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  EXPECT_EQ(o.bytes, kStart + Head(3, 2) + Tail(2, 2) + Head(2, 2) + Tail(3, 2) + Prompt(""));
  EXPECT_EQ(RowCells(2), "#*     #");
}

TEST_F(PlayTest, TwoCellSnakeReversingCrashesIntoItself) {
  Outcome o = Play("two_food_in_a_row.lvl", "64");
  EXPECT_TRUE(o.crashed);
  EXPECT_FALSE(DoorAborted());
  EXPECT_EQ(o.points, 5);
  // The crash cell is the tail's: its blanking follows the animation.
  EXPECT_EQ(o.bytes, kStart + Head(3, 2) + Head(2, 2) + Crash(3, 2) + Tail(2, 2));
  EXPECT_EQ(RowCells(2), "#**  .#");
}

TEST_F(PlayTest, FollowingTheOwnTailClosely) {
  Outcome o = Play("square_of_food.lvl", "6248");
  EXPECT_TRUE(o.crashed);
  EXPECT_EQ(o.points, 15);
  EXPECT_EQ(o.bytes, kStart + Head(3, 2) + Head(3, 3) + Head(2, 3) + Head(2, 2) + Crash(3, 2) + Tail(2, 2));
}

TEST_F(PlayTest, LowerCaseLettersSteer) {
  // d right, x down, s left, e up; y answers the prompt.
  Outcome o = Play("open_room.lvl", "dxse\x1by");
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  // The move of the ESC step is drawn after the prompt closes.
  std::string want = kStart + Head(3, 2) + Tail(2, 2) + Head(3, 3) + Tail(3, 2) + Head(2, 3) + Tail(3, 3) +
                     Prompt("") + Head(2, 2) + Tail(2, 3);
  EXPECT_EQ(o.bytes, want);
}

TEST_F(PlayTest, OtherKeysAreIgnored) {
  Outcome o = Play("open_room.lvl", "6zq5[A\t7\x1bY");
  // Only the "6" steers: steps 2 to 4 move right, then the wall.
  std::string want = kStart + Head(3, 2) + Tail(2, 2) + Head(4, 2) + Tail(3, 2) + Head(5, 2) + Tail(4, 2) + Prompt("");
  EXPECT_EQ(o.bytes, want);
}

TEST_F(PlayTest, EscThenNoRestoresRowTwentyFourAndPlayGoesOn) {
  // Step 2 opens the prompt ("q" ignored there, "n" closes it); step 6 quits.
  Outcome o = Play("food_on_prompt_row.lvl", "6\x1bqnzzz\x1by");
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  EXPECT_EQ(o.points, 5);
  std::string want = kStart + Prompt(kRow24) + Head(3, 2) + Tail(2, 2) + Head(4, 2) + Tail(3, 2) + Head(5, 2) +
                     Prompt(kRow24);
  EXPECT_EQ(o.bytes, want);
  EXPECT_EQ(ConsoleRowText(24), "██<>██  ████" + std::string(68, ' '));
  EXPECT_EQ(ConsoleCellAt(3, 24).attr, 0x0C);
}

TEST_F(PlayTest, LevelWithoutFoodEndsAfterOneStep) {
  Outcome o = Play("no_food.lvl", "");
  EXPECT_FALSE(o.crashed);
  EXPECT_FALSE(DoorAborted());
  EXPECT_EQ(o.points, 0);
  EXPECT_EQ(clock_.Elapsed(), 15);
  EXPECT_EQ(o.elapsed, 1);  // the stopwatch in hundredths: 10:00:00.00 to 10:00:00.015
  EXPECT_EQ(o.bytes, kStart);
}

// Every step sleeps the pace, and never less than 15 ms: from the
// eleventh level on the pace drops below that, and without the floor the
// snake would run as fast as the machine.
TEST_F(PlayTest, EachStepSleepsThePaceButAtLeastFifteenMilliseconds) {
  const struct {
    int32_t pace;
    int32_t atLeastMs;
  } cases[] = {{-20, 15}, {1, 15}, {14, 15}, {15, 15}, {16, 16}, {40, 40}};
  constexpr int kSteps = 4;  // one step per level without food
  for (const auto& c : cases) {
    dir_.CopyFixture("play/no_food.lvl", "Tazvik.1");
    ChangeDir cd(dir_.path);
    Wire wire;
    int64_t start = OsMonotonicMs();
    for (int i = 0; i < kSteps; i++) {
      ASSERT_TRUE(LoadLevel(Text("Tazvik.1")));
      int32_t points = 0, elapsed = 0;
      ASSERT_FALSE(PlayLevel(c.pace, points, elapsed));
    }
    EXPECT_EQ(OsMonotonicMs() - start, kSteps * c.atLeastMs) << "pace " << c.pace;
  }
}

// Outside the 24 x 40 grid counts as wall: a gap in the border lets the
// snake reach the edge cell, never past it.
struct GapCase {
  const char* fixture;
  std::string keys;
  int column, row;  // where the snake comes to rest
};

class GapTest : public PlayTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapTest, SnakeStopsAtTheEdgeOfTheGrid) {
  const GapCase& c = GetParam();
  Outcome o = Play(c.fixture, c.keys + std::string(45, 'z') + "\x1bY");
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  int snakeCells = 0;
  for (int r = 1; r <= kBoardRows; r++) {
    for (int col = 1; col <= kBoardColumns; col++) snakeCells += BoardCell(col, r) == kCellSnake;
  }
  EXPECT_EQ(snakeCells, 1);
  EXPECT_EQ(BoardCell(c.column, c.row), kCellSnake);
  // The last head drawn is the resting cell; no cursor code leaves the screen.
  std::regex code("\x1b\\[(-?[0-9]+);(-?[0-9]+)H\\{\\}");
  std::string last;
  for (std::sregex_iterator it(o.bytes.begin(), o.bytes.end(), code), end; it != end; ++it) {
    int y = std::stoi((*it)[1]), x = std::stoi((*it)[2]);
    EXPECT_TRUE(x >= 1 && x <= 79 && y >= 1 && y <= 24) << x << "," << y;
    last = it->str();
  }
  EXPECT_EQ(last, Head(c.column, c.row));
}

INSTANTIATE_TEST_SUITE_P(Border, GapTest,
                         ::testing::Values(GapCase{"gap_left.lvl", "4", 1, 2}, GapCase{"gap_top.lvl", "8", 2, 1},
                                           GapCase{"gap_right.lvl", "6", 40, 2},
                                           GapCase{"gap_bottom.lvl", "2", 2, 24},
                                           GapCase{"short_row.lvl", "6", 40, 2}),
                         [](const ::testing::TestParamInfo<GapCase>& info) {
                           std::string name = info.param.fixture;
                           return name.substr(0, name.find('.'));
                         });

// A caller who walks away mid-level: the idle limit, counted from the
// last key taken, ends the level as a key wait's time-out does. Keys that
// keep coming (a recording being played) keep it going.
struct IdleCase {
  const char* label;
  std::string keys;
  int column;  // where the snake rests
};

class IdleTest : public PlayTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleTest, SnakeAtRestEndsTheLevelAfterTheIdleLimit) {
  const IdleCase& c = GetParam();
  constexpr int32_t kLimitMs = 300;
  DoorSetIdleTimeout(kLimitMs);
  TempDir traceDir;
  DoorTraceForTest((traceDir.path + "/Kestrap.Tra").c_str());
  int64_t start = OsMonotonicMs();
  Outcome o = Play("corridor.lvl", c.keys);
  int64_t took = OsMonotonicMs() - start;
  DoorExitHook();
  EXPECT_FALSE(o.crashed);
  EXPECT_TRUE(DoorAborted());
  EXPECT_EQ(BoardCell(c.column, 2), kCellSnake);
  // One key per 15 ms step, then the whole limit without one.
  EXPECT_EQ(took, kLimitMs + 15 * static_cast<int64_t>(c.keys.size()));
  EXPECT_EQ(traceDir.Read("Kestrap.Tra"), c.keys + "<27>");
}

INSTANTIATE_TEST_SUITE_P(Absent, IdleTest,
                         ::testing::Values(IdleCase{"no_key_at_all", "", 2},
                                           IdleCase{"keys_used_up_at_a_wall", "6" + std::string(40, '.'), 7}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.label); });

// With the door's own setting the program ends with exit code 1 and the
// trace holds every key taken.
TEST_F(PlayTest, AbsentCallerEndsTheDoorWithCodeOne) {
  TempDir traceDir;
  const std::string trace = traceDir.path + "/Kestrap.Tra";
  EXPECT_EXIT(
      {
        DoorSetKeyTimeout(kDoorKeyTimeoutMs);  // a time-out ends the door
        DoorSetIdleTimeout(300);
        DoorTraceForTest(trace.c_str());
        RtAddExitProc(DoorExitHook);
        Play("corridor.lvl", "6.");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(ReadFile(trace), "6.");
}

TEST(CrashAnimation, FortyFramesFromDarkGreyToWhite) {
  ManualClock clock;
  ResetAll();
  Wire wire;
  CrashAnimation(7, 3);
  EXPECT_EQ(clock.Elapsed(), 40 * 50);  // 50 ms a frame
  std::string want = Crash(7, 3);
  EXPECT_EQ(wire.Take(), want);
  ConsoleCell left = ConsoleCellAt(7, 3), right = ConsoleCellAt(8, 3);
  EXPECT_EQ(left.ch, 'O');
  EXPECT_EQ(right.ch, 'O');
  EXPECT_EQ(left.attr, 0x0F);
  EXPECT_EQ(right.attr, 0x0F);
  EXPECT_EQ(ConsoleWhereX(), 9);
}

TEST(ConfirmQuit, OnlyYAndNAnswer) {
  ResetForGame();
  for (int r = 1; r <= kBoardRows; r++) BoardSetRowForTest(r, BoardRow());
  BoardSetRowForTest(24, BoardRow("#. *"));
  struct {
    const char* keys;
    bool answer;
    int left;
  } cases[] = {{"y", true, 0}, {"Y", true, 0}, {"n", false, 0}, {"abN", false, 0}, {"\x1bqyN", true, 1}};
  for (const auto& c : cases) {
    Wire wire;
    DoorStuffKeys(Text(c.keys));
    EXPECT_EQ(ConfirmQuit(), c.answer) << c.keys;
    EXPECT_EQ(DoorKeysWaiting(), c.left) << c.keys;
    EXPECT_FALSE(DoorAborted());
    // Snake cells on the prompt row come back as wall blocks.
    EXPECT_EQ(wire.Take(), Go(1, 24) + kPromptColour + kQuestion + kEol + Go(1, 24) + kField + kField +
                               "\xDB\xDB" + kFood + "<>" + kField + "  \xDB\xDB" + kEol)
        << c.keys;
    while (DoorKeysWaiting() > 0) DoorReadKey();
  }
}

TEST(Clock, HundredthsSinceMidnight) {
  const struct {
    int64_t at;
    int32_t now;
  } cases[] = {
      {At(12, 34, 56, 78), 4529678},
      {At(12, 34, 56, 78) + 9, 4529678},  // a part of a hundredth is not one
      {At(0, 0, 0, 0), 0},
      {At(23, 59, 59, 99), 8639999},
  };
  for (const auto& c : cases) {
    ManualClock clock(c.at);
    EXPECT_EQ(ClockNow(), c.now) << c.at;
  }
}

TEST(Clock, SinceWrapsAtMidnight) {
  struct {
    int h, m, s, c;
    int32_t stamp, since;
  } cases[] = {
      {0, 0, 0, 10, 8639990, 20},         // 23:59:59.90 to 00:00:00.10
      {10, 0, 1, 50, 3600000, 150},       // same day
      {10, 0, 0, 0, 3600000, 0},          // no time passed
      {9, 59, 59, 99, 3600000, 8639999},  // a stamp just ahead: nearly a day
  };
  for (const auto& c : cases) {
    ManualClock clock(At(c.h, c.m, c.s, c.c));
    EXPECT_EQ(ClockSince(c.stamp), c.since) << c.stamp;
  }
}

}  // namespace
