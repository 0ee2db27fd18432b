// Whole games on the real binary, started as a BBS starts a door: a
// socketpair end as the handle, keys written in, the stream read out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <regex>

#include "tests/support/e2e.h"

static std::string Blocks(int n) { return std::string(static_cast<size_t>(2 * n), '\xdb'); }

TEST(Game, OpeningScreenWaitsForAKeyThenDrawsLevelOne) {
  TempDir dir;
  MakeGameDir(dir, {"one_food"});
  DoorProcess door(dir.path, {"%H"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  ASSERT_TRUE(door.WaitUntilWaiting(5000));
  EXPECT_EQ(door.received.find("{}"), std::string::npos) << "the level must wait for the opening key";
  door.Send(" ");
  // The snake's first cell is drawn at column 3, row 2 in colour 15.
  ASSERT_NE(door.WaitFor(Esc("[2;3H") + Esc("[0;37;40;1m") + "{}", 5000), std::string::npos);
  door.Send("\x1bY");
  EXPECT_EQ(door.Wait(5000), 0);
}

TEST(Game, ClearedLevelsRunInOrderThenBackToLevelOne) {
  TempDir dir;
  MakeGameDir(dir, {"one_food", "second", "third"});
  DoorProcess door(dir.path, {"%H"});
  // Opening key, then per level: the turn, a key the eating step takes
  // (every step takes one queued key), and the result box's key.
  door.Send(" 6. 6. 6. 6. ");
  const std::string level2 = Blocks(4) + "  " + Blocks(5);
  const std::string level3 = Blocks(5) + "  " + Blocks(4);
  size_t at = 0;
  std::vector<size_t> boxes;
  for (const std::string& expect : {std::string("Well done !"), level2, std::string("Well done !"), level3,
                                    std::string("Well done !"), std::string("Well done !")}) {
    at = door.WaitFor(expect, 10000, at);
    ASSERT_NE(at, std::string::npos) << "missing: " << expect;
    if (expect == "Well done !") boxes.push_back(at);
    at += expect.size();
  }
  // Between the third and fourth boxes level 1 is played again: a fresh
  // screen and no wall gap on its row 3.
  std::string fourth = door.received.substr(boxes[2], boxes[3] - boxes[2]);
  EXPECT_NE(fourth.find(Esc("[2J")), std::string::npos);
  EXPECT_NE(fourth.find(Esc("[3;1H") + Esc("[0;36;40;1m") + Blocks(10) + Esc("[K")), std::string::npos);
  EXPECT_EQ(fourth.find(level2), std::string::npos);
  EXPECT_EQ(fourth.find(level3), std::string::npos);
  // The first box's points: exactly 5, the next value's move right after.
  std::string first = door.received.substr(boxes[0], boxes[1] - boxes[0]);
  EXPECT_NE(first.find(Esc("[11;46H") + "5" + Esc("[12;46H")), std::string::npos);
  door.Send("\x1bY");
  EXPECT_EQ(door.Wait(5000), 0);
}

TEST(Game, CrashGameOverNameHallOfFameAndExitZero) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  DoorProcess door(dir.path, {"%H"});
  door.Send(kCrashKeys);
  ASSERT_TRUE(ToNamePrompt(door));
  size_t over = door.received.find("GAMEOVER");
  EXPECT_NE(door.received.find(" Your score : 10" + std::string(14, ' '), over), std::string::npos);
  door.Send("Ann\r");
  ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
  // Place 1 blinks in yellow, the score ends in column 9.
  ASSERT_NE(door.WaitFor(Esc("[0;33;40;1;5m") + Esc("[4;8H") + "10" + Esc("[4;12H") + "Ann", 5000),
            std::string::npos);
  door.Send(" ");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Ann"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ann<13><32>");
}

// Keys pressed in panic while the crash flashes are dropped, untraced:
// the game-over box waits for a key typed after it, and the name is only
// what was typed at the prompt.
TEST(Game, KeysDuringTheCrashAnimationAnswerNothing) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  DoorProcess door(dir.path, {"%H"});
  door.Send(kCrashKeys);
  // The first frame: dark grey capitals on the crash cell.
  ASSERT_NE(door.WaitFor(Esc("[0;30;40;1m") + Esc("[2;7H") + "OO", 10000), std::string::npos);
  door.Send("662 \r8");
  ASSERT_NE(door.WaitFor(kPressAnyKey, 5000), std::string::npos);
  door.Drain(500);
  EXPECT_EQ(door.received.find(kNamePrompt), std::string::npos) << "the box was answered unseen";
  ASSERT_TRUE(ToNamePrompt(door));
  EXPECT_TRUE(NameToTheEnd(door, "Ann\r"));
  EXPECT_EQ(dir.Read("Tazvik.HiS"), TableOfOne("10", "Ann"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4<32>Ann<13><32>");
}

TEST(Game, QuitLeavesTheHighScoresUntouched) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  const std::string table = "500\r\nBea\r\nfirst\r\n";
  dir.Write("Tazvik.HiS", table);
  DoorProcess door(dir.path, {"%H"});
  door.Send(" \x1b");
  ASSERT_NE(door.WaitFor(kQuitPrompt, 5000), std::string::npos);
  door.Send("qY");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(door.received.find("GAMEOVER"), std::string::npos);
  EXPECT_EQ(dir.Read("Tazvik.HiS"), table);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32><27>qY");
}

