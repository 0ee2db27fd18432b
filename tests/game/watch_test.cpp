// The viewer in process, on the manual clock: a game of the hall of fame
// played back by the game's own drawing shows the caller what its player
// saw, byte for byte; keys play it faster or leave it; the caller's time
// and idle limits hold; and watching changes no file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "door/connection.h"
#include "door/input.h"
#include "game/flow.h"
#include "game/watch.h"
#include "sys/os.h"
#include "tests/support/harness.h"

namespace {

size_t Nth(const std::string& text, const std::string& what, int n) {
  size_t at = std::string::npos;
  for (int i = 0; i < n; i++) {
    at = text.find(what, at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) break;
  }
  return at;
}

const std::string kClear = Esc("[2J");

class Watching : public ::testing::Test {
 protected:
  ManualClock clock_;
  TempDir dir_;
  std::string played_;  // what the player of the game saw

  void SetUp() override {
    for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
      dir_.CopyFixture(std::string("e2e/") + screen, screen);
    }
    dir_.CopyFixture("e2e/one_food.lvl", "Tazvik.1");
    dir_.CopyFixture("e2e/crash.lvl", "Tazvik.2");
    ResetForGame();
    ChangeDir cd(dir_.path);
    Wire wire;
    // Level 1 cleared, its box, level 2 to a crash, game over, the name.
    DoorStuffKeys(Text(" 6. 6..4. Ann\r "));
    RunGame(GameSetup{});
    played_ = wire.Take();
    ASSERT_EQ(DoorEndNoted(), kDoorEndGameOver);
  }

  // The viewer with these keys queued; what it sent.
  std::string Watch(const std::string& keys, int32_t limitMs = 0) {
    ResetForGame();
    ChangeDir cd(dir_.path);
    Wire wire;
    if (limitMs > 0) {
      DoorSetTimeUnit(1);
      DoorSetTimeLimit(limitMs);
    }
    DoorStuffKeys(Text(keys.c_str()));
    WatchRun();
    return wire.Take();
  }
};

// From the first level's drawing to the game-over box's "Press any key",
// the viewer sends what the game sent its player.
TEST_F(Watching, TheGameShowsAsItWasPlayed) {
  const std::vector<std::string> before = Files(dir_.path);
  const std::string table = dir_.Read("Tazvik.HiS");
  std::string shown = Watch(" ");
  const std::string end = "Press any key...";
  size_t from = Nth(played_, kClear, 2);  // the opening screen, then level 1
  size_t to = played_.find(end, played_.find("GAMEOVER"));
  ASSERT_NE(to, std::string::npos);
  const std::string game = played_.substr(from, to + end.size() - from);
  size_t at = Nth(shown, kClear, 2);  // the list, then level 1
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(shown.substr(at, game.size()), game);
  // The list: the hall of fame with Ann blinking, the viewer's keys below.
  EXPECT_NE(shown.find("FAME"), std::string::npos);
  EXPECT_NE(shown.find(Esc("[0;33;40;1;5m") + Esc("[4;")), std::string::npos);
  EXPECT_NE(shown.find(Esc("[25;1H") + Esc("[0;32;40;1m") + "8 2 choose a game"), std::string::npos);
  // Nothing written but what was there.
  EXPECT_EQ(Files(dir_.path), before);
  EXPECT_EQ(dir_.Read("Tazvik.HiS"), table);
}

// Two keys at the start play it four times as fast: the result box
// stands a quarter as long. A key at a result box would end it at once.
TEST_F(Watching, KeysPlayItFaster) {
  const int64_t start1 = OsMonotonicMs();
  Watch(" ");
  const int64_t atPace = OsMonotonicMs() - start1;
  const int64_t start4 = OsMonotonicMs();
  std::string fast = Watch(" ++");
  const int64_t faster = OsMonotonicMs() - start4;
  EXPECT_NE(fast.find("GAMEOVER"), std::string::npos);
  EXPECT_GE(atPace - faster, 2500 - 2500 / 4);
  // And "-" slower again: the first step at twice the pace, the rest as played.
  const int64_t startBack = OsMonotonicMs();
  Watch(" +-");
  EXPECT_EQ(OsMonotonicMs() - startBack, atPace - 100 / 2);
}

TEST_F(Watching, EscLeavesTheGameThenTheDoor) {
  std::string shown = Watch(" \x1b\x1b");
  EXPECT_EQ(DoorEndNoted(), kDoorEndWatched);
  EXPECT_EQ(shown.find("Well done !"), std::string::npos);
  // The list, level 1 begun and left, the list again.
  EXPECT_NE(Nth(shown, "FAME", 2), std::string::npos);
  EXPECT_EQ(Nth(shown, "FAME", 3), std::string::npos);
}

TEST_F(Watching, TheCallersLimitsHoldAsInAGame) {
  // The time runs out in level 2: 200 ms of level 1, its box's 2500, then
  // two steps of 90.
  std::string shown = Watch(" ", 2900);
  EXPECT_EQ(DoorEndNoted(), kDoorEndTimeUp);
  EXPECT_EQ(shown.find("GAMEOVER"), std::string::npos);
  EXPECT_NE(shown.find("Your time for this call is up."), std::string::npos);
  // Two minutes without a key (here 300 ms) end it as the idle limit ends a game.
  ResetForGame();
  {
    ChangeDir cd(dir_.path);
    Wire wire;
    DoorSetIdleTimeout(300);
    DoorStuffKeys(Text(" "));
    WatchRun();
    EXPECT_EQ(wire.Take().find("GAMEOVER"), std::string::npos);
  }
  EXPECT_TRUE(DoorAborted());
}

TEST_F(Watching, AGameThatDoesNotHoldIsNotShown) {
  dir_.Write("Tazvik.1", dir_.Read("Tazvik.1") + "\r\n");
  std::string shown = Watch("  \x1b");
  EXPECT_NE(shown.find(Esc("[25;1H") + Esc("[0;33;40;1m") + "Not shown: level 1: Tazvik.1 differs from the level played"),
            std::string::npos);
  EXPECT_NE(Nth(shown, "FAME", 2), std::string::npos) << "back to the list after its key";
  EXPECT_EQ(shown.find("{}"), std::string::npos);
  EXPECT_EQ(DoorEndNoted(), kDoorEndWatched);
}

TEST_F(Watching, NothingToWatch) {
  for (const std::string& f : Files(dir_.path)) {
    if (f.size() > 4 && f.substr(f.size() - 4) == ".tzr") unlink((dir_.path + "/" + f).c_str());
  }
  std::string shown = Watch(" ");
  EXPECT_NE(shown.find("No game of the hall of fame can be watched yet."), std::string::npos);
  EXPECT_EQ(shown.find("FAME"), std::string::npos);
  EXPECT_EQ(DoorEndNoted(), kDoorEndWatched);
}

}  // namespace
