// The league with the real tazvik-league, as four BBSes run it: a hub and
// three members in four door directories, keys made by keygen, packets
// carried by copying files from one BBS's spool into another's inbound, in
// varied order, some twice, one lost and made good by the next. Every BBS
// ends with the same standings, byte for byte; forged packets are
// quarantined, logged and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>

#include "game/record.h"
#include "league/merge.h"
#include "league/packet.h"

#include "league/table.h"
#include "tests/support/e2e.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"
#include "tests/support/league_layout.h"

namespace {

namespace fs = std::filesystem;

struct Bbs {
  Bbs(const char* address, const char* name) : address(address), name(name) {}
  const char* address;
  const char* name;
  TempDir dir;
  std::string publicKey;
  std::string Path(const std::string& name) const { return dir.path + "/" + name; }
};

int League(const Bbs& bbs, const std::string& args, std::string& out) {
  return RunShell("cd " + Quote(bbs.dir.path) + " && " + Quote(TAZVIK_LEAGUE_BINARY) + " " + args, out);
}

std::string Table(const std::vector<std::pair<int, std::string>>& entries) {
  std::string t;
  for (const auto& [score, name] : entries) t += std::to_string(score) + "\r\n" + name + "\r\n\r\n";
  return t;
}

std::string Config(const Bbs& bbs, const Bbs& hub, const std::vector<const Bbs*>& members, bool isHub) {
  std::string c = "[league]\nid = SNAKE\naddress = " + std::string(bbs.address) + "\nbbs = " + bbs.name +
                  "\nhub = " + hub.address + "\nkey = league.key\noutbound = outb\ninbound = in\nspool = spool\n";
  if (!isHub) return c + "hub_key = " + hub.publicKey + "\n";
  c += "season = 1\n";
  for (const Bbs* m : members) {
    c += "\n[" + std::string(m->address) + "]\nkey = " + m->publicKey + "\nbbs = " + m->name + "\n";
  }
  return c;
}

// The mailer's part: each packet in a spool folder goes to another BBS's
// inbound (under a name of the receiver's choosing), and leaves the spool.
std::vector<std::string> TakeFrom(const std::string& dir) {
  std::vector<std::string> packets;
  for (const std::string& name : Files(dir)) {
    if (!fs::is_regular_file(dir + "/" + name)) continue;
    packets.push_back(ReadFile(dir + "/" + name));
    fs::remove(dir + "/" + name);
  }
  return packets;
}

// A member's own packets.
std::vector<std::string> Take(const Bbs& from) { return TakeFrom(from.Path("spool")); }

// Those of one kind: its scores, or the records that go with them.
std::vector<std::string> OfKind(const std::vector<std::string>& packets, LeagueKind kind) {
  std::vector<std::string> out;
  for (const std::string& p : packets) {
    if (p.size() > kPacketKindAt && static_cast<uint8_t>(p[kPacketKindAt]) == kind) out.push_back(p);
  }
  return out;
}

// The hub's bundles: one copy for each member in spool/to-<member>/, all
// the same bytes.
std::vector<std::string> TakeBundles(const Bbs& hub, const std::vector<const Bbs*>& members) {
  std::vector<std::string> first;
  for (const Bbs* m : members) {
    std::string address = m->address;
    for (char& c : address) c = c == ':' || c == '/' || c == '.' ? '-' : c;
    std::vector<std::string> copies = TakeFrom(hub.Path("spool/to-" + address + "-0"));
    if (m == members.front()) first = copies;
    EXPECT_EQ(copies, first) << m->address;
  }
  EXPECT_TRUE(TakeFrom(hub.Path("spool")).empty());
  return first;
}

void Deliver(const Bbs& to, const std::string& name, const std::string& bytes) {
  fs::create_directories(to.Path("in"));
  to.dir.Write("in/" + name, bytes);
}

class LeagueE2e : public ::testing::Test {
 protected:
  Bbs hub{"77:1/1", "League Hub"}, alpha{"77:1/2", "Alpha BBS"}, bravo{"77:1/3", "Bravo BBS"},
      charlie{"77:1/4", "Charlie BBS"};
  std::vector<Bbs*> all{&hub, &alpha, &bravo, &charlie};
  std::string lastBundle;  // the last bundle Round() carried

