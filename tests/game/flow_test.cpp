// The game flow in process, with the clock standing still.
#include <gtest/gtest.h>

#include "door/input.h"
#include "game/flow.h"
#include "game/play.h"
#include "tests/support/harness.h"

static void Noon(int& h, int& m, int& s, int& c) {
  h = 12;
  m = 0;
  s = 0;
  c = 0;
}

// Food next to the start can be eaten before the clock moves: the level
// still counts as cleared, with the bonus of one hundredth.
TEST(Flow, LevelClearedInNoTimeEarnsTheTopBonus) {
  ResetAll();
  TempDir dir;
  dir.CopyFixture("e2e/one_food.lvl", "Tazvik.1");
  ChangeDir cd(dir.path);
  Wire wire;
  ClockSetSource(Noon);
  // Opening key; turn; the eating step's key; the box's key; then quit on
  // level 1's second play.
  DoorStuffKeys(Text(" 6. \x1bY"));
  RunGame(GameSetup{});
  ClockSetSource(nullptr);
  std::string sent = wire.Take();
  EXPECT_NE(sent.find(Esc("[12;46H") + "0 seconds"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[13;46H") + "6000000"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[14;46H") + "6000005"), std::string::npos);
  EXPECT_TRUE(DoorAborted());
}
