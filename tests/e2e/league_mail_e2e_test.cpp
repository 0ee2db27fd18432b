// The league over the real mailer, as three BBSes run it: a hub and two
// members, each with its own binkd on loopback, its own door directory
// and a real game played on each member. The sysop's cycle is the one
// their timed events run: member `run`, member `binkd -p`, hub `run`,
// member `binkd -p -P <hub>`, member `run`. binkd's exit code says
// nothing: every case looks at what arrived and what the BBSes show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <thread>

#include "league/outbound.h"
#include "tests/support/binkd.h"
#include "tests/support/e2e.h"
#include "tests/support/games.h"

namespace fs = std::filesystem;

namespace {

struct Bbs {
  Bbs(const char* address, const char* name) : address(address), name(name) {}
  const char* address;
  const char* name;
  TempDir door;  // the door directory: game, league.ini, standings
  TempDir mail;  // the mailer's configuration, outbound, inbounds, spool
  BinkdSite site;
  pid_t server = -1;
  std::string publicKey;
  std::string Door(const std::string& file) const { return door.path + "/" + file; }
  std::string Spool() const { return mail.path + "/spool"; }
  std::string Standings() const { return ReadFile(Door("Tazvik-league.txt")); }
};

int League(const Bbs& bbs, const std::string& args, std::string& out) {
  return RunShell("cd " + Quote(bbs.door.path) + " && " + Quote(TAZVIK_LEAGUE_BINARY) + " " + args, out);
}

// Files under dir, its subdirectories' as "sub/name"; none when missing.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

class LeagueMail : public testing::Test {
 protected:
  Bbs hub{"77:1/1", "League Hub"}, alpha{"77:1/2", "Alpha BBS"}, bravo{"77:1/3", "Bravo BBS"};
  std::vector<Bbs*> all{&hub, &alpha, &bravo};
  std::vector<Bbs*> members{&alpha, &bravo};

  void SetUp() override {
    if (BinkdBinary().empty()) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh)";
    for (Bbs* b : all) b->site = BinkdSiteAt(b->mail.path, b->address);
    for (Bbs* m : members) {
      std::string password = std::string("Pw-") + m->address[5];
      hub.site.links.push_back({m->address, m->site.port, password});
      m->site.links = {{hub.address, hub.site.port, password}};
    }
    for (Bbs* b : all) {
      ASSERT_TRUE(BinkdWriteConfig(b->site));
      std::string out;
      ASSERT_EQ(League(*b, "keygen", out), 0) << out;
      b->publicKey = out.substr(0, out.find('\n'));
    }
    WriteConfigs(1);
    for (Bbs* b : all) {
      MakeGameDir(b->door, {"one_food", "crash"});
      b->door.CopyFixture(std::string(TAZVIK_CONTENT) + "/Tazvik.Lea", "Tazvik.Lea");
      for (const char* player : {"asciinema-player.js", "asciinema-player.css"}) {
        b->door.CopyFixture(std::string(TAZVIK_SOURCE_DIR) + "/vendor/asciinema-player/" + player, player);
      }
      b->server = BinkdServe(b->site);
      ASSERT_GT(b->server, 0) << b->address;
    }
  }

  void TearDown() override {
    for (Bbs* b : all) BinkdStop(b->server);
    if (HasFailure())
      for (Bbs* b : all) std::cerr << b->address << " " << b->site.Log() << ":\n" << ReadFile(b->site.Log());
  }

  void WriteConfigs(int season) {
    for (Bbs* b : all) {
      std::string c = "[league]\nid = SNAKE\naddress = " + std::string(b->address) + "\nbbs = " + b->name +
                      "\nhub = " + hub.address + "\nkey = league.key\noutbound = " + b->site.Outbound() +
                      "\ninbound = " + b->site.Inbound() + "\nspool = " + b->Spool() + "\n";
      if (b != &hub) {
        c += "hub_key = " + hub.publicKey + "\n";
      } else {
        c += "season = " + std::to_string(season) + "\n";
        for (Bbs* m : members)
          c += "\n[" + std::string(m->address) + "]\nkey = " + m->publicKey + "\nbbs = " + m->name + "\n";
      }
      b->door.Write("league.ini", c);
    }
  }