  void SetUp() override {
    for (Bbs* b : all) {
      std::string out;
      ASSERT_EQ(League(*b, "keygen", out), 0) << out;
      b->publicKey = out.substr(0, out.find('\n'));
      ASSERT_EQ(b->publicKey.size(), 64u) << out;
      struct stat st;
      ASSERT_EQ(stat(b->Path("league.key").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (Bbs* b : all) b->dir.Write("league.ini", Config(*b, hub, {&alpha, &bravo, &charlie}, b == &hub));
    WriteGameTable(hub.dir, {{700, "Hank"}});
    WriteGameTable(alpha.dir, {{900, "Ann"}, {100, "Abe"}});
    WriteGameTable(bravo.dir, {{800, "Bea"}});
    WriteGameTable(charlie.dir, {{900, "Cy"}});
  }

  void Run(const Bbs& b) {
    std::string out;
    ASSERT_EQ(League(b, "run", out), 0) << b.address << ": " << out;
  }

  // Every member's packet to the hub, the hub's bundles to every member.
  void Round() { Round({&alpha, &bravo, &charlie}); }
  // The same for the members the hub's league.ini lists now.
  void Round(const std::vector<const Bbs*>& listed) {
    for (const Bbs* m : listed) {
      Run(*m);
      const std::vector<std::string> sent = Take(*m);
      const std::string letter = std::string(m->name).substr(0, 1);
      for (const std::string& p : OfKind(sent, kLeagueKindScores)) Deliver(hub, letter + ".tzl", p);
      for (const std::string& p : OfKind(sent, kLeagueKindRecords)) Deliver(hub, letter + "-games.tzl", p);
    }
    Run(hub);
    std::vector<std::string> bundles = TakeBundles(hub, listed);
    if (!bundles.empty()) lastBundle = bundles.back();
    for (const Bbs* m : listed) {
      for (size_t i = 0; i < bundles.size(); i++) Deliver(*m, "b" + std::to_string(i) + ".tzl", bundles[i]);
      Run(*m);
    }
  }
};

const char kExpected[] =
    "Tazvik league SNAKE, season 1\r\n"
    "\r\n"
    " 1.        950  Bo                              Bravo BBS\r\n"
    " 2.        900  Ann                             Alpha BBS\r\n"
    " 3.        900  Cy                              Charlie BBS\r\n"
    " 4.        800  Bea                             Bravo BBS\r\n"
    " 5.        700  Hank                            League Hub\r\n"
    " 6.        100  Abe                             Alpha BBS\r\n"
    " 7.\r\n 8.\r\n 9.\r\n10.\r\n11.\r\n12.\r\n13.\r\n14.\r\n15.\r\n";

TEST_F(LeagueE2e, EveryBbsEndsWithTheSameStandings) {
  // Round one, by hand: Bravo's packet is lost, Alpha's comes twice (the
  // mailer names the second NAME.tzl.1), Charlie's first.
  for (Bbs* m : {&alpha, &bravo, &charlie}) Run(*m);
  std::vector<std::string> a = Take(alpha), b = Take(bravo), c = Take(charlie);
  ASSERT_EQ(OfKind(a, kLeagueKindScores).size(), 1u);
  ASSERT_EQ(OfKind(a, kLeagueKindRecords).size(), 1u) << "each table goes with its games' records";
  ASSERT_EQ(b.size(), 2u);
  Deliver(hub, "c.tzl", OfKind(c, kLeagueKindScores)[0]);
  Deliver(hub, "c-games.tzl", OfKind(c, kLeagueKindRecords)[0]);
  Deliver(hub, "a.tzl", OfKind(a, kLeagueKindScores)[0]);
  Deliver(hub, "a.tzl.1", OfKind(a, kLeagueKindScores)[0]);
  Deliver(hub, "a-games.tzl", OfKind(a, kLeagueKindRecords)[0]);
  Run(hub);
  EXPECT_EQ(Files(hub.Path("in")), std::vector<std::string>{});
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"a.tzl.1"});
  std::vector<std::string> firstBundle = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(firstBundle.size(), 1u);

  // Bravo's table changes; its next packet makes good the lost one.
  WriteGameTable(bravo.dir, {{950, "Bo"}, {800, "Bea"}});
  Run(bravo);
  int n = 0;
  for (const std::string& p : Take(bravo)) Deliver(hub, "b" + std::to_string(n++) + ".tzl", p);
  Run(hub);
  std::vector<std::string> secondBundle = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(secondBundle.size(), 1u);
  // The bundles arrive in either order; the older one after the newer
  // changes nothing.
  Deliver(alpha, "1.tzl", firstBundle[0]);
  Deliver(alpha, "2.tzl", secondBundle[0]);
  Deliver(bravo, "1.tzl", secondBundle[0]);
  Deliver(bravo, "2.tzl", firstBundle[0]);
  Deliver(charlie, "x.tzl", secondBundle[0]);
  for (Bbs* m : {&alpha, &bravo, &charlie}) Run(*m);

  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), kExpected) << b->address;
  EXPECT_EQ(Files(bravo.Path("quarantine")), std::vector<std::string>{"2.tzl"});
  EXPECT_NE(bravo.dir.Read("Tazvik.Log").find("quarantine: 2.tzl: a bundle with sequence"), std::string::npos)
      << bravo.dir.Read("Tazvik.Log");
  // The door's data and the bulletins are written beside the text.
  for (Bbs* b : all) {
    for (const char* f : {"Tazvik-league.ans", "Tazvik-league.html", "Tazvik-league.dat"}) {
      EXPECT_TRUE(b->dir.Exists(f)) << b->address << " " << f;
    }
    EXPECT_EQ(b->dir.Read("Tazvik-league.html"), hub.dir.Read("Tazvik-league.html")) << b->address;
  }

  // Another round changes nothing; status lists the members.
  Round();
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), kExpected) << b->address;
  std::string out;
  ASSERT_EQ(League(charlie, "status", out), 0) << out;
  EXPECT_NE(out.find("77:1/3           Bravo BBS                      last heard "), std::string::npos) << out;
  EXPECT_NE(out.find(" 1.        950  Bo"), std::string::npos) << out;
}

