// A new high-score table reaches the disk before it replaces the old one:
// the replacement is synced, then renamed over Tazvik.HiS. A crash or a
// power cut between the two must leave the old table, never an empty one.
// Watched on the real binary with strace, which sees every system call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <sstream>

#include "tests/support/harness.h"

static const char kStrace[] = "/usr/bin/strace";

TEST(TableSync, ReplacementIsSyncedBeforeItIsRenamedOverTheTable) {
  ASSERT_EQ(access(kStrace, X_OK), 0) << "needs strace (apt-get install strace)";
  TempDir dir;
  for (const char* screen : {"Tazvik.Ope", "Tazvik.GOv", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture("e2e/crash.lvl", "Tazvik.1");
  const std::string log = dir.path + "/calls.txt";
  {
    DoorProcess door(dir.path,
                     {"-f", "-y", "-qq", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", log,
                      TAZVIK_BINARY, "%H"},
                     kStrace);
    door.Send(" 6..4. Ann\r");
    ASSERT_NE(door.WaitFor("FAME", 20000), std::string::npos);
    door.Send(" ");
    ASSERT_EQ(door.Wait(20000), 0);
  }
  ASSERT_NE(dir.Read("Tazvik.HiS").find("Ann"), std::string::npos);

  // fsync(5</dir/X>) = 0 ... rename("X", "Tazvik.HiS") = 0
  const std::regex sync(R"(f(data)?sync\(\d+<([^>]+)>\)\s+= 0)");
  const std::regex rename(R"lit(rename(at2?)?\((\S+, )?"([^"]+)", (\S+, )?"([^"]*Tazvik\.HiS)".*= 0)lit");
  std::istringstream calls(dir.Read("calls.txt"));
  std::vector<std::string> synced;
  int renames = 0;
  for (std::string line; std::getline(calls, line);) {
    std::smatch m;
    if (std::regex_search(line, m, sync)) synced.push_back(m[2]);
    if (std::regex_search(line, m, rename)) {
      renames++;
      std::string from = m[3];
      std::string fromName = from.substr(from.rfind('/') + 1);
      bool seen = false;
      for (const std::string& s : synced) seen |= s.substr(s.rfind('/') + 1) == fromName;
      EXPECT_TRUE(seen) << "renamed without a sync first: " << line;
    }
  }
  EXPECT_EQ(renames, 1) << dir.Read("calls.txt");
}