TEST(Game, NoLevelFileEndsAfterTheOpeningKey) {
  TempDir dir;
  MakeGameDir(dir, {});
  DoorProcess door(dir.path, {"%H"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  door.Send("z");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "z");
}

TEST(Game, DemonstrationPlaysTheRecordingWithoutGameOver) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  // Only the first line counts; the crash ends the run.
  dir.Write("Tazvik.Rec", "....6..4\r\n666666\r\n");
  DoorProcess door(dir.path, {"%H", "extra", "Demo"});
  ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
  door.Send(" ");
  EXPECT_EQ(door.Wait(15000), 0);
  // The crash animation ran at the crash cell (4,2): screen column 7.
  EXPECT_NE(door.received.find(Esc("[2;7H") + "OO"), std::string::npos);
  EXPECT_EQ(door.received.find("GAMEOVER"), std::string::npos);
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>....6..4");
}

// A table shared through a symlink: the bulletins go beside the file it
// points to; one that cannot be written there is named in the sysop's log,
// and the game ends as ever.
TEST(Game, BulletinsBesideTheSharedTableAndALogLineForOneNotWritten) {
  TempDir dir, shared;
  MakeGameDir(dir, {"crash"});
  shared.Write("Tazvik.HiS", "");
  ASSERT_EQ(symlink((shared.path + "/Tazvik.HiS").c_str(), (dir.path + "/Tazvik.HiS").c_str()), 0);
  ASSERT_EQ(mkdir((shared.path + "/Tazvik-fame.txt").c_str(), 0755), 0);
  DoorProcess door(dir.path, {"%H"});
  door.Send(kCrashKeys);
  ASSERT_TRUE(ToNamePrompt(door));
  EXPECT_TRUE(NameToTheEnd(door, "Ann\r"));
  EXPECT_EQ(shared.Read("Tazvik.HiS").substr(0, 9), "10\r\nAnn\r\n");
  EXPECT_TRUE(shared.Exists("Tazvik-fame.ans"));
  EXPECT_TRUE(shared.Exists("Tazvik-fame.html"));
  EXPECT_FALSE(dir.Exists("Tazvik-fame.ans"));
  std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[1].find(" bulletin " + shared.path + "/Tazvik-fame.txt not written: Is a directory\r"), std::string::npos)
      << log[1];
  EXPECT_NE(log[2].find(" end: game over, exit code 0"), std::string::npos) << log[2];
}

// However the door ends, the caller's terminal is left clean: colours
// reset and the cursor at the start of a line below everything drawn, so
// what the BBS or the client shows next does not land in the picture.
TEST(Game, EveryEndLeavesTheCallersTerminalClean) {
  if (!AnsiScreenAvailable()) GTEST_SKIP() << "no terminal emulator to render with";
  struct Case {
    const char* how;
    std::string keys;  // after the opening key
    int code;
  };
  const Case cases[] = {
      {"quit", "\x1bY", 0},
      {"game over", "6..4", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    DoorProcess door(dir.path, {"%H"});
    ASSERT_NE(door.WaitFor("OPENING", 5000), std::string::npos);
    door.Send(" " + c.keys);
    if (c.code == 0 && c.keys != "\x1bY") {
      ASSERT_TRUE(ToNamePrompt(door));
      door.Send("Ann\r");
      ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
      door.Drain(300);
      door.Send(" ");
    }
    EXPECT_EQ(door.Wait(5000), c.code);
    door.Drain(50);
    std::string stream = door.received;
    std::string lastColour;
    const std::regex colour("\x1b\\[[0-9;]*m");
    for (std::sregex_iterator it(stream.begin(), stream.end(), colour), end; it != end; ++it)
      lastColour = it->str();
    EXPECT_EQ(lastColour, Esc("[0m"));
    std::vector<std::string> screen = SplitLines(AnsiScreen(stream, "--attrs"));
    ASSERT_EQ(screen.size(), 51u);
    int lastDrawn = 0;
    for (int row = 1; row <= 25; row++) {
      if (screen[static_cast<size_t>(row - 1)].find_first_not_of(' ') != std::string::npos) lastDrawn = row;
    }
    int column = 0, row = 0;
    ASSERT_EQ(sscanf(screen[50].c_str(), "cursor %d %d", &column, &row), 2) << screen[50];
    EXPECT_EQ(column, 1);
    EXPECT_GT(row, lastDrawn);
  }
}