// Each forgery reaches the hub (or, for the bundle, a member) beside two
// files that are no packets of this league; the forgeries are moved to
// quarantine with a line in the log each, the others are left alone, and
// nothing changes.
TEST_F(LeagueE2e, ForgedPacketsAreQuarantinedAndChangeNothing) {
  // An older packet of Alpha's, from before its table's last change.
  const std::string table = alpha.dir.Read("Tazvik.HiS");
  WriteGameTable(alpha.dir, {{900, "Ann"}});
  Run(alpha);
  const std::vector<std::string> old = OfKind(Take(alpha), kLeagueKindScores);
  ASSERT_EQ(old.size(), 1u);
  alpha.dir.Write("Tazvik.HiS", table);
  Round();
  Round();
  const std::string before = hub.dir.Read("Tazvik-league.txt");
  ASSERT_NE(before.find(" 1.        900  Ann"), std::string::npos) << before;
  for (Bbs* b : all) ASSERT_EQ(b->dir.Read("Tazvik-league.txt"), before) << b->address;

  // Mallory has a key of her own and claims to be Alpha; Charlie signs
  // with his real key and claims to be Alpha.
  Bbs mallory{"77:1/2", "Alpha BBS"}, pretender{"77:1/2", "Alpha BBS"};
  std::string out;
  ASSERT_EQ(League(mallory, "keygen", out), 0) << out;
  mallory.dir.Write("league.ini", Config(mallory, hub, {}, false));
  pretender.dir.Write("league.ini", Config(pretender, hub, {}, false));
  fs::copy_file(charlie.Path("league.key"), pretender.Path("league.key"));
  Run(mallory);
  Run(pretender);
  WriteGameTable(alpha.dir, {{900, "Ann"}, {100, "Abe"}, {50, "Al"}});
  Run(alpha);
  std::string changed = OfKind(Take(alpha), kLeagueKindScores).at(0);
  changed[PacketSignatureAt(changed.size()) - 1 - 8 - kDigestBytes] ^= 1;  // the last letter of the last name
  std::string future = old[0];
  future[kPacketVersionAt] = 9;  // format version 9
  std::string otherLeague = old[0];
  otherLeague[kPacketLeagueAt] = 'Q';
  Deliver(hub, "changed.tzl", changed);
  Deliver(hub, "mallory.tzl", OfKind(Take(mallory), kLeagueKindScores).at(0));
  Deliver(hub, "pretender.tzl", OfKind(Take(pretender), kLeagueKindScores).at(0));
  Deliver(hub, "replayed.tzl", old[0]);
  Deliver(hub, "future.tzl", future);
  Deliver(hub, "other-league.tzl", otherLeague);
  Deliver(hub, "mail.pkt", "not ours");
  Run(hub);
  EXPECT_EQ(Files(hub.Path("quarantine")),
            (std::vector<std::string>{"changed.tzl", "future.tzl", "mallory.tzl", "pretender.tzl", "replayed.tzl"}));
  EXPECT_EQ(Files(hub.Path("in")), (std::vector<std::string>{"mail.pkt", "other-league.tzl"}));
  EXPECT_TRUE(TakeBundles(hub, {&alpha, &bravo, &charlie}).empty()) << "a bundle sent though nothing changed";
  const std::string log = hub.dir.Read("Tazvik.Log");
  for (const char* line : {"quarantine: changed.tzl: from 77:1/2, but not signed with 77:1/2's key",
                           "quarantine: mallory.tzl: from 77:1/2, but not signed with 77:1/2's key",
                           "quarantine: pretender.tzl: from 77:1/2, but not signed with 77:1/2's key",
                           "quarantine: replayed.tzl: from 77:1/2 with sequence",
                           "quarantine: future.tzl: format version 9, this program reads version 2"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // Each a line of the door's form: "YYYY-MM-DD HH:MM:SS ...", CR LF.
  for (const std::string& l : SplitLines(log)) {
    EXPECT_EQ(l.size() > 20 && l[4] == '-' && l[13] == ':' && l[19] == ' ' && l.back() == '\r', true) << l;
  }

  // The hub's roster altered on the way to a member.
  std::string altered = lastBundle;
  altered[kBundleRosterAt + kMemberBbsAt + 1] ^= 0x20;  // a letter of the first BBS name (no champion yet)
  Deliver(alpha, "altered.tzl", altered);
  Run(alpha);
  EXPECT_EQ(Files(alpha.Path("quarantine")), std::vector<std::string>{"altered.tzl"});
  EXPECT_NE(alpha.dir.Read("Tazvik.Log").find("quarantine: altered.tzl: a bundle not signed with the hub's key"),
            std::string::npos);
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), before) << b->address;
}

LeagueKeyPair KeyOf(const Bbs& bbs) {
  LeagueKeyPair pair;
  std::string why;
  EXPECT_TRUE(LeagueKeysStart());
  EXPECT_TRUE(LeagueKeyLoad(bbs.Path("league.key"), pair, why)) << why;
  return pair;
}

// Bravo's key is lost and the hub lists its new one: the members refuse
// that roster until each one's sysop trusts the new key; the hub's sysop
// cannot do it for them.
TEST_F(LeagueE2e, ALostKeyIsReplacedByEachMembersSysop) {
  Round();
  Round();
  const std::string before = hub.dir.Read("Tazvik-league.txt");
  for (Bbs* b : all) ASSERT_EQ(b->dir.Read("Tazvik-league.txt"), before) << b->address;
  std::string out;
  fs::remove(bravo.Path("league.key"));
  ASSERT_EQ(League(bravo, "keygen", out), 0) << out;
  bravo.publicKey = out.substr(0, out.find('\n'));
  WriteGameTable(bravo.dir, {{990, "Bo"}});
  hub.dir.Write("league.ini", Config(hub, hub, {&alpha, &bravo, &charlie}, true));
  Round();
  for (Bbs* m : {&alpha, &charlie}) {
    EXPECT_NE(m->dir.Read("Tazvik.Log").find("a bundle whose roster changes the key of 77:1/3"), std::string::npos)
        << m->address;
    EXPECT_EQ(m->dir.Read("Tazvik-league.txt"), before) << m->address;
  }
  struct Case {
    const Bbs* bbs;
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {&hub, "trust 77:1/3 " + bravo.publicKey, 1, "this BBS is the hub"},
      {&alpha, "trust 77:1/2 " + bravo.publicKey, 1, "that is this BBS"},
      {&alpha, "trust 77:1/1 " + bravo.publicKey, 1, "that is the hub"},
      {&alpha, "trust 77:1/3 " + bravo.publicKey.substr(1), 1, "not 64 hexadecimal digits"},
      {&alpha, "trust 77:1 " + bravo.publicKey, 1, "is not an address"},
      {&alpha, "trust 77:1/3", 2, "usage"},
      {&alpha, "trust 77:1/3 " + bravo.publicKey, 0, "77:1/3: key " + bravo.publicKey.substr(0, 8)},
      {&charlie, "trust 77:1/3 " + bravo.publicKey, 0, "; its sequences start afresh"},
      {&charlie, "trust 77:1/3 " + bravo.publicKey, 0, ", as before"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(League(*c.bbs, c.args, out), c.code) << c.args << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << ": " << out;
  }
  EXPECT_NE(alpha.dir.Read("league-state/keys.ini").find("[77:1/3]\nkey = " + bravo.publicKey), std::string::npos);
  Round();
  const std::string after = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(after.find(" 1.        990  Bo"), std::string::npos) << after;
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), after) << b->address;
}

