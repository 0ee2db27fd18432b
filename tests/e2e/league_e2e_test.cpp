// The league with the real tazvik-league, as four BBSes run it: a hub and
// three members in four door directories, keys made by keygen, packets
// carried by copying files from one BBS's spool into another's inbound, in
// varied order, some twice, one lost and made good by the next. Every BBS
// ends with the same standings, byte for byte; forged packets are
// quarantined, logged and change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "league/table.h"
#include "tests/support/e2e.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"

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

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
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
    hub.dir.Write("Tazvik.HiS", Table({{700, "Hank"}}));
    alpha.dir.Write("Tazvik.HiS", Table({{900, "Ann"}, {100, "Abe"}}));
    bravo.dir.Write("Tazvik.HiS", Table({{800, "Bea"}}));
    charlie.dir.Write("Tazvik.HiS", Table({{900, "Cy"}}));
  }

  void Run(Bbs& b) {
    std::string out;
    ASSERT_EQ(League(b, "run", out), 0) << b.address << ": " << out;
  }

  // Every member's packet to the hub, the hub's bundles to every member.
  void Round() {
    for (Bbs* m : {&alpha, &bravo, &charlie}) {
      Run(*m);
      for (const std::string& p : Take(*m)) Deliver(hub, std::string(m->name).substr(0, 1) + ".tzl", p);
    }
    Run(hub);
    std::vector<std::string> bundles = TakeBundles(hub, {&alpha, &bravo, &charlie});
    if (!bundles.empty()) lastBundle = bundles.back();
    for (Bbs* m : {&alpha, &bravo, &charlie}) {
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
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  Deliver(hub, "c.tzl", c[0]);
  Deliver(hub, "a.tzl", a[0]);
  Deliver(hub, "a.tzl.1", a[0]);
  Run(hub);
  EXPECT_EQ(Files(hub.Path("in")), std::vector<std::string>{});
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"a.tzl.1"});
  std::vector<std::string> firstBundle = TakeBundles(hub, {&alpha, &bravo, &charlie});
  ASSERT_EQ(firstBundle.size(), 1u);

  // Bravo's table changes; its next packet makes good the lost one.
  bravo.dir.Write("Tazvik.HiS", Table({{950, "Bo"}, {800, "Bea"}}));
  Run(bravo);
  for (const std::string& p : Take(bravo)) Deliver(hub, "b.tzl", p);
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
  Run(alpha);
  const std::vector<std::string> old = Take(alpha);
  ASSERT_EQ(old.size(), 1u);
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
  Run(alpha);
  std::string changed = Take(alpha)[0];
  changed[changed.size() - 65] ^= 1;  // the last letter of the last name
  std::string future = old[0];
  future[8] = 9;  // format version 9
  std::string otherLeague = old[0];
  otherLeague[10] = 'Q';
  Deliver(hub, "changed.tzl", changed);
  Deliver(hub, "mallory.tzl", Take(mallory)[0]);
  Deliver(hub, "pretender.tzl", Take(pretender)[0]);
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
                           "quarantine: future.tzl: format version 9, this program reads version 1"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // Each a line of the door's form: "YYYY-MM-DD HH:MM:SS ...", CR LF.
  for (const std::string& l : SplitLines(log)) {
    EXPECT_EQ(l.size() > 20 && l[4] == '-' && l[13] == ':' && l[19] == ' ' && l.back() == '\r', true) << l;
  }

  // The hub's roster altered on the way to a member.
  std::string altered = lastBundle;
  altered[58] ^= 0x20;  // a letter of the first BBS name
  Deliver(alpha, "altered.tzl", altered);
  Run(alpha);
  EXPECT_EQ(Files(alpha.Path("quarantine")), std::vector<std::string>{"altered.tzl"});
  EXPECT_NE(alpha.dir.Read("Tazvik.Log").find("quarantine: altered.tzl: a bundle not signed with the hub's key"),
            std::string::npos);
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), before) << b->address;
}

// A name the sysop typed into the table by hand with control bytes in it:
// sent with blanks for them (every BBS would refuse it otherwise), and the
// log names the place. status prints code page 437 as UTF-8.
TEST_F(LeagueE2e, HandTypedControlBytesGoOutPrintable) {
  alpha.dir.Write("Tazvik.HiS", Table({{900, "Ann\x1b[2J\x1b[1;1H PWNED"}, {100, "Abe \xdb\t"}}));
  Round();
  EXPECT_FALSE(hub.dir.Exists("quarantine"));
  const std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find(" 1.        900  Ann [2J [1;1H PWNED"), std::string::npos) << standings;
  EXPECT_NE(standings.find("100  Abe \xdb "), std::string::npos) << standings;
  for (Bbs* b : all) EXPECT_EQ(b->dir.Read("Tazvik-league.txt"), standings) << b->address;
  const std::string log = alpha.dir.Read("Tazvik.Log");
  for (const char* line : {"Tazvik.HiS place 1: control bytes in the name, sent as blanks\r\n",
                           "Tazvik.HiS place 2: control bytes in the name, sent as blanks\r\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  std::string out;
  ASSERT_EQ(League(charlie, "status", out), 0) << out;
  EXPECT_NE(out.find("100  Abe \u2588 "), std::string::npos) << out;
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

// The door in a real game: with league.ini and the standings beside it,
// the league's screen follows the hall of fame and a key goes on; without
// a league the game ends after the hall of fame as before.
TEST(LeagueDoor, ShowsTheStandingsAfterTheHallOfFame) {
  for (bool league : {false, true}) {
    TempDir dir;
    MakeGameDir(dir, {"crash"});
    dir.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
    std::string standings = "SNAKE\r\n1\r\n950\r\nBo\r\nBravo BBS\r\n";
    for (int i = 1; i < 15; i++) standings += "0\r\n\r\n\r\n";
    dir.Write("Tazvik-league.dat", standings);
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
      door.Drain(200);
      EXPECT_EQ(door.Wait(300), -1) << "ended before a key was pressed on the league's screen";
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
  std::string standings = "SNAKE\r\n2\r\n";
  for (int i = 0; i < 15; i++) standings += "0\r\n\r\n\r\n";
  dir.Write("Tazvik-league.dat", standings);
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
    standings.entry[i] = LeagueStandingsEntry{static_cast<int32_t>(900 - i), name, name};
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
