// league.ini: a hub's and a member's configuration read as written, and
// every fault as one line naming the file, the line and what is wrong.
#include <gtest/gtest.h>

#include "league/config.h"
#include "tests/support/harness.h"

namespace {

const std::string kHubKey(64, 'a');
const std::string kMemberKey = std::string(63, '0') + "1";

std::string Member() {
  return "[league]\n"
         "id = SNAKE            ; letters and digits\n"
         "address = 77:1/2\n"
         "bbs = Night Owl BBS\n"
         "hub = 77:1/1\n"
         "hub_key = " + kHubKey + "\n"
         "key = league.key\n"
         "outbound = /var/spool/ftn/outb\n"
         "inbound = in\n"
         "spool = spool\n";
}

std::string Hub() {
  return "[league]\n"
         "id = SNAKE\n"
         "address = 77:1/1\n"
         "bbs = League Hub\n"
         "hub = 77:1/1\n"
         "key = league.key\n"
         "outbound = outb\n"
         "inbound = in\n"
         "spool = spool\n"
         "season = 3\n"
         "\n"
         "[77:1/2]\n"
         "key = " + kMemberKey + "\n"
         "bbs = Night Owl BBS\n";
}

// Replaces the first occurrence of from.
std::string With(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(LeagueConfig, ReadsAMemberAndAHub) {
  TempDir dir;
  dir.Write("league.ini", Member());
  LeagueConfig c;
  std::string fault;
  ASSERT_TRUE(LeagueConfigRead(dir.path + "/league.ini", c, fault)) << fault;
  EXPECT_EQ(c.id, "SNAKE");
  EXPECT_FALSE(c.isHub);
  EXPECT_EQ(LeagueAddressText(c.address), "77:1/2");
  EXPECT_TRUE(c.bbs == "Night Owl BBS");
  EXPECT_EQ(c.keyFile, dir.path + "/league.key");
  EXPECT_EQ(c.outbound, "/var/spool/ftn/outb");
  EXPECT_EQ(c.inbound, dir.path + "/in");
  EXPECT_EQ(LeagueKeyText(c.hubKey), kHubKey);

  dir.Write("hub.ini", Hub());
  ASSERT_TRUE(LeagueConfigRead(dir.path + "/hub.ini", c, fault)) << fault;
  EXPECT_TRUE(c.isHub);
  EXPECT_EQ(c.season, 3u);
  ASSERT_EQ(c.members.size(), 1u);
  EXPECT_EQ(LeagueAddressText(c.members[0].address), "77:1/2");
  EXPECT_TRUE(c.members[0].bbs == "Night Owl BBS");
  EXPECT_EQ(LeagueKeyText(c.members[0].key), kMemberKey);
}

TEST(LeagueConfig, EveryFaultIsOneLineWithItsLine) {
  LeagueKeysStart();
  struct Case {
    const char* label;
    std::string text;
    const char* fault;  // after "league.ini:"
  } cases[] = {
      {"unknown field", Member() + "colour = red\n", "11: unknown field \"colour\" in [league]"},
      {"field twice", With(Member(), "bbs = Night", "id = X\nbbs = Night"), "4: \"id\" given twice in [league]"},
      {"no section", "id = SNAKE\n", "1: \"id\" before any section"},
      {"no [league]", "[other]\nkey = x\n", "1: no [league] section"},
      {"missing key", With(Member(), "key = league.key\n", ""), "2: [league] needs \"key\""},
      {"empty spool", With(Member(), "spool = spool", "spool ="), "10: [league] needs \"spool\""},
      {"bad address", With(Member(), "address = 77:1/2", "address = 77/2"), "3: address \"77/2\": not an FTN"},
      {"bad hub", With(Member(), "hub = 77:1/1", "hub = hub"), "5: hub \"hub\": not an FTN"},
      {"bad id", With(Member(), "id = SNAKE ", "id = SNAKE-1"), "2: id \"SNAKE-1\": 1 to 8 letters and digits"},
      {"long id", With(Member(), "id = SNAKE ", "id = SNAKESNAKE"), "2: id \"SNAKESNAKE\""},
      {"bad hub key", With(Member(), kHubKey, "abc"), "6: hub_key: not a public key"},
      {"no hub key", With(Member(), "hub_key = " + kHubKey + "\n", ""), "2: [league] needs \"hub_key\""},
      {"long bbs", With(Member(), "Night Owl BBS", std::string(31, 'N')), "4: bbs: 1 to 30 printable ASCII"},
      // Every BBS would refuse a roster or packet holding a code: never sent.
      {"a code in the bbs", With(Member(), "Night Owl BBS", "Night\x1b[2JOwl"), "4: bbs: 1 to 30 printable ASCII"},
      {"a code in a member's bbs", With(Hub(), "bbs = Night Owl BBS\n", "bbs = Night\x16\x08Owl\n"),
       "14: [77:1/2] bbs: 1 to 30 printable ASCII"},
      {"member sets season", Member() + "season = 2\n", "11: season: only the hub sets the season"},
      {"member lists members", Member() + "[77:1/3]\nkey = " + kMemberKey + "\nbbs = B\n", "12: [77:1/3]: only the hub"},
      {"hub names a hub key", With(Hub(), "season = 3", "season = 3\nhub_key = " + kHubKey),
       "11: hub_key: only members"},
      {"hub without season", With(Hub(), "season = 3\n", ""), "2: [league] needs \"season\""},
      {"season zero", With(Hub(), "season = 3", "season = 0"), "10: season \"0\": a number from 1"},
      {"season word", With(Hub(), "season = 3", "season = three"), "10: season \"three\""},
      {"bad member address", With(Hub(), "[77:1/2]", "[77:1]"), "13: [77:1]: not an FTN address"},
      {"member key", With(Hub(), kMemberKey, "zz"), "13: [77:1/2] key: not a public key"},
      {"member without bbs", With(Hub(), "bbs = Night Owl BBS\n", ""), "13: [77:1/2] needs \"bbs\""},
      {"the hub as a member", With(Hub(), "[77:1/2]", "[77:1/1]"), "13: [77:1/1]: the hub itself"},
      {"member twice", Hub() + "[77:1/2.0]\nkey = " + kMemberKey + "\nbbs = X\n",
       "16: [77:1/2.0] is the same address as the section at line 13"},
      {"not INI", Member() + "just words\n", "11: not an INI line"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("league.ini", c.text);
    LeagueConfig config;
    std::string fault;
    EXPECT_FALSE(LeagueConfigRead(dir.path + "/league.ini", config, fault)) << c.label;
    std::string expected = dir.path + "/league.ini:" + c.fault;
    EXPECT_EQ(fault.substr(0, expected.size()), expected) << c.label;
    EXPECT_EQ(fault.find('\n'), std::string::npos) << c.label;
  }
}

}  // namespace