// A hub drops Bravo from one bundle and lists it again in the next, under
// a key of its own, with a row no Bravo sent: every member still holds
// Bravo's key from the passes before, and refuses the bundle.
TEST_F(LeagueE2e, AKeyDroppedFromTheRosterStaysPinnedAcrossPasses) {
  Round();
  hub.dir.Write("league.ini", Config(hub, hub, {&alpha, &charlie}, true));
  Round({&alpha, &charlie});
  const std::string dropped = hub.dir.Read("Tazvik-league.txt");
  ASSERT_EQ(dropped.find("Bravo BBS"), std::string::npos) << dropped;
  for (Bbs* m : {&alpha, &charlie}) ASSERT_EQ(m->dir.Read("Tazvik-league.txt"), dropped) << m->address;

  Bbs forger{"77:1/3", "Bravo BBS"};
  std::string out;
  ASSERT_EQ(League(forger, "keygen", out), 0) << out;
  forger.publicKey = out.substr(0, out.find('\n'));
  forger.dir.Write("league.ini", Config(forger, hub, {}, false));
  WriteGameTable(forger.dir, {{5000, "Forged"}});
  Run(forger);
  const std::string realKey = bravo.publicKey;
  bravo.publicKey = forger.publicKey;
  hub.dir.Write("league.ini", Config(hub, hub, {&alpha, &bravo, &charlie}, true));
  bravo.publicKey = realKey;
  int n = 0;
  for (const std::string& p : Take(forger)) Deliver(hub, "forged" + std::to_string(n++) + ".tzl", p);
  Round();
  ASSERT_NE(hub.dir.Read("Tazvik-league.txt").find("5000  Forged"), std::string::npos);
  for (Bbs* m : {&alpha, &charlie}) {
    EXPECT_NE(m->dir.Read("Tazvik.Log").find("a bundle whose roster changes the key of 77:1/3"), std::string::npos)
        << m->address;
    EXPECT_EQ(m->dir.Read("Tazvik-league.txt"), dropped) << m->address;
  }
}

// Alpha's clock once ran a year ahead, and then its league-state was lost:
// the hub refuses its packets by the right clock once, sends back Alpha's
// own packet of then, and Alpha goes on above it without waiting.
TEST_F(LeagueE2e, AMemberThatLostItsStateGoesOnAboveWhatItSent) {
  const uint64_t ahead = static_cast<uint64_t>(std::time(nullptr)) + 365 * 86400;
  LeagueScores then;
  then.season = 1;
  then.sender = LeagueAddress{77, 1, 2, 0};
  then.sequence = ahead;
  then.created = static_cast<int64_t>(ahead);
  std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", then, KeyOf(alpha));
  fs::create_directories(alpha.Path("league-state"));
  alpha.dir.Write("league-state/own.tzl", std::string(bytes.begin(), bytes.end()));
  const std::string clockAhead = " (ahead of this clock: it came from a clock that ran ahead)";
  Round();
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("sequence " + std::to_string(ahead + 1) + clockAhead), std::string::npos) << out;

  // Lost with the state: the packet Alpha made after the last bundle.
  Take(alpha);
  fs::remove_all(alpha.Path("league-state"));
  Round();
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"A.tzl"});
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("not above the last one kept (" + std::to_string(ahead + 1) + ")"),
            std::string::npos);
  ASSERT_EQ(League(alpha, "status", out), 0);
  EXPECT_NE(out.find("this BBS's packet: sequence " + std::to_string(ahead + 2) + clockAhead), std::string::npos)
      << out;

  Round();
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"A.tzl"});
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("sequence " + std::to_string(ahead + 2) + clockAhead), std::string::npos) << out;
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), hub.dir.Read("Tazvik-league.txt")) << b->address;

  // Its own last packet lost alone: the hub's bundle says where it stands.
  fs::remove(alpha.Path("league-state/own.tzl"));
  ASSERT_EQ(League(alpha, "status", out), 0);
  EXPECT_NE(out.find("the hub holds sequence " + std::to_string(ahead + 2) + " from "), std::string::npos) << out;
  EXPECT_NE(out.find(", ahead of this BBS's: the next packet goes on above it"), std::string::npos) << out;
}

// A last packet of 2^64-1 (as an older tazvik-league could leave) counts
// as none: the next packet goes by the clock and is taken, and the one
// after it too. At the ceiling, no packet follows, and the pass and status
// say why.
TEST_F(LeagueE2e, ASequenceNeverLocksItsSenderOut) {
  struct Case {
    Bbs* bbs;
    uint64_t last;
    int code;
    const char* runSays;
    const char* statusSays;
  } cases[] = {
      {&alpha, UINT64_MAX - 1, 0, "standings", "this BBS's packet: sequence 18446744073709551614 (above the highest a packet may carry: no BBS takes it"},
      {&bravo, kLeagueSequenceMax, 1, "sequence 4611686018427387904 is the highest a packet may carry; nothing sent",
       "no packet can follow: sequence 4611686018427387904 is the highest a packet may carry"},
  };
  for (const Case& c : cases) {
    LeagueScores last;
    last.season = 1;
    ASSERT_TRUE(LeagueAddressParse(c.bbs->address, last.sender));
    last.sequence = c.last;
    std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", last, KeyOf(*c.bbs));
    fs::create_directories(c.bbs->Path("league-state"));
    c.bbs->dir.Write("league-state/own.tzl", std::string(bytes.begin(), bytes.end()));
    std::string out;
    ASSERT_EQ(League(*c.bbs, "status", out), 0) << out;
    EXPECT_NE(out.find(c.statusSays), std::string::npos) << c.bbs->address << ": " << out;
    EXPECT_EQ(League(*c.bbs, "run", out), c.code) << c.bbs->address << ": " << out;
    EXPECT_NE(out.find(c.runSays), std::string::npos) << c.bbs->address << ": " << out;
  }
  // The packet the run above sent by the clock, then one of a new score.
  for (int round = 0; round < 2; round++) {
    if (round == 1) {
      WriteGameTable(alpha.dir, {{990, "Ann"}, {100, "Abe"}});
      Run(alpha);
    }
    const std::vector<std::string> all = Take(alpha), sent = OfKind(all, kLeagueKindScores);
    EXPECT_EQ(sent.size(), 1u) << round;
    for (const std::string& p : sent) Deliver(hub, "a.tzl", p);
    for (const std::string& p : OfKind(all, kLeagueKindRecords)) Deliver(hub, "a-games.tzl", p);
    Run(hub);
    EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{}) << round;
  }
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("77:1/2           Alpha BBS                      last heard "), std::string::npos) << out;
  EXPECT_EQ(out.find("sequence 1844674407"), std::string::npos) << out;
}

