// A real game's record watched on the real door (WATCH after the handle)
// through a socket, and made into an asciicast by the real checker that
// Debian's asciinema plays: both show what the game's player saw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

const char kAsciinema[] = "/usr/bin/asciinema";

std::string RecordIn(const std::string& dir) {
  for (const std::string& f : Files(dir)) {
    if (f.size() == 68 && f.substr(64) == ".tzr") return dir + "/" + f;
  }
  return "";
}

// A game played on the real door: level 1 cleared, a crash in level 2,
// Ann in the hall of fame. What the player's terminal got.
std::string PlayAGame(const TempDir& dir, const std::vector<std::string>& args) {
  MakeGameDir(dir, {"one_food", "crash"});
  DoorProcess door(dir.path, args);
  door.Send(" 6. 6..4");
  EXPECT_TRUE(ToNamePrompt(door));
  EXPECT_TRUE(NameToTheEnd(door, "Ann\r"));
  return door.received;
}

TEST(Watch, TheDoorAsAViewerShowsTheGameAndChangesNoFile) {
  TempDir dir;
  const std::string played = PlayAGame(dir, {"%H"});
  const std::string record = RecordIn(dir.path);
  ASSERT_FALSE(record.empty());
  const std::string table = dir.Read("Tazvik.HiS"), bytes = ReadFile(record);
  const std::vector<std::string> files = Files(dir.path);

  DoorProcess door(dir.path, {"%H", "Watch"});
  ASSERT_NE(door.WaitFor("8 2 choose a game, any other key watches it, ESC leaves", 5000), std::string::npos);
  size_t list = door.received.size();
  door.Send(" ");
  // The game's levels as its player saw them, from level 1 to the score box.
  const std::string end = "Press any key...";
  size_t from = played.find(Esc("[2J"), played.find(Esc("[2J")) + 1);
  size_t to = played.find(end, played.find("GAMEOVER")) + end.size();
  const std::string game = played.substr(from, to - from);
  ASSERT_NE(door.WaitFor(game, 15000, list), std::string::npos) << "the game as it was played";
  door.Send(" ");
  ASSERT_NE(door.WaitFor("FAME", 5000, list + game.size()), std::string::npos) << "back to the list";
  door.Send("\x1b");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_NE(dir.Read("Tazvik.Log").find("end: games watched, exit code 0"), std::string::npos) << dir.Read("Tazvik.Log");
  EXPECT_EQ(dir.Read("Tazvik.HiS"), table);
  EXPECT_EQ(ReadFile(record), bytes);
  EXPECT_EQ(Files(dir.path), files);
}

// asciinema run on a pseudo-terminal of its own (it reads /dev/tty), its
// exit code and what it drew.
int Asciinema(const std::vector<std::string>& args, std::string& drawn) {
  OperatorTerminal terminal;
  TempDir home;
  DoorProcess player(LaunchPlan{.binary = kAsciinema,
                                .args = args,
                                .socket = false,
                                .env = {"HOME=" + home.path, "LANG=C.UTF-8"},
                                .beforeExec = terminal.AsOwnTerminal()});
  int code = player.Wait(60000, [&] { terminal.Read(20); });
  terminal.Read(200);
  drawn = terminal.seen;
  return code;
}

TEST(Cast, AsciinemaPlaysTheGameAsItsPlayerSawIt) {
  ASSERT_EQ(access(kAsciinema, X_OK), 0) << "needs asciinema (apt-get install asciinema)";
  TempDir dir;
  const std::string played = PlayAGame(dir, {"%H", "--utf8"});
  const std::string record = RecordIn(dir.path);
  ASSERT_FALSE(record.empty());
  std::string cast;
  ASSERT_EQ(RunShell(std::string(TAZVIK_CHECK_BINARY) + " --cast " + Quote(record) + " " + Quote(dir.path) + " 2>&1",
                     cast),
            0)
      << cast;
  std::vector<std::string> lines = SplitLines(cast);
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 47), "{\"version\": 2, \"width\": 80, \"height\": 25, \"time");
  EXPECT_NE(lines[0].find("\"title\": \"Tazvik: Ann, "), std::string::npos) << lines[0];
  // The events in order of time: 2 s of the opening screen, level 1 at
  // 100 ms a step, its box for 2.5 s, level 2 at 90 ms, the crash's 2 s.
  double last = 0;
  for (size_t i = 1; i < lines.size(); i++) {
    double t = std::stod(lines[i].substr(1));
    EXPECT_GE(t, last) << lines[i];
    last = t;
  }
  EXPECT_DOUBLE_EQ(last, 2.0 + 0.2 + 2.5 + 0.45 + 2.0 + 4.0);
  dir.Write("game.cast", cast);

  std::string drawn;
  ASSERT_EQ(Asciinema({"cat", dir.path + "/game.cast"}, drawn), 0) << drawn;
  // What the player's UTF-8 terminal got, from the opening screen to the
  // score box, is what asciinema writes out.
  const std::string end = "Press any key...";
  size_t to = played.find(end, played.find("GAMEOVER")) + end.size();
  std::string game = played.substr(0, to);
  size_t level = game.find(Esc("[2J"), game.find(Esc("[2J")) + 1);
  EXPECT_EQ(drawn.substr(0, game.find(Esc("[2J"), 1)), game.substr(0, game.find(Esc("[2J"), 1))) << "the opening screen";
  EXPECT_NE(drawn.find(game.substr(level)), std::string::npos) << "the levels and the score box";

  ASSERT_EQ(Asciinema({"play", "-s", "20", dir.path + "/game.cast"}, drawn), 0) << drawn;
  EXPECT_NE(drawn.find("Well done !"), std::string::npos);
  EXPECT_NE(drawn.find(" Your score : "), std::string::npos);
}

}  // namespace
