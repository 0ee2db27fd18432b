// Installing: `cmake --install` into a fresh prefix puts the three
// programs (the door, the checker and the league tool) in bin/, the
// manual pages of all three in share/man/man6 and the game files with the
// league page's player, and nothing else, in the door directory
// share/tazvik, from which the installed door plays and checks clean. Each installed program answers
// --help and --version.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Every regular file under root, as paths relative to it.
std::set<std::string> FilesUnder(const std::string& root) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).string());
  }
  return files;
}

struct Installed {
  TempDir prefix;
  std::string door;
  std::string log;
  int status;
  Installed() {
    status = RunShell(Quote(TAZVIK_CMAKE) + " --install " + Quote(TAZVIK_BUILD_DIR) + " --prefix " + Quote(prefix.path),
                 log);
    door = prefix.path + "/share/tazvik";
  }
};

TEST(Install, ProgramsInBinAndOnlyTheGameFilesInTheDoorDirectory) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;

  std::set<std::string> expected = {"bin/tazvik", "bin/tazvik-check", "bin/tazvik-league"};
  std::set<std::string> shipped;
  for (const std::string& name : FilesUnder(TAZVIK_CONTENT)) {
    if (name.rfind("Tazvik.", 0) == 0) shipped.insert(name);
  }
  ASSERT_GE(shipped.size(), 16u);  // ten levels, five screens, the recording
  for (const std::string& name : shipped) expected.insert("share/tazvik/" + name);
  for (const char* player : {"asciinema-player.js", "asciinema-player.css"}) {
    expected.insert(std::string("share/tazvik/") + player);
    EXPECT_EQ(ReadFile(inst.door + "/" + player),
              ReadFile(std::string(TAZVIK_SOURCE_DIR) + "/vendor/asciinema-player/" + player))
        << player;
  }
  for (const char* page : {"tazvik.6", "tazvik-check.6", "tazvik-league.6"}) expected.insert(std::string("share/man/man6/") + page);
  EXPECT_EQ(FilesUnder(inst.prefix.path), expected);

  for (const std::string& name : shipped) {
    EXPECT_EQ(ReadFile(inst.door + "/" + name), ReadFile(std::string(TAZVIK_CONTENT) + "/" + name)) << name;
  }
  for (const char* program : {"tazvik", "tazvik-check", "tazvik-league"}) {
    struct stat st {};
    ASSERT_EQ(stat((inst.prefix.path + "/bin/" + program).c_str(), &st), 0) << program;
    EXPECT_TRUE(st.st_mode & S_IXUSR) << program << " is not executable";
  }
}

// `make install` on a fresh clone installs what `make` built: the build
// step names every program the install puts in bin/, and the manual pages.
TEST(Install, MakeBuildsEveryProgramItInstalls) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;
  std::string dry;
  ASSERT_EQ(RunShell("make -n -C " + Quote(TAZVIK_SOURCE_DIR) + " build", dry), 0) << dry;
  std::set<std::string> targets;
  for (const std::string& line : SplitLines(dry)) {
    size_t at = line.find(" --target ");
    if (line.find("cmake --build ") == std::string::npos || at == std::string::npos) continue;
    std::string rest = line.substr(at + 10), word;
    for (char c : rest + " ") {
      if (c != ' ') {
        word += c;
      } else if (!word.empty()) {
        targets.insert(word);
        word.clear();
      }
    }
  }
  ASSERT_FALSE(targets.empty()) << dry;
  EXPECT_TRUE(targets.count("manpages")) << dry;
  for (const std::string& file : FilesUnder(inst.prefix.path + "/bin")) EXPECT_TRUE(targets.count(file)) << file;
}

// Asked for, the usage and the version are answers: on standard output,
// nothing on standard error, exit status 0.
TEST(Install, EveryProgramAnswersHelpAndVersion) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;
  for (const std::string& program : FilesUnder(inst.prefix.path + "/bin")) {
    const std::string name = program;
    const std::string path = Quote(inst.prefix.path + "/bin/" + program);
    const struct {
      const char* flag;
      std::string starts;  // what standard output starts with
    } cases[] = {
        {"--help", "usage: " + name + " "},
        {"--version", name + " " TAZVIK_PROJECT_VERSION "\n"},
    };
    for (const auto& c : cases) {
      std::string out, err;
      EXPECT_EQ(RunShell(path + " " + c.flag + " 2>/dev/null", out), 0) << name << " " << c.flag << ": " << out;
      EXPECT_EQ(out.rfind(c.starts, 0), 0u) << name << " " << c.flag << ": " << out;
      EXPECT_EQ(RunShell(path + " " + c.flag + " 2>&1 >/dev/null", err), 0) << name << " " << c.flag;
      EXPECT_EQ(err, "") << name << " " << c.flag;
    }
  }
}

// A reinstall over a door in use: its table and the bulletins written
// from it stay as they are, and nothing adds bulletins of its own.
TEST(Install, ReinstallKeepsTableAndBulletins) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;
  const std::set<std::string> kept = {"Tazvik.HiS", "Tazvik-fame.ans", "Tazvik-fame.txt", "Tazvik-fame.html"};
  for (const std::string& name : kept) {
    FILE* f = fopen((inst.door + "/" + name).c_str(), "wb");
    ASSERT_TRUE(f) << name;
    fputs(("live " + name).c_str(), f);
    fclose(f);
  }
  std::string log;
  ASSERT_EQ(RunShell(Quote(TAZVIK_CMAKE) + " --install " + Quote(TAZVIK_BUILD_DIR) + " --prefix " +
                         Quote(inst.prefix.path),
                     log),
            0)
      << log;
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(inst.door + "/" + name), "live " + name) << name;
}

TEST(Install, InstalledCheckerFindsTheDoorDirectoryPlayable) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;
  std::string out;
  EXPECT_EQ(RunShell(Quote(inst.prefix.path + "/bin/tazvik-check") + " " + Quote(inst.door), out), 0) << out;
  EXPECT_EQ(out, inst.door + ": everything is playable\n");
}

// The installed door run as a BBS runs it: in its directory, the handle
// as its argument; it shows the opening screen, plays level 1 and quits.
TEST(Install, InstalledDoorPlaysInItsDirectory) {
  Installed inst;
  ASSERT_EQ(inst.status, 0) << inst.log;
  DoorProcess door(inst.door, {"%H"}, inst.prefix.path + "/bin/tazvik");
  ASSERT_NE(door.WaitFor(ReadFile(inst.door + "/Tazvik.Ope"), 5000), std::string::npos);
  door.Send(" ");
  ASSERT_NE(door.WaitFor(Esc("[2;3H") + Esc("[0;37;40;1m") + "{}", 5000), std::string::npos);
  door.Send("\x1bY");
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_EQ(ReadFile(inst.door + "/Kestrap.Tra"), "<32><27>Y");
  // The sysop's log is the door's own: a reinstall leaves it alone.
  const std::string log = ReadFile(inst.door + "/Tazvik.Log");
  EXPECT_NE(log.find(" end: quit, exit code 0"), std::string::npos) << log;
  std::string out;
  ASSERT_EQ(RunShell(Quote(TAZVIK_CMAKE) + " --install " + Quote(TAZVIK_BUILD_DIR) + " --prefix " + Quote(inst.prefix.path),
                     out),
            0)
      << out;
  EXPECT_EQ(ReadFile(inst.door + "/Tazvik.Log"), log);
}

}  // namespace
