// The league's packets picked out of a shared secure inbound.
#include <gtest/gtest.h>

#include "league/inbound.h"
#include "tests/support/harness.h"

struct NameCase {
  const char* file;
  bool ours;
  const char* name;
  int copy;
};

TEST(Inbound, TakesOurPacketsAndTheMailersCopiesOnly) {
  const NameCase cases[] = {
      {"SNAKE-0001.tzl", true, "SNAKE-0001.tzl", 0},
      {"SNAKE-0001.tzl.1", true, "SNAKE-0001.tzl", 1},
      {"SNAKE-0001.tzl.12", true, "SNAKE-0001.tzl", 12},
      {"SNAKE-0001.tzl.0", false, "", 0},      // the mailer counts from 1
      {"SNAKE-0001.tzl.01", false, "", 0},
      {"SNAKE-0001.tzl.123456", false, "", 0},
      {"SNAKE-0001.tzl.1.2", false, "", 0},
      {"SNAKE-0001.tzl.bak", false, "", 0},
      {"SNAKE-0001.TZL", false, "", 0},
      {"OTHER-0001.tzl", false, "", 0},        // another league on this BBS
      {"SNAKE.tzl", false, "", 0},             // nothing after the prefix
      {"SNAKE-0001.pkt", false, "", 0},        // the tosser's mail
      {"0000abcd.mo0", false, "", 0},
      {"SNAKE-00 1.tzl", false, "", 0},
      {".tzl", false, "", 0},
  };
  for (const NameCase& c : cases) {
    std::string name = "-";
    int copy = -1;
    EXPECT_EQ(LeagueInboundIsPacket(c.file, "SNAKE-", name, copy), c.ours) << c.file;
    if (c.ours) {
      EXPECT_EQ(name, c.name) << c.file;
      EXPECT_EQ(copy, c.copy) << c.file;
    }
  }
}

TEST(Inbound, ListsByNameThenCopyAndLeavesOthersAlone) {
  TempDir in;
  for (const char* f : {"SNAKE-0002.tzl", "SNAKE-0001.tzl.2", "SNAKE-0001.tzl", "SNAKE-0001.tzl.1",
                        "OTHER-0001.tzl", "0000abcd.pkt", "readme.txt"})
    in.Write(f, "x");
  ASSERT_EQ(0, system(("mkdir " + Quote(in.path + "/SNAKE-0003.tzl")).c_str()));  // not a file
  std::vector<LeagueInboundPacket> got = LeagueInboundList(in.path, "SNAKE-");
  std::vector<std::string> paths;
  for (const LeagueInboundPacket& p : got) paths.push_back(p.path.substr(in.path.size() + 1));
  EXPECT_EQ(paths, (std::vector<std::string>{"SNAKE-0001.tzl", "SNAKE-0001.tzl.1", "SNAKE-0001.tzl.2",
                                             "SNAKE-0002.tzl"}));
}

TEST(Inbound, AMissingInboundListsNothing) {
  TempDir root;
  EXPECT_TRUE(LeagueInboundList(root.path + "/none", "SNAKE-").empty());
}
