// Faults a door meets in the field, on the real binary: callers hanging
// up at every stage, a full disk, an unwritable directory, the BBS
// ending the door, and many nodes finishing at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/support/e2e.h"

// Generous: the point is "promptly, not after the two-minute key time-out".
constexpr int kPromptMs = 5000;


struct HangUpCase {
  const char* stage;
  const char* level;
  const char* keys;     // sent before waiting for `waitFor`
  std::string waitFor;  // the stage has been reached
  const char* trace;    // every key handed out before the hang-up
  const char* scores;   // Tazvik.HiS afterwards ("" = absent)
};

TEST(Fault, CallerHangingUpAtAnyStageEndsTheDoorWithCodeOne) {
  const std::string stored = TableOfOne("10", "Ann");
  // A hang-up at the name prompt keeps the score under the name so far.
  const std::string nameless = TableOfOne("10", ""), halfTyped = TableOfOne("10", "An");
  const HangUpCase cases[] = {
      {"opening screen", "one_food", "", "OPENING", "", ""},
      {"mid-level, snake moving", "corridor", " 6", HeadAt(4, 2), "<32>6", ""},
      {"result box", "one_food", " 6", "Press any key...", "<32>6", ""},
      {"name prompt", "crash", " 6..4. ", "Please enter your name : ", "<32>6..4.<32>", nameless.c_str()},
      {"name half typed", "crash", " 6..4. An", Esc("[0;37;40;1m") + "An", "<32>6..4.<32>An", halfTyped.c_str()},
      {"hall of fame", "crash", " 6..4. Ann\r", "FAME", "<32>6..4.<32>Ann<13>", stored.c_str()},
  };
  for (const HangUpCase& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {c.level});
    DoorProcess door(dir.path, {"%H"});
    door.Send(c.keys);
    ASSERT_NE(door.WaitFor(c.waitFor, 10000), std::string::npos) << c.stage;
    door.HangUp();
    EXPECT_EQ(door.Wait(kPromptMs), 1) << c.stage;
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace) << c.stage;
    EXPECT_EQ(dir.Exists("Tazvik.HiS") ? dir.Read("Tazvik.HiS") : "", c.scores) << c.stage;
  }
}

TEST(Fault, FullDiskWhileWritingScoresKeepsTheOldTable) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  std::string table;
  for (int i = 15; i >= 1; i--) table += std::to_string(i) + "\r\nplayer " + std::to_string(i) + "\r\nsaved\r\n";
  dir.Write("Tazvik.HiS", table);
  DoorProcess door({.args = {"%H"}, .dir = dir.path, .beforeExec = [] {
                      rlimit limit{200, 200};  // room for the trace, not for a new table
                      setrlimit(RLIMIT_FSIZE, &limit);
                    }});
  // The crash step takes the "." (every step takes one queued key).
  door.Send(" 6..4. Ann\r ");
  EXPECT_EQ(door.Wait(15000), EFBIG);
  EXPECT_EQ(door.Stdout(), "Runtime error " + std::to_string(EFBIG) + "\r\n");
  EXPECT_EQ(dir.Read("Tazvik.HiS"), table);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4.<32>Ann<13>");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename().string().rfind("Tazvik.HiS.", 0), std::string::npos)
        << "left behind: " << entry.path();
  }
}

TEST(Fault, TraceThatCannotBeCreatedEndsBeforeAnythingIsSent) {
  TempDir dir;
  MakeGameDir(dir, {"one_food"});
  mkdir((dir.path + "/Kestrap.Tra").c_str(), 0755);  // a directory in its place
  DoorProcess door(dir.path, {"%H"});
  EXPECT_EQ(door.Wait(kPromptMs), EISDIR);
  EXPECT_EQ(door.Stdout(), "Runtime error " + std::to_string(EISDIR) + "\r\n");
  EXPECT_EQ(door.received, "");
}

TEST(Fault, TerminationSignalsCloseTheTrace) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TempDir dir;
    MakeGameDir(dir, {"corridor"});
    DoorProcess door(dir.path, {"%H"});
    door.Send(" 6");
    ASSERT_NE(door.WaitFor(HeadAt(5, 2), 10000), std::string::npos);
    kill(door.pid, sig);
    EXPECT_EQ(door.Wait(kPromptMs), 1) << sig;
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6") << sig;
  }
}

// A local game on a pseudo-terminal: after SIGTERM the terminal is back
// in its own mode and off the alternate screen.
TEST(Fault, TerminationSignalRestoresTheLocalTerminal) {
  TempDir dir;
  MakeGameDir(dir, {"corridor"});
  OperatorTerminal terminal;
  DoorProcess game(LocalGame(dir.path, terminal));
  terminal.Read(1000);
  EXPECT_EQ(terminal.Modes().c_lflag & ECHO, 0u) << "the game reads keys raw";
  kill(game.pid, SIGTERM);
  EXPECT_EQ(game.Wait(kPromptMs, [&] { terminal.Read(10); }), 1);
  termios after = terminal.Modes();
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(terminal.seen.find(kViewEnter), std::string::npos) << "the game took over the screen";
  EXPECT_NE(terminal.seen.rfind(Esc("[?1049l")), std::string::npos) << "and gave it back";
}

// Twenty games reach the name prompt, then all names arrive at once.
// Game i eats i food (5 points each): the table must hold exactly the
// fifteen best, in order, none lost to a race.
TEST(Fault, TwentyGamesEndingTogetherKeepEveryQualifyingScore) {
  TempDir dir;
  MakeGameDir(dir, {"row_of_food"});
  constexpr int kGames = 20;
  std::vector<std::unique_ptr<DoorProcess>> games;
  for (int i = 1; i <= kGames; i++) {
    games.push_back(std::make_unique<DoorProcess>(dir.path, std::vector<std::string>{"%H"}));
    games.back()->Send(" 6" + std::string(static_cast<size_t>(i), '.') + "4. ");
  }
  for (auto& g : games) ASSERT_NE(g->WaitFor(kNamePrompt, 30000), std::string::npos);
  for (int i = 1; i <= kGames; i++) games[static_cast<size_t>(i - 1)]->Send("node" + std::to_string(i) + "\r ");
  for (auto& g : games) EXPECT_EQ(g->Wait(30000), 0);
  std::string expected;
  for (int i = kGames; i > kGames - 15; i--) expected += std::to_string(5 * i) + "\r\nnode" + std::to_string(i) + "\r\n\r\n";
  EXPECT_EQ(dir.Read("Tazvik.HiS"), expected);
}