// The hub's clock ran a year ahead when it sent a bundle, and then its
// league-state was lost: the members refuse its bundles by the right
// clock, until its sysop gives it back its last bundle from a member.
TEST_F(LeagueE2e, AHubThatLostItsStateTakesItsLastBundleBack) {
  Round();
  const uint64_t ahead = static_cast<uint64_t>(std::time(nullptr)) + 365 * 86400;
  LeagueBundle then;
  std::string why;
  ASSERT_TRUE(LeagueBundleDecode(reinterpret_cast<const uint8_t*>(lastBundle.data()), lastBundle.size(), then, why))
      << why;
  then.sequence = ahead;
  then.created = static_cast<int64_t>(ahead);
  std::vector<uint8_t> bytes = LeagueBundleEncode("SNAKE", then, KeyOf(hub));
  for (Bbs* m : {&alpha, &bravo, &charlie}) {
    Deliver(*m, "then.tzl", std::string(bytes.begin(), bytes.end()));
    Run(*m);
  }
  fs::remove_all(hub.Path("league-state"));
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("tazvik-league resume FILE"), std::string::npos) << out;
  WriteGameTable(alpha.dir, {{990, "Ann"}});
  Round();
  EXPECT_NE(alpha.dir.Read("Tazvik.Log").find("not above the last one kept (" + std::to_string(ahead) +
                                               "); a hub whose league-state was lost takes it back with "
                                               "tazvik-league resume"),
            std::string::npos)
      << alpha.dir.Read("Tazvik.Log");
  EXPECT_EQ(alpha.dir.Read("Tazvik-league.txt").find("990"), std::string::npos);

  struct Case {
    const Bbs* bbs;
    std::string file;
    int code;
    std::string says;
  } cases[] = {
      {&alpha, alpha.Path("league-state/bundle.tzl"), 1, "a member needs no resume"},
      {&hub, alpha.Path("league.key"), 1, "not a packet of league SNAKE"},
      {&hub, alpha.Path("nothing.tzl"), 1, "cannot be read"},
      {&hub, alpha.Path("league-state/bundle.tzl"), 0, "bundle sequence " + std::to_string(ahead) + " taken back"},
      {&hub, bravo.Path("league-state/bundle.tzl"), 0, "is not older: nothing taken"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(League(*c.bbs, "resume " + Quote(c.file), out), c.code) << c.file << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.file << ": " << out;
  }
  Round();
  const std::string after = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(after.find(" 1.        990  Ann"), std::string::npos) << after;
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), after) << b->address;
}

// A name the sysop typed into the table by hand with control bytes in it:
// sent with blanks for them (every BBS would refuse the packet otherwise),
// and the log names the place. No game's record is that entry's, so the
// league leaves it out, and status counts it. status prints code page
// 437 as UTF-8.
TEST_F(LeagueE2e, HandTypedControlBytesGoOutPrintable) {
  alpha.dir.Write("Tazvik.HiS", Table({{900, "Ann\x1b[2J\x1b[1;1H PWNED"}, {100, "Abe \xdb\t"}}));
  Round();
  EXPECT_FALSE(hub.dir.Exists("quarantine"));
  const std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_EQ(standings.find("Ann"), std::string::npos) << standings;
  EXPECT_EQ(standings.find("Abe"), std::string::npos) << standings;
  EXPECT_NE(standings.find(" 1.        900  Cy"), std::string::npos) << standings;
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), standings) << b->address;
  const std::string log = alpha.dir.Read("Tazvik.Log");
  for (const char* line : {"Tazvik.HiS place 1: control bytes in the name, sent as blanks\r\n",
                           "Tazvik.HiS place 2: control bytes in the name, sent as blanks\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  std::string out;
  ASSERT_EQ(League(charlie, "status", out), 0) << out;
  EXPECT_NE(out.find("77:1/2           Alpha BBS                      last heard "), std::string::npos) << out;
  EXPECT_NE(out.find("entries: 0 taken, 2 without a record"), std::string::npos) << out;
  for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 || c == '\n') << int(c) << "\n" << out;
}

// A configuration fault: one line naming the file, the line and what is
// wrong, exit code 1, nothing written. A second keygen never overwrites.
TEST_F(LeagueE2e, FaultsWriteNothing) {
  std::string out;
  const std::string key = alpha.dir.Read("league.key");
  EXPECT_EQ(League(alpha, "keygen", out), 1);
  EXPECT_NE(out.find("league.key: exists; a secret key is never overwritten"), std::string::npos) << out;
  EXPECT_EQ(alpha.dir.Read("league.key"), key);

  alpha.dir.Write("league.ini", "[league]\nid = SNAKE\ncolour = red\n");
  const std::vector<std::string> files = Files(alpha.dir.path);
  EXPECT_EQ(League(alpha, "run", out), 1);
  EXPECT_EQ(out, "league.ini:3: unknown field \"colour\" in [league]\n");
  EXPECT_EQ(Files(alpha.dir.path), files);
  std::string config = Config(alpha, hub, {}, false);
  config.replace(config.find("league.key"), 10, "other.key");
  alpha.dir.Write("league.ini", config);
  EXPECT_EQ(League(alpha, "run", out), 1);
  EXPECT_EQ(out, "league.ini:6: key: other.key: missing (make it with: tazvik-league keygen)\n");
  EXPECT_EQ(Files(alpha.dir.path), files);
  EXPECT_EQ(League(alpha, "frobnicate", out), 2);
}

