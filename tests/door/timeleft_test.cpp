// The caller's time limit in process, on the manual clock with a short
// time unit: a key wait cut by it, the two warnings below the playfield,
// and the game ending wherever it is with the score kept under the
// caller's name.
#include <gtest/gtest.h>

#include "console/console.h"
#include "door/door.h"
#include "door/input.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "game/play.h"
#include "sys/os.h"
#include "tests/support/harness.h"

namespace {

struct TimeLeftTest : ::testing::Test {
  ManualClock clock;
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
};

TEST_F(TimeLeftTest, KeyWaitEndsWhenTheTimeRunsOut) {
  TempDir dir;
  ChangeDir cd(dir.path);
  DoorTraceForTest("trace");
  DoorSetTimeUnit(1);
  DoorSetTimeLimit(80);
  EXPECT_EQ(DoorReadKey(), 27);
  EXPECT_EQ(clock.Elapsed(), 80);
  EXPECT_TRUE(DoorTimeIsUp());
  EXPECT_TRUE(DoorAborted());
  // Queued keys are not handed out any more, and nothing is traced.
  DoorStuffKeys(Text("a"));
  EXPECT_EQ(DoorReadKey(), 27);
  DoorExitHook();
  EXPECT_EQ(dir.Read("trace"), "");
}

TEST_F(TimeLeftTest, NoLimitNeverEnds) {
  DoorSetTimeUnit(1);
  for (int32_t none : {0, -5}) {
    DoorSetTimeLimit(none);
    OsSleep(5);
    EXPECT_EQ(DoorSecondsLeft(), -1);
    EXPECT_EQ(DoorTakeTimeWarning(), 0);
    DoorStuffKeys(Text("k"));
    EXPECT_EQ(DoorReadKey(), 'k');
    EXPECT_FALSE(DoorTimeIsUp());
  }
}

// The warnings in whole minutes, each once: at 5 minutes and at 1 minute
// left, or at once when less is left from the start.
TEST_F(TimeLeftTest, WarningsAtFiveAndAtOneMinute) {
  struct Case {
    int32_t limit;
    std::vector<int32_t> warnings;
  };
  const Case cases[] = {{400, {5, 1}}, {200, {4, 1}}, {30, {1}}};
  for (const Case& c : cases) {
    ResetAll();
    DoorSetTimeUnit(2);
    DoorSetTimeLimit(c.limit);
    std::vector<int32_t> seen;
    while (!DoorCheckTimeUp()) {
      if (int32_t minutes = DoorTakeTimeWarning()) seen.push_back(minutes);
      OsSleep(3);
    }
    EXPECT_EQ(seen, c.warnings) << c.limit;
  }
}

TEST_F(TimeLeftTest, PlayShowsWarningsBelowThePlayfieldAndStopsWhenTimeIsUp) {
  TempDir dir;
  dir.CopyFixture("e2e/walled_off_food.lvl", "Tazvik.1");
  ChangeDir cd(dir.path);
  Wire wire;
  ASSERT_TRUE(LoadLevel(Text("Tazvik.1")));
  wire.Take();
  DoorStuffKeys(Text("6"));
  DoorSetTimeUnit(2);
  DoorSetTimeLimit(400);
  int32_t points = 0, elapsed = 0;
  EXPECT_FALSE(PlayLevel(15, points, elapsed));
  EXPECT_TRUE(DoorTimeIsUp());
  EXPECT_EQ(points, 10);
  const std::string sent = wire.Take();
  const std::string yellow = Esc("[0;33;40;1m"), snake = Esc("[0;37;40;1m");
  const std::string five = Esc("[25;1H") + yellow + "5 minutes left for this call" + std::string(12, ' ') + snake;
  const std::string one = Esc("[25;1H") + yellow + "1 minute left for this call" + std::string(13, ' ') + snake;
  size_t at5 = sent.find(five), at1 = sent.find(one);
  ASSERT_NE(at5, std::string::npos) << sent;
  ASSERT_NE(at1, std::string::npos) << sent;
  EXPECT_LT(at5, at1);
  EXPECT_EQ(ConsoleRowText(25).substr(0, 27), "1 minute left for this call");
  EXPECT_EQ(ConsoleScrolls(), 0u);
  // Play went on around them: both food cells eaten, the snake at the wall.
  EXPECT_EQ(BoardRowAt(2).ch[5], '*');
}

// RunGame with the time running out at each kind of place.
TEST_F(TimeLeftTest, GameEndsWhereverItIsWithTheScoreKept) {
  struct Case {
    const char* where;
    const char* level;
    const char* keys;
    int32_t limitMs;
    bool demo;
    bool storesZed;   // Tazvik.HiS holds 10 under the caller's name
    const char* score;  // the notice's score line
    const char* shown;  // on screen before the notice ("" none)
    const char* notShown;
  };
  const Case cases[] = {
      {"mid-level", "walled_off_food", " 6", 1200, false, true, "Your score: 10, place 1 in the hall of fame.",
       "{}", "GAMEOVER"},
      {"opening screen", "walled_off_food", "", 150, false, false, "Your score: 0", "OPENING", "{}"},
      {"demonstration", "walled_off_food", " 6", 1200, true, false, "Your score: 10", "{}", "place"},
      {"game-over box", "crash", " 6..4", 5000, false, true, "Your score: 10, place 1 in the hall of fame.",
       "GAMEOVER", "Please enter your name"},
      {"name prompt", "crash", " 6..4 Ab", 5000, false, true, "Your score: 10, place 1 in the hall of fame.",
       "Please enter your name", ""},
  };
  for (const Case& c : cases) {
    ResetAll();
    TempDir dir;
    for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
      dir.CopyFixture(std::string("e2e/") + screen, screen);
    }
    dir.CopyFixture(std::string("e2e/") + c.level + ".lvl", "Tazvik.1");
    ChangeDir cd(dir.path);
    Wire wire;
    DoorStuffKeys(Text(c.keys));
    DoorSetTimeUnit(1);
    DoorSetTimeLimit(c.limitMs);
    int64_t start = OsMonotonicMs();
    GameSetup setup;
    setup.callerName = Text30("Zed");
    setup.demo = c.demo;
    RunGame(setup);
    EXPECT_EQ(OsMonotonicMs() - start, c.limitMs) << c.where;
    EXPECT_EQ(DoorEndNoted(), kDoorEndTimeUp) << c.where;
    const std::string sent = wire.Take();
    size_t notice = sent.find("Your time for this call is up.");
    ASSERT_NE(notice, std::string::npos) << c.where;
    EXPECT_NE(sent.find(c.score, notice), std::string::npos) << c.where;
    if (*c.shown) {
      EXPECT_NE(sent.substr(0, notice).find(c.shown), std::string::npos) << c.where;
    }
    if (*c.notShown) {
      EXPECT_EQ(sent.find(c.notShown), std::string::npos) << c.where;
    }
    if (c.storesZed) {
      EXPECT_EQ(dir.Read("Tazvik.HiS").substr(0, 11), "10\r\nZed\r\n\r\n") << c.where;
    } else {
      EXPECT_FALSE(dir.Exists("Tazvik.HiS")) << c.where;
    }
  }
}

}  // namespace
