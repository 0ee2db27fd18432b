// The game flow in process, on the manual clock.
#include <gtest/gtest.h>

#include "door/input.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/rules.h"
#include "tests/support/harness.h"

// A level of one food cleared, then quit on its second play; what the
// caller was sent. The test makes the clock first.
static std::string ClearOneFoodThenQuit() {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("e2e/one_food.lvl", "Tazvik.1");
  ChangeDir cd(dir.path);
  Wire wire;
  // Opening key; turn; the eating step's key; the box's key; then quit on
  // level 1's second play.
  DoorStuffKeys(Text(" 6. \x1bY"));
  RunGame(GameSetup{});
  return wire.Take();
}

// Two steps at level 1's pace of 100 ms: 20 hundredths on the stopwatch,
// which the result box shows as 0 seconds and pays for with its bonus.
TEST(Flow, ClearedLevelEarnsTheBonusOfItsTime) {
  ManualClock clock;
  std::string sent = ClearOneFoodThenQuit();
  EXPECT_NE(sent.find(Esc("[12;46H") + "0 seconds"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[13;46H") + "300000"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[14;46H") + "300005"), std::string::npos);
  EXPECT_TRUE(DoorAborted());
}

// A level cleared before the stopwatch moved earns the bonus of one
// hundredth, not a division by nothing.
TEST(Flow, TimeBonusFallsWithTheTime) {
  const struct {
    int32_t elapsed, bonus;
  } cases[] = {{0, 6000000}, {1, 6000000}, {20, 300000}, {100, 60000}, {7, 857142}, {6000001, 0}};
  for (const auto& c : cases) EXPECT_EQ(RulesBonus(c.elapsed), c.bonus) << c.elapsed;
}

// What a game leaves behind (its score, its level on the board) is gone
// after a test's reset, so the next test starts from nothing.
TEST(Flow, ATestsResetForgetsTheGameAndItsLevel) {
  ManualClock clock;
  ClearOneFoodThenQuit();
  ASSERT_GT(GameScore(), 0);
  int walls = 0;
  for (int r = 1; r <= kBoardRows; r++) walls += BoardRowAt(r).Length() > 0;
  ASSERT_GT(walls, 0);
  ResetAll();
  EXPECT_EQ(GameScore(), 0);
  for (int r = 1; r <= kBoardRows; r++) EXPECT_EQ(BoardRowAt(r).Length(), 0) << "row " << r;
}