// A FIFO by a packet's name (a prank, or a mailer's mistake) in the
// shared inbound: the pass must not wait on it holding the league's lock.
TEST_F(LeagueE2e, AFifoInTheInboundIsLeftAloneAndThePassGoesOn) {
  Round();
  WriteGameTable(alpha.dir, {{950, "Ann"}});
  Run(alpha);
  const std::vector<std::string> sent = Take(alpha);
  Deliver(hub, "a.tzl", OfKind(sent, kLeagueKindScores).at(0));
  Deliver(hub, "a-games.tzl", OfKind(sent, kLeagueKindRecords).at(0));
  for (const char* name : {"X.tzl", "SNAKE-77-1-2-0-1.tzl", "b.tzl.1"})
    ASSERT_EQ(mkfifo(hub.Path("in/" + std::string(name)).c_str(), 0600), 0) << name;
  std::string out;
  // Bounded: a pass that waits on the FIFO is killed and fails the test.
  EXPECT_EQ(RunShell("cd " + Quote(hub.dir.path) + " && timeout 60 " + Quote(TAZVIK_LEAGUE_BINARY) + " run", out), 0)
      << out;
  EXPECT_NE(out.find("2 taken, 0 quarantined"), std::string::npos) << out;
  EXPECT_NE(hub.dir.Read("Tazvik-league.txt").find("950"), std::string::npos);
  for (const char* name : {"X.tzl", "SNAKE-77-1-2-0-1.tzl", "b.tzl.1"}) {
    struct stat st;
    ASSERT_EQ(lstat(hub.Path("in/" + std::string(name)).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
  EXPECT_FALSE(fs::exists(hub.Path("quarantine")));
}

// What a lost write would lose or send twice reaches the disk before the
// pass goes on: each packet, state file and flow line, and the directory
// naming it, synced (watched with strace, which sees every system call).
TEST_F(LeagueE2e, PacketsStateAndFlowLinesAreSyncedWithTheirDirectories) {
  const char strace[] = "/usr/bin/strace";
  ASSERT_EQ(access(strace, X_OK), 0) << "needs strace (apt-get install strace)";
  auto Traced = [&](const Bbs& b) {
    std::string out;
    // LeakSanitizer cannot run under ptrace: the sanitized build would end in its fatal error.
    std::string trace = "ASAN_OPTIONS=detect_leaks=0 " + std::string(strace) +
                        " -f -y -qq -e trace=fsync,fdatasync,syncfs,rename -o calls.txt ";
    EXPECT_EQ(RunShell("cd " + Quote(b.dir.path) + " && " + trace + Quote(TAZVIK_LEAGUE_BINARY) + " run", out), 0) << out;
    std::string calls = b.dir.Read("calls.txt");
    fs::remove(b.Path("calls.txt"));
    return calls;
  };
  const std::regex sync(R"(f(data)?sync\(\d+<([^>]+)>\)\s+= 0)");
  const std::regex rename(R"lit(rename\("([^"]+)", "([^"]+)"\)\s+= 0)lit");
  // The synced paths, below the door directory; every rename into the
  // spool or the state checked to come after a sync of what it renames.
  // The hub's records, many at once, are synced together: the file
  // system's sync after the last of them, before the bundle that names
  // them is kept.
  auto Synced = [&](const Bbs& b, const std::string& calls) {
    std::vector<std::string> synced;
    std::istringstream lines(calls);
    bool recordsUnsynced = false;
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (line.find("syncfs(") != std::string::npos && line.find("= 0") != std::string::npos) recordsUnsynced = false;
      if (line.find("league-state/bundle.tzl\"") != std::string::npos) {
        EXPECT_FALSE(recordsUnsynced) << "the bundle kept before the records it names are synced: " << line;
      }
      if (std::regex_search(line, m, sync)) {
        std::string path = m[2];
        std::string root = fs::canonical(b.dir.path).string();
        synced.push_back(path.rfind(root, 0) == 0 ? "." + path.substr(root.size()) : path);
      }
      if (std::regex_search(line, m, rename)) {
        std::string from = m[1], to = m[2];
        // Made again from the state.
        if (to.find("Tazvik-league.") != std::string::npos || to.find("league-games/") != std::string::npos) continue;
        if (to.find("league-state/records/") != std::string::npos) {
          recordsUnsynced = true;
          continue;
        }
        const std::string name = from.substr(from.rfind('/') + 1);
        bool seen = false;
        for (const std::string& s : synced) seen = seen || s.substr(s.rfind('/') + 1) == name;
        EXPECT_TRUE(seen) << "renamed without a sync first: " << line;
      }
    }
    return synced;
  };
  struct Want {
    const Bbs* bbs;
    const char* path;
    const char* why;
  };
  WriteGameTable(alpha.dir, {{950, "Ann"}});
  std::vector<std::string> member = Synced(alpha, Traced(alpha));
  for (const std::string& p : Take(alpha)) Deliver(hub, "a.tzl", p);
  std::vector<std::string> onHub = Synced(hub, Traced(hub));
  const Want wants[] = {
      {&alpha, "./spool", "the packet's name"},
      {&alpha, "./outb/00010001.flo", "its flow line"},
      {&alpha, "./outb", "the flow file's name"},
      {&alpha, "./league-state", "its sequence's file"},
      {&hub, "./spool/to-77-1-2-0", "the bundle's name for a member"},
      {&hub, "./outb/00010002.hlo", "its flow line"},
      {&hub, "./league-state", "the bundle kept"},
      {&hub, "./in", "the taken packet gone"},
  };
  for (const Want& w : wants) {
    const std::vector<std::string>& synced = w.bbs == &hub ? onHub : member;
    EXPECT_TRUE(std::count(synced.begin(), synced.end(), w.path) > 0)
        << w.bbs->address << " " << w.path << ": " << w.why << " not synced";
  }
}

// A member that refuses a bundle sends its table again on that pass,
// though it did not change: a hub gone back to an old copy of its state
// holds old packets of every member, and its bundles are taken again only
// once it has their latest.
TEST_F(LeagueE2e, AMemberThatRefusesABundleSendsItsTableAgain) {
  Round();
  const std::string older = lastBundle;
  WriteGameTable(alpha.dir, {{990, "Ann"}, {100, "Abe"}});
  Round();
  Run(alpha);
  ASSERT_EQ(Take(alpha).size(), 0u) << "nothing new";
  Deliver(alpha, "older.tzl", older);
  Run(alpha);
  EXPECT_EQ(Files(alpha.Path("quarantine")), std::vector<std::string>{"older.tzl"});
  EXPECT_EQ(Take(alpha).size(), 1u) << "sent again";
}

// A member sends its table when it changed, and again when the hub's
// bundle shows that its last packet never counted there; otherwise not.
// Its games' records go with it until a bundle shows the hub holds them:
// again when one was lost, never one the hub has.
TEST_F(LeagueE2e, AMemberSendsOnlyWhatTheHubHasNotHad) {
  Run(alpha);
  ASSERT_EQ(Take(alpha).size(), 2u) << "the first packet and its records";
  Run(alpha);
  EXPECT_EQ(Take(alpha).size(), 0u) << "nothing new";
  // That packet was lost: the hub's bundle comes without it.
  Run(hub);
  std::vector<std::string> bundles = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(bundles.size(), 1u);
  Deliver(alpha, "b1.tzl", bundles[0]);
  Run(alpha);
  std::vector<std::string> again = Take(alpha);
  ASSERT_EQ(OfKind(again, kLeagueKindScores).size(), 1u) << "sent again";
  ASSERT_EQ(OfKind(again, kLeagueKindRecords).size(), 1u) << "with its records";
  // The records are lost this time: the hub holds the table, waiting.
  Deliver(hub, "a.tzl", OfKind(again, kLeagueKindScores)[0]);
  Run(hub);
  bundles = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(bundles.size(), 1u);
  Deliver(alpha, "b2.tzl", bundles[0]);
  Run(alpha);
  EXPECT_EQ(alpha.dir.Read("Tazvik-league.txt").find("900  Ann"), std::string::npos) << "not without its record";
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("entries: 0 taken, 2 waiting for its record"), std::string::npos) << out;
  const std::vector<std::string> records = Take(alpha);
  ASSERT_EQ(records.size(), 1u) << "the records alone, again";
  ASSERT_EQ(OfKind(records, kLeagueKindRecords).size(), 1u);
  Deliver(hub, "a-games.tzl", records[0]);
  Run(hub);
  bundles = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(bundles.size(), 1u);
  Deliver(alpha, "b3.tzl", bundles[0]);
  Run(alpha);
  EXPECT_EQ(Take(alpha).size(), 0u) << "the bundle holds it all";
  EXPECT_NE(alpha.dir.Read("Tazvik-league.txt").find("900  Ann"), std::string::npos);
  // A new score: the table, and the record of that one game only.
  WriteGameTable(alpha.dir, {{900, "Ann"}, {150, "Abe"}});
  Run(alpha);
  const std::vector<std::string> next = Take(alpha);
  ASSERT_EQ(OfKind(next, kLeagueKindScores).size(), 1u) << "a new score";
  ASSERT_EQ(OfKind(next, kLeagueKindRecords).size(), 1u);
  LeagueRecords sent;
  std::string why;
  const std::string bytes = OfKind(next, kLeagueKindRecords)[0];
  ASSERT_TRUE(LeagueRecordsDecode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sent, why)) << why;
  ASSERT_EQ(sent.records.size(), 1u) << "Ann's record is the hub's already";
  EXPECT_EQ(GameEntry(sent.records[0]).score, 150);
}