  // A whole game, as a caller plays it through the BBS: level 1 cleared,
  // then a crash on level 2, a step later for each wait (the same moves
  // on two BBSes would be one game, which counts only once).
  void Play(const Bbs& b, const std::string& player, int waits = 0) {
    DoorProcess door(b.door.path, {"%H"});
    std::string keys = kClearThenCrashKeys;
    keys.insert(keys.size() - 1, std::string(static_cast<size_t>(waits), '.'));
    door.Send(keys);
    ASSERT_TRUE(ToNamePrompt(door));
    ASSERT_TRUE(NameToTheEnd(door, player + "\r"));
  }

  // The tables such games leave, for the cases about the mail alone.
  void Tables() {
    WriteGameTable(alpha.door, {{30, "Ann"}, {10, "Abe"}});
    WriteGameTable(bravo.door, {{20, "Bea"}});
  }

  std::string Run(const Bbs& b) {
    std::string out;
    EXPECT_EQ(League(b, "run", out), 0) << b.address << ": " << out;
    return out;
  }

  void Poll(const Bbs& b, bool pickUp) { ASSERT_TRUE(BinkdPoll(b.site, pickUp ? hub.address : "")); }

  void Cycle() {
    for (Bbs* m : members) Run(*m);
    for (Bbs* m : members) Poll(*m, false);
    Run(hub);
    for (Bbs* m : members) Poll(*m, true);
    for (Bbs* m : members) Run(*m);
  }

  // The standings of every BBS, which must be the same.
  std::string Same() {
    std::string s = hub.Standings();
    for (Bbs* m : members) EXPECT_EQ(m->Standings(), s) << m->address;
    return s;
  }

  LeagueOutboundConfig Outbound(const Bbs& b) {
    LeagueOutboundConfig c;
    c.dir = b.site.Outbound();
    c.defaultZone = 77;
    return c;
  }
};

// The scores packet among a member's spool files (the records go beside it).
std::string ScoresIn(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.find("-records") == std::string::npos) return n;
  return "";
}