// Bravo's door plays another Tazvik.2 than the league's (the hub's): its
// own hall of fame goes on, but its game on it is refused by the hub as a
// record for other levels, and Bravo's log, status and tazvik-check name
// the file that differs.
TEST_F(LeagueE2e, AMemberOnOtherLevelsKeepsItsHallOfFameButNotTheLeague) {
  Round();
  bravo.dir.Write("Tazvik.2", bravo.dir.Read("Tazvik.2") + "##\r\n");
  // A game played on Bravo's levels: its record names Bravo's Tazvik.2.
  GameRecord game;
  std::string why;
  const std::vector<uint8_t> made = GameRecordBytes("Bo", 990);
  ASSERT_TRUE(RecordRead(made.data(), made.size(), game, why)) << why;
  ASSERT_TRUE(DigestFile(bravo.Path("Tazvik.2").c_str(), game.levels[1].digest));
  std::vector<uint8_t> record;
  RecordWrite(game, record);
  bravo.dir.Write(RecordFileName(record), std::string(record.begin(), record.end()));
  bravo.dir.Write("Tazvik.HiS", "990\r\nBo\r\n\r\n" + bravo.dir.Read("Tazvik.HiS"));
  Round();
  const std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_EQ(standings.find("990"), std::string::npos) << standings;
  EXPECT_NE(standings.find("800  Bea"), std::string::npos) << "the rest of Bravo's packet counts\n" << standings;
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("refused: 77:1/3 (Bravo BBS) place 1, Bo 990: a record for other levels "
                                            "(level 2: Tazvik.2 differs from the level played)"),
            std::string::npos)
      << hub.dir.Read("Tazvik.Log");
  const std::string differs = "Tazvik.2 differs from the league's";
  EXPECT_NE(bravo.dir.Read("Tazvik.Log").find("this door's levels are not the league's: " + differs), std::string::npos)
      << bravo.dir.Read("Tazvik.Log");
  std::string out;
  ASSERT_EQ(League(bravo, "status", out), 0);
  EXPECT_NE(out.find("levels: not the league's: " + differs), std::string::npos) << out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("1 refused (1 a record for other levels)"), std::string::npos) << out;
  RunShell(Quote(TAZVIK_CHECK_BINARY) + " " + Quote(bravo.dir.path), out);
  EXPECT_NE(out.find("note: " + differs + " (league-games/): the league takes no game played here"), std::string::npos)
      << out;
  // Once a pass, not on every pass.
  Round();
  const std::string log = bravo.dir.Read("Tazvik.Log");
  EXPECT_EQ(log.find(differs), log.rfind(differs)) << log;
}

// A member still on version 1 (its packet signed by its key): quarantined
// with a line naming the version, and the hub's status names the member.
TEST_F(LeagueE2e, AVersionOnePacketIsQuarantinedAndItsSenderNamed) {
  Round();
  LeagueScores old;
  old.season = 1;
  ASSERT_TRUE(LeagueAddressParse(charlie.address, old.sender));
  old.sequence = 7;
  std::vector<uint8_t> v1 = LeagueScoresEncode("SNAKE", old, KeyOf(charlie));
  v1[kPacketVersionAt] = 1;
  const LeagueKeyPair key = KeyOf(charlie);
  LeagueSign(key, v1.data(), PacketSignatureAt(v1.size()), v1.data() + PacketSignatureAt(v1.size()));
  Deliver(hub, "old.tzl", std::string(v1.begin(), v1.end()));
  Run(hub);
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"old.tzl"});
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("quarantine: old.tzl: format version 1, this program reads version 2 "
                                            "(77:1/4 runs an earlier tazvik-league: that BBS must upgrade)"),
            std::string::npos);
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("Charlie BBS"), std::string::npos);
  EXPECT_NE(out.find("still sends format version 1 (last "), std::string::npos) << out;
  // Its next packet of version 2, and it is no longer named.
  WriteGameTable(charlie.dir, {{950, "Cy"}});
  Round();
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_EQ(out.find("still sends format version"), std::string::npos) << out;
}

// The public key once more, from the key file keygen made: what keygen
// printed, from league.ini's key or a file named; a fault is one line.
TEST_F(LeagueE2e, PubkeyPrintsWhatKeygenPrinted) {
  struct PubkeyCase {
    std::string args;
    int code;
    std::string out;
  };
  const PubkeyCase cases[] = {
      {"pubkey", 0, alpha.publicKey + "\n"},
      {"pubkey --config " + Quote(alpha.Path("league.ini")), 0, alpha.publicKey + "\n"},
      {"pubkey " + Quote(bravo.Path("league.key")), 0, bravo.publicKey + "\n"},
      {"pubkey other.key", 1, "tazvik-league: other.key: missing (make it with: tazvik-league keygen)\n"},
      {"pubkey a.key b.key", 2, ""},
  };
  for (const PubkeyCase& c : cases) {
    std::string out;
    EXPECT_EQ(League(alpha, c.args, out), c.code) << c.args << "\n" << out;
    if (c.code != 2) {
      EXPECT_EQ(out, c.out) << c.args;
    }
  }
  std::string help;
  ASSERT_EQ(League(alpha, "--help 2>/dev/null", help), 0);
  EXPECT_NE(help.find("tazvik-league pubkey [--config PATH] [KEYFILE]\n"), std::string::npos) << help;
}

// The door in a real game: with league.ini and the standings beside it,
// the league's screen follows the hall of fame and a key goes on; without
// a league the game ends after the hall of fame as before.
TEST(LeagueDoor, ShowsTheStandingsAfterTheHallOfFame) {
  for (bool league : {false, true}) {
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
    LeagueStandings standings;
    standings.league = Text20("SNAKE");
    standings.season = 1;
    standings.entry[0] = LeagueStandingsEntry{950, Text30("Bo"), Text30("Bravo BBS"), {}};
    dir.Write("Tazvik-league.dat", LeagueTableData(standings));
    if (league) dir.Write("league.ini", "[league]\nid = SNAKE\n");
    DoorProcess door(dir.path, {"%H"});
    door.Send(kCrashKeys);
    ASSERT_TRUE(ToNamePrompt(door));
    door.Send("Ann\r");
    ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
    door.Drain(200);
    size_t fame = door.received.size();
    door.Send(" ");
    if (league) {
      ASSERT_NE(door.WaitFor(Esc("[4;7H") + "950" + Esc("[4;12H") + "Bo" + Esc("[4;44H") + "Bravo BBS", 5000, fame),
                std::string::npos);
      ASSERT_NE(door.WaitFor("League SNAKE, season 1", 5000, fame), std::string::npos);
      EXPECT_NE(door.received.find("L E A G U E", fame), std::string::npos);
      EXPECT_TRUE(door.WaitUntilWaiting(5000)) << "ended before a key was pressed on the league's screen";
      continue;
    }
    EXPECT_EQ(door.Wait(5000), 0);
    EXPECT_EQ(door.received.find("League SNAKE", fame), std::string::npos);
  }
}

// With the league: the key on the standings ends the game normally.
TEST(LeagueDoor, AKeyOnTheStandingsGoesOn) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
  LeagueStandings standings;
  standings.league = Text20("SNAKE");
  standings.season = 2;
  dir.Write("Tazvik-league.dat", LeagueTableData(standings));
  dir.Write("league.ini", "[league]\n");
  DoorProcess door(dir.path, {"%H"});
  door.Send(kCrashKeys);
  ASSERT_TRUE(ToNamePrompt(door));
  door.Send("Ann\r");
  ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
  door.Drain(200);
  door.Send(" ");
  ASSERT_NE(door.WaitFor("League SNAKE, season 2", 5000), std::string::npos);
  door.Drain(200);
  door.Send(" ");
  EXPECT_EQ(door.Wait(5000), 0);
}

// Standings holding every hostile name reach the caller in each kind of
// line as printable text at its place: between the first place and the
// title nothing but the door's own positions and colours acts on the
// terminal.
TEST(LeagueDoor, HostileNamesReachNoCallerAsCodes) {
  const std::vector<LeagueHostileName> names = LeagueHostileNames();
  LeagueStandings standings;
  standings.league = Text20("SNAKE");
  standings.season = 1;
  for (size_t i = 0; i < names.size(); i++) {
    const Text30 name(reinterpret_cast<const uint8_t*>(names[i].bytes.data()), static_cast<int>(names[i].bytes.size()));
    standings.entry[i] = LeagueStandingsEntry{static_cast<int32_t>(900 - i), name, name, {}};
  }
  const std::regex doorCodes("\x1b\\[[0-9;]*[Hm]");
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"%H"}, {"%H", "--telnet"}, {"%H", "--utf8"}}) {
    SCOPED_TRACE(args.back());
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
    dir.Write("Tazvik-league.dat", LeagueTableData(standings));
    dir.Write("league.ini", "[league]\nid = SNAKE\n");
    DoorProcess door(dir.path, args);
    door.Send(kCrashKeys);
    ASSERT_TRUE(ToNamePrompt(door));
    door.Send("Ann\r");
    ASSERT_NE(door.WaitFor("FAME", 5000), std::string::npos);
    door.Drain(200);
    const size_t fame = door.received.size();
    door.Send(" ");
    const size_t title = door.WaitFor("League SNAKE, season 1", 5000, fame);
    ASSERT_NE(title, std::string::npos);
    const size_t first = door.received.find(Esc("[4;7H"), fame);
    ASSERT_LT(first, title);
    const std::string drawn = door.received.substr(first, title - first);
    for (size_t i = 0; i < names.size(); i++) {
      const std::string row = std::to_string(4 + i);
      EXPECT_NE(drawn.find(Esc("[" + row + ";12H") + names[i].shown), std::string::npos) << names[i].label << drawn;
      EXPECT_NE(drawn.find(Esc("[" + row + ";44H") + names[i].shown), std::string::npos) << names[i].label;
    }
    const std::string rest = std::regex_replace(drawn, doorCodes, "");
    for (unsigned char c : rest) EXPECT_FALSE(c < 0x20 || c == 0x7F) << int(c) << " in " << rest;
    door.Send(" ");
    EXPECT_EQ(door.Wait(5000), 0);
  }
}

}  // namespace