// A place of the standings (" 1." to "15."), not the champion's line.
bool Shows(const std::string& standings, const std::string& player, const std::string& bbs) {
  for (const std::string& line : SplitLines(standings)) {
    const bool place = line.size() > 3 && line[2] == '.' && isdigit(static_cast<unsigned char>(line[1]));
    if (place && line.find(" " + player + " ") != std::string::npos && line.find(bbs) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

// Real games played through the door on two members; Alpha's sysop then
// types a score of his own into its table. After one cycle every BBS
// shows the same standings, byte for byte, of the games each re-played,
// and the hand-typed entry in none of them; a caller on Bravo watches
// Alpha's game as it was played there.
TEST_F(LeagueMail, TheSysopsCycleGivesEveryBbsTheSameStandings) {
  Run(hub);  // the season begins: only games played since count
  Play(alpha, "Ann");
  Play(bravo, "Bea", 1);
  const std::string table = ReadFile(alpha.Door("Tazvik.HiS"));
  alpha.door.Write("Tazvik.HiS", "999999\r\nCheat\r\n\r\n" + table);
  Cycle();
  std::string s = Same();
  EXPECT_TRUE(Shows(s, "Ann", "Alpha BBS")) << s;
  EXPECT_TRUE(Shows(s, "Bea", "Bravo BBS")) << s;
  for (Bbs* b : all) {
    for (const char* f : {"Tazvik-league.txt", "Tazvik-league.ans", "Tazvik-league.html", "Tazvik-league.dat"}) {
      const std::string bytes = ReadFile(b->Door(f));
      EXPECT_EQ(bytes, ReadFile(hub.Door(f))) << b->address << " " << f;
      EXPECT_EQ(bytes.find("Cheat"), std::string::npos) << b->address << " " << f;
    }
  }
  EXPECT_NE(ReadFile(alpha.Door("Tazvik-league.html")).find("AsciinemaPlayer.create"), std::string::npos)
      << "the page plays the first place's game";
  std::string out;
  ASSERT_EQ(League(hub, "status", out), 0);
  EXPECT_NE(out.find("entries: 1 taken, 1 without a record"), std::string::npos) << out;
  EXPECT_TRUE(Same() == s);
  EXPECT_EQ(Tree(hub.Spool()), std::vector<std::string>{}) << "both bundles picked up";
  for (Bbs* b : all) {
    EXPECT_EQ(Tree(b->site.Inbound()), std::vector<std::string>{}) << b->address << ": everything merged";
    EXPECT_EQ(Tree(b->Door("quarantine")), std::vector<std::string>{}) << b->address;
  }
  // The members' last run had nothing new: no packet, but a poll for the
  // hub, so that a running mailer calls it and takes the next bundle.
  for (Bbs* m : members) {
    EXPECT_EQ(Tree(m->Spool()), std::vector<std::string>{}) << m->address;
    EXPECT_EQ(LeagueOutboundListed(LeagueOutboundFlowPath(Outbound(*m), {77, 1, 1, 0}, kLeagueOutboundNormal)),
              std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(LeagueOutboundFlowPath(Outbound(*m), {77, 1, 1, 0}, kLeagueOutboundCrash))) << m->address;
  }

  // On Bravo, the viewer: its own hall of fame first, L the league's,
  // down to Alpha's place, and Ann's game plays as Alpha's caller played
  // it, to its game-over box.
  int alphaPlace = 0, place = 0;
  for (const std::string& line : SplitLines(s)) {
    if (line.size() > 3 && line[2] == '.') place++;
    if (line.find(" Ann ") != std::string::npos) alphaPlace = place;
  }
  ASSERT_GT(alphaPlace, 0);
  DoorProcess viewer(bravo.door.path, {"%H", "WATCH"});
  ASSERT_NE(viewer.WaitFor("8 2 choose a game, L the league's", 5000), std::string::npos);
  viewer.Send("L");
  const size_t list = viewer.WaitFor("8 2 choose a game, H the hall of fame's", 5000);
  ASSERT_NE(list, std::string::npos);
  viewer.Send(std::string(static_cast<size_t>(alphaPlace - 1), '2') + " ");
  const size_t over = viewer.WaitFor("GAMEOVER", 20000, list);
  ASSERT_NE(over, std::string::npos) << "Alpha's game never played to its end on Bravo";
  ASSERT_NE(viewer.WaitFor("Press any key...", 5000, over), std::string::npos);
  viewer.Send(" \x1b");
  EXPECT_EQ(viewer.Wait(5000), 0);
}

TEST_F(LeagueMail, AMailerDownOrAWrongPasswordLosesNothing) {
  Tables();
  BinkdStop(hub.server);
  hub.server = -1;
  Run(alpha);
  Poll(alpha, false);  // nobody answers
  // The hub's mailer back, but with another password for Bravo.
  BinkdSite wrong = hub.site;
  wrong.links[1].password = "Other";
  ASSERT_TRUE(BinkdWriteConfig(wrong));
  hub.server = BinkdServe(wrong);
  ASSERT_GT(hub.server, 0);
  Run(bravo);
  Poll(bravo, false);
  EXPECT_EQ(Tree(hub.site.Inbound()), std::vector<std::string>{});
  EXPECT_EQ(Tree(hub.site.Insecure()), std::vector<std::string>{});
  EXPECT_EQ(Tree(alpha.Spool()).size(), 2u) << "the table and its games' records";
  EXPECT_EQ(Tree(bravo.Spool()).size(), 2u);
  // Put right: the next cycle delivers everything queued meanwhile. The
  // hub's side of the refused session ends first: stopped midway, it
  // would leave its .bsy for Bravo behind, for the age rule to clear.
  std::string bravoBusy = LeagueOutboundBusyPath(Outbound(hub), {77, 1, 3, 0});
  for (int waited = 0; waited < 10000 && fs::exists(bravoBusy); waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  BinkdStop(hub.server);
  ASSERT_TRUE(BinkdWriteConfig(hub.site));
  hub.server = BinkdServe(hub.site);
  ASSERT_GT(hub.server, 0);
  Cycle();
  std::string s = Same();
  EXPECT_TRUE(Shows(s, "Ann", "Alpha BBS")) << s;
  EXPECT_TRUE(Shows(s, "Bea", "Bravo BBS")) << s;
}

TEST_F(LeagueMail, CopiesOldPacketsAndStrangersChangeNothing) {
  Tables();
  // Alpha's first packet, kept aside as the mailer could deliver it again.
  Run(alpha);
  std::string oldName = ScoresIn(Tree(alpha.Spool()));
  std::string oldBytes = ReadFile(alpha.Spool() + "/" + oldName);
  WriteGameTable(alpha.door, {{30, "Ann"}, {10, "Abe"}, {5, "Al"}});
  Cycle();
  std::string before = Same();
  ASSERT_TRUE(Shows(before, "Ann", "Alpha BBS")) << before;
  ASSERT_TRUE(Shows(before, "Al", "Alpha BBS")) << before;

  // The old packet once more through the mailer, after newer ones.
  alpha.mail.Write("spool/" + oldName, oldBytes);
  std::string message;
  ASSERT_EQ(LeagueOutboundAttach(Outbound(alpha), {77, 1, 1, 0}, kLeagueOutboundNormal, {alpha.Spool() + "/" + oldName},
                                 message),
            kLeagueOutboundQueued);
  Poll(alpha, false);
  EXPECT_EQ(Tree(hub.site.Inbound()), std::vector<std::string>{oldName});
  // The newest packet, merged already, again as a mailer names a second copy.
  std::string newName = "SNAKE-77-1-2-0-newest.tzl";
  hub.mail.Write("in/" + newName + ".1", ReadFile(alpha.Door("league-state/own.tzl")));
  // A node the hub has no password for: its file lands apart.
  BinkdSite stranger = BinkdSiteAt(alpha.mail.path + "/stranger", "77:1/9");
  stranger.links = {{hub.address, hub.site.port, "-"}};
  ASSERT_TRUE(BinkdWriteConfig(stranger));
  fs::create_directories(stranger.root + "/spool");
  alpha.mail.Write("stranger/spool/" + oldName, oldBytes);
  LeagueOutboundConfig strangers{stranger.Outbound(), 77};
  ASSERT_EQ(LeagueOutboundAttach(strangers, {77, 1, 1, 0}, kLeagueOutboundNormal, {stranger.root + "/spool/" + oldName},
                                 message),
            kLeagueOutboundQueued);
  ASSERT_TRUE(BinkdPoll(stranger));
  EXPECT_EQ(Tree(hub.site.Insecure()), std::vector<std::string>{oldName});

  Run(hub);
  EXPECT_EQ(hub.Standings(), before);
  EXPECT_EQ(Tree(hub.site.Inbound()), std::vector<std::string>{});
  EXPECT_EQ(Tree(hub.site.Insecure()), std::vector<std::string>{oldName}) << "never read, never deleted";
  // The newest packet counts once; its copy and the old one are refused.
  std::vector<std::string> refused{oldName, newName + ".1"};
  std::sort(refused.begin(), refused.end());
  EXPECT_EQ(Tree(hub.Door("quarantine")), refused);
  for (Bbs* m : members) Poll(*m, true);
  for (Bbs* m : members) Run(*m);
  EXPECT_EQ(Same(), before);
}

TEST_F(LeagueMail, RunsAtOnceAndARunWhileTheMailerHoldsTheLockLoseNothing) {
  Tables();
  // Two passes at once on one BBS, then one while binkd holds the hub's .bsy.
  std::string out;
  std::string run = Quote(TAZVIK_LEAGUE_BINARY) + " run >/dev/null";
  ASSERT_EQ(RunShell("cd " + Quote(alpha.door.path) + " && (" + run + " & " + run + " & wait)", out), 0) << out;
  EXPECT_EQ(Tree(alpha.Spool()).size(), 2u) << "the later of the two had nothing new to send";
  WriteGameTable(alpha.door, {{30, "Ann"}, {10, "Abe"}, {5, "Al"}});
  std::string busy = LeagueOutboundBusyPath(Outbound(alpha), {77, 1, 1, 0});
  alpha.mail.Write("outb/00010001.bsy", "1\n");
  std::thread session([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    fs::remove(busy);
  });
  Run(alpha);
  session.join();
  std::vector<std::string> spool = Tree(alpha.Spool());
  ASSERT_EQ(spool.size(), 4u) << "two tables, each with its records";
  std::vector<std::string> listed =
      LeagueOutboundListed(LeagueOutboundFlowPath(Outbound(alpha), {77, 1, 1, 0}, kLeagueOutboundNormal));
  std::sort(listed.begin(), listed.end());
  for (std::string& name : spool) name = alpha.Spool() + "/" + name;
  EXPECT_EQ(listed, spool) << "each packet queued once";
  Poll(alpha, false);
  EXPECT_EQ(Tree(hub.site.Inbound()).size(), 4u);
  // Two passes at once on the hub: each packet is merged by one of them.
  ASSERT_EQ(RunShell("cd " + Quote(hub.door.path) + " && (" + run + " & " + run + " & wait)", out), 0) << out;
  EXPECT_EQ(Tree(hub.site.Inbound()), std::vector<std::string>{});
  EXPECT_EQ(Tree(hub.Door("quarantine")), std::vector<std::string>{});
  Cycle();
  std::string s = Same();
  EXPECT_TRUE(Shows(s, "Ann", "Alpha BBS")) << s;
  EXPECT_TRUE(Shows(s, "Bea", "Bravo BBS")) << s;
}

TEST_F(LeagueMail, AForgedPacketInTheHubsInboundIsQuarantinedAndNeverRelayed) {
  Tables();
  Cycle();
  std::string before = Same();
  // Bravo's next packet, queued, with its best score raised in transit.
  WriteGameTable(bravo.door, {{20, "Bea"}, {15, "Bo"}});
  Run(bravo);
  std::string name = ScoresIn(Tree(bravo.Spool()));
  std::string bytes = ReadFile(bravo.Spool() + "/" + name);
  std::string forged = bytes;
  size_t at = forged.find("Bea");
  ASSERT_NE(at, std::string::npos);
  forged[at] = 'Z';
  hub.mail.Write("in/" + name, forged);
  Run(hub);
  EXPECT_EQ(Tree(hub.Door("quarantine")), std::vector<std::string>{name});
  EXPECT_NE(ReadFile(hub.Door("Tazvik.Log")).find(name), std::string::npos);
  EXPECT_EQ(hub.Standings(), before);
  for (const std::string& file : Tree(hub.Spool()))
    EXPECT_EQ(ReadFile(hub.Spool() + "/" + file).find("Zea"), std::string::npos) << file;
  for (Bbs* m : members) Poll(*m, true);
  for (Bbs* m : members) Run(*m);
  EXPECT_EQ(Same(), before);
  for (Bbs* m : members) EXPECT_EQ(Tree(m->Door("quarantine")), std::vector<std::string>{}) << m->address;
}

TEST_F(LeagueMail, AMemberThatNeverCallsHasOneBundleWaiting) {
  Tables();
  Cycle();
  // Ten hub passes, each with a new score on the hub's own table; Alpha
  // never calls, Bravo does.
  for (int pass = 1; pass <= 10; pass++) {
    WriteGameTable(hub.door, {{100 * pass, "Hal"}});
    Run(hub);
    if (pass == 5) Poll(bravo, true);
  }
  std::string spool = hub.Spool() + "/to-77-1-2-0";
  std::vector<std::string> waiting = Tree(spool);
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(LeagueOutboundListed(LeagueOutboundFlowPath(Outbound(hub), {77, 1, 2, 0}, kLeagueOutboundHold)),
            std::vector<std::string>{spool + "/" + waiting[0]});
  std::vector<std::string> bravos = Tree(hub.Spool() + "/to-77-1-3-0");
  ASSERT_EQ(bravos, waiting);
  EXPECT_TRUE(fs::equivalent(spool + "/" + waiting[0], hub.Spool() + "/to-77-1-3-0/" + waiting[0]))
      << "one bundle, a name for each member";
  Poll(alpha, true);
  EXPECT_EQ(Tree(alpha.site.Inbound()), waiting);
  Run(alpha);
  EXPECT_TRUE(Shows(alpha.Standings(), "Hal", "League Hub")) << alpha.Standings();
  EXPECT_NE(alpha.Standings().find("1000"), std::string::npos) << alpha.Standings();
}

TEST_F(LeagueMail, ANewSeasonClearsTheStandingsAndTakesOnlyItsPackets) {
  Tables();
  Cycle();
  ASSERT_TRUE(Shows(Same(), "Ann", "Alpha BBS"));
  // The members' next packets of the old season are still queued when the
  // hub starts the new one.
  WriteGameTable(alpha.door, {{30, "Ann"}, {10, "Abe"}, {5, "Al"}});
  WriteGameTable(bravo.door, {{20, "Bea"}, {15, "Bo"}});
  for (Bbs* m : members) Run(*m);
  WriteConfigs(2);
  Run(hub);
  for (Bbs* m : members) Poll(*m, true);
  for (Bbs* m : members) Run(*m);
  // Season 1's final standings are kept on every BBS alike, its first
  // place the champion every screen names.
  const std::string final = ReadFile(hub.Door("Tazvik-league-S1.txt"));
  EXPECT_TRUE(Shows(final, "Ann", "Alpha BBS")) << final;
  EXPECT_NE(final.find("season 1"), std::string::npos) << final;
  for (Bbs* b : all) {
    EXPECT_NE(b->Standings().find("season 2"), std::string::npos) << b->address << "\n" << b->Standings();
    EXPECT_FALSE(Shows(b->Standings(), "Ann", "Alpha BBS")) << b->address << "\n" << b->Standings();
    EXPECT_NE(b->Standings().find("Champion of season 1: Ann of Alpha BBS, 30\r\n"), std::string::npos)
        << b->address << "\n" << b->Standings();
    for (const char* f : {"Tazvik-league-S1.txt", "Tazvik-league-S1.ans", "Tazvik-league-S1.html"}) {
      EXPECT_EQ(ReadFile(b->Door(f)), ReadFile(hub.Door(f))) << b->address << " " << f;
    }
  }
  Run(hub);  // the old season's packets refused, and the records with them
  EXPECT_EQ(Tree(hub.Door("quarantine")).size(), 4u);
  Cycle();
  std::string s = Same();
  EXPECT_NE(s.find("season 2"), std::string::npos) << s;
  EXPECT_TRUE(Shows(s, "Ann", "Alpha BBS")) << s;
  EXPECT_TRUE(Shows(s, "Bea", "Bravo BBS")) << s;
}

TEST_F(LeagueMail, ABundleCutMidwayIsCompletedByTheNextCall) {
  Tables();
  for (Bbs* m : members) Run(*m);
  for (Bbs* m : members) Poll(*m, false);
  Run(hub);
  // The hub's mailer sends slowly, so the member's can be cut off midway.
  BinkdStop(hub.server);
  hub.site.sendRate = 128;
  ASSERT_TRUE(BinkdWriteConfig(hub.site));
  hub.server = BinkdServe(hub.site);
  ASSERT_GT(hub.server, 0);
  pid_t call = BinkdPollStart(alpha.site, hub.address);
  uintmax_t partial = 0;
  for (int waited = 0; waited < 10000 && partial == 0; waited += 10) {
    for (const std::string& f : Tree(alpha.site.Temp())) partial = fs::file_size(alpha.site.Temp() + "/" + f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  BinkdKill(call);
  ASSERT_GT(partial, 0u) << "nothing of the bundle arrived";
  // The call was cut off an hour ago: the member's pass and its mailer take
  // over the locks it left (rather than the test waiting out an age).
  EXPECT_GE(BinkdAgeBusyFiles(alpha.site, 3600), 1);
  EXPECT_EQ(Tree(alpha.site.Inbound()), std::vector<std::string>{});
  Run(alpha);
  EXPECT_EQ(alpha.Standings(), "") << "no standings from half a bundle";
  // Full speed again: the member's next call takes the rest.
  BinkdStop(hub.server);
  hub.site.sendRate = 0;
  ASSERT_TRUE(BinkdWriteConfig(hub.site));
  hub.server = BinkdServe(hub.site);
  ASSERT_GT(hub.server, 0);
  for (Bbs* m : members) Poll(*m, true);
  for (Bbs* m : members) Run(*m);
  std::string s = Same();
  EXPECT_TRUE(Shows(s, "Ann", "Alpha BBS")) << s;
  EXPECT_TRUE(Shows(s, "Bea", "Bravo BBS")) << s;
}
