// The league as docs/league.md sets it up on Debian, with real users: the
// mailer's (like ftn) runs binkd as Debian's service does, the BBS's (like
// bbs, in the mailer's group) runs tazvik-league from its timed event with
// umask 002 and cron's PATH. A hub and a member, each with its own binkd
// on loopback and its own tree; the folders made with the guide's own
// `install -d` lines. The member's event never runs the mailer: its pass
// leaves a poll, and its binkd calls the hub. Both users are made here and
// removed afterwards; without root the test is skipped.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "league/outbound.h"
#include "tests/support/binkd.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

const char kCronPath[] = "/usr/bin:/bin";

bool Await(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

std::vector<std::string> Packets(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : BinkdFiles(dir))
    if (name.rfind("SNAKE-", 0) == 0) names.push_back(name);
  return names;
}


// One BBS: the mailer's tree (as /var/spool/ftn), the door directory.
struct Site {
  std::string address, name;
  std::string root{};  // this BBS's part of the test's directory
  BinkdSite mail{};
  pid_t binkd = -1;
  std::string publicKey{};
  std::string Ftn() const { return root + "/ftn"; }
  std::string Spool() const { return Ftn() + "/tazvik"; }
  std::string Door() const { return root + "/door"; }
  std::string Ini() const { return Door() + "/league.ini"; }
};

class LeagueUsers : public testing::Test {
 protected:
  TempDir dir;
  std::string ftn, bbs;  // the two users, named for this run
  bool madeFtn = false, madeBbs = false;
  Site hub{"77:1/1", "League Hub"}, member{"77:1/2", "Member BBS"};

  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes the mailer's and the BBS's users";
    if (BinkdBinary().empty()) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh)";
    std::string suffix = std::to_string(getpid());
    ftn = "tzftn" + suffix;
    bbs = "tzbbs" + suffix;
    Root("useradd --system --user-group --no-create-home --shell /usr/sbin/nologin " + ftn);
    madeFtn = !HasFatalFailure();
    Root("useradd --system --user-group --no-create-home --shell /usr/sbin/nologin " + bbs);
    madeBbs = !HasFatalFailure();
    ASSERT_TRUE(madeFtn && madeBbs);
    // The guide's step: the BBS's user joins the mailer's group.
    Root("adduser --quiet " + bbs + " " + ftn);
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
    for (Site* s : {&hub, &member}) Prepare(*s);
    hub.mail.links = {{member.address, member.mail.port, "Secret-1"}};
    member.mail.links = {{hub.address, hub.mail.port, "Secret-1"}};
    for (Site* s : {&hub, &member}) {
      ASSERT_TRUE(BinkdWriteConfig(s->mail));
      // binkd's configuration holds the passwords: the mailer's alone.
      Root("chown " + ftn + ": " + Quote(s->mail.Config()) + " && chmod 0600 " + Quote(s->mail.Config()));
    }
    // Keys made as the BBS's user, as the guide says.
    for (Site* s : {&hub, &member}) {
      std::string out = AsBbs("cd " + Quote(s->Door()) + " && " + Quote(TAZVIK_LEAGUE_BINARY) + " keygen");
      s->publicKey = out.substr(0, out.find('\n'));
      ASSERT_EQ(s->publicKey.size(), 64u) << out;
    }
    WriteConfigs();
    for (Site* s : {&hub, &member}) {
      s->binkd = BinkdDaemon(s->mail);
      ASSERT_GT(s->binkd, 0) << s->address << "\n" << ReadFile(s->mail.Log());
    }
  }

  void TearDown() override {
    for (Site* s : {&hub, &member}) BinkdStop(s->binkd);
    if (HasFailure())
      for (Site* s : {&hub, &member})
        std::cerr << s->address << " " << s->mail.Log() << ":\n" << ReadFile(s->mail.Log());
    std::string out;
    if (madeBbs) RunShell("userdel " + bbs, out);
    if (madeFtn) RunShell("userdel " + ftn, out);
  }

  void Root(const std::string& command) {
    std::string out;
    ASSERT_EQ(RunShell(command, out), 0) << command << "\n" << out;
  }

  // A command as the BBS's timed event runs it: that user, cron's PATH
  // and nothing else of ours in the environment, umask 002.
  std::string AsBbs(const std::string& command, int want = 0) {
    std::string out;
    std::string line = "runuser -u " + bbs + " -- /usr/bin/env -i PATH=" + kCronPath + " HOME=/ LOGNAME=" + bbs +
                       " /bin/sh -c " + Quote("umask 002 && " + command);
    EXPECT_EQ(RunShell(line, out), want) << line << "\n" << out;
    return out;
  }

  void Prepare(Site& s) {
    s.root = dir.path + "/" + s.name.substr(0, s.name.find(' '));
    fs::create_directories(s.root);
    s.mail = BinkdSiteAt(s.Ftn(), s.address);
    passwd* f = getpwnam(ftn.c_str());
    ASSERT_NE(f, nullptr);
    s.mail.uid = f->pw_uid;
    s.mail.gid = f->pw_gid;
    const std::string F = ftn, B = bbs;
    // The mailer's own folders, as its package makes them.
    Root("install -d -o " + F + " -g " + F + " -m 0755 " + Quote(s.Ftn()) + " " + Quote(s.mail.Temp()) + " " +
         Quote(s.Ftn() + "/log"));
    // The guide's folders, line for line.
    Root("install -d -o " + F + " -g " + F + " -m 2775 " + Quote(s.mail.Outbound()) + " " + Quote(s.mail.Inbound()));
    Root("install -d -o " + F + " -g " + F + " -m 2770 " + Quote(s.mail.Insecure()));
    Root("install -d -o " + B + " -g " + F + " -m 2770 " + Quote(s.Spool()));
    Root("install -d -o " + B + " -g " + B + " -m 0755 " + Quote(s.Door()));
  }

  void WriteConfigs() {
    for (Site* s : {&hub, &member}) {
      std::string c = "[league]\nid = SNAKE\naddress = " + s->address + "\nbbs = " + s->name + "\nhub = " +
                      hub.address + "\nkey = league.key\noutbound = " + s->mail.Outbound() +
                      "\ninbound = " + s->mail.Inbound() + "\nspool = " + s->Spool() + "\n";
      if (s == &hub) {
        c += "season = 1\n\n[" + member.address + "]\nkey = " + member.publicKey + "\nbbs = " + member.name + "\n";
      } else {
        c += "hub_key = " + hub.publicKey + "\n";
      }
      WriteAsBbs(s->Ini(), c);
    }
  }

  void WriteAsBbs(const std::string& path, const std::string& content) {
    std::string name = path.substr(path.rfind('/') + 1), folder = path.substr(0, path.rfind('/'));
    TempDir scratch;
    scratch.Write(name, content);
    Root("install -o " + bbs + " -g " + bbs + " -m 0644 " + Quote(scratch.path + "/" + name) + " " + Quote(path));
  }

  // A door's table of games, its records and levels, as the BBS's files.
  void GamesAsBbs(const Site& s, const std::vector<std::pair<int32_t, std::string>>& entries) {
    TempDir scratch;
    WriteGameTable(scratch, entries);
    for (const std::string& name : Files(scratch.path)) WriteAsBbs(s.Door() + "/" + name, ReadFile(scratch.path + "/" + name));
  }

  // The timed event, as the guide writes it.
  void Event(const Site& s) { AsBbs(Quote(TAZVIK_LEAGUE_BINARY) + " run --config " + Quote(s.Ini())); }

  std::string Standings(const Site& s) { return ReadFile(s.Door() + "/Tazvik-league.txt"); }
};

}  // namespace

TEST_F(LeagueUsers, TheGuidesRecipeCarriesTheScoresBothWays) {
  GamesAsBbs(hub, {{700, "Hank"}});
  GamesAsBbs(member, {{900, "Ann"}, {100, "Abe"}});
  const LeagueOutboundConfig memberOut{member.mail.Outbound(), 77};

  // The member's event queues its table and a poll; its binkd calls.
  Event(member);
  ASSERT_TRUE(Await([&] { return Packets(hub.mail.Inbound()).size() == 2; }, 20000))
      << "the table and its records never reached the hub";
  EXPECT_TRUE(Await([&] { return BinkdFiles(member.Spool()).empty(); }, 5000)) << "the mailer removes what it sent";

  // The hub's event merges it and holds the bundle for the member.
  Event(hub);
  EXPECT_TRUE(Packets(hub.mail.Inbound()).empty()) << "merged packets leave the inbound";
  const std::string standings = Standings(hub);
  ASSERT_NE(standings.find("900  Ann"), std::string::npos) << standings;
  EXPECT_EQ(Standings(member), "") << "nothing from the hub yet";

  // The member's next event has nothing new: no packet, only the poll,
  // on which its binkd fetches the bundle; the event after that shows it.
  Event(member);
  EXPECT_TRUE(BinkdFiles(member.Spool()).empty());
  ASSERT_TRUE(Await([&] { return Packets(member.mail.Inbound()).size() == 1; }, 20000)) << "no bundle came";
  EXPECT_TRUE(Await(
      [&] {
        return !fs::exists(LeagueOutboundFlowPath(memberOut, {77, 1, 1, 0}, kLeagueOutboundCrash));
      },
      5000));
  Event(member);
  EXPECT_EQ(Standings(member), standings);
  EXPECT_NE(standings.find("700  Hank"), std::string::npos) << standings;
  EXPECT_TRUE(Packets(member.mail.Inbound()).empty());
  EXPECT_TRUE(BinkdFiles(hub.Spool() + "/to-77-1-2-0").empty()) << "the hub's mailer removes the bundle it sent";
  for (const Site* s : {&hub, &member}) {
    EXPECT_TRUE(fs::is_empty(s->mail.Insecure())) << s->address;
    EXPECT_FALSE(fs::exists(s->Door() + "/quarantine")) << s->address;
    EXPECT_EQ(ReadFile(s->mail.Log()).find("Permission denied"), std::string::npos) << s->address;
  }
}

// keygen run as root leaves a key the BBS's user cannot read: the event
// says so (not "missing", which would send the sysop to keygen, which
// never overwrites), and the guide's chown puts it right.
TEST_F(LeagueUsers, AKeyMadeByRootIsReportedUnreadableUntilGivenOver) {
  const std::string key = member.Door() + "/league.key";
  ASSERT_TRUE(fs::remove(key));
  std::string out;
  ASSERT_EQ(RunShell("cd " + Quote(member.Door()) + " && " + Quote(TAZVIK_LEAGUE_BINARY) + " keygen", out), 0) << out;
  const std::string publicKey = out.substr(0, out.find('\n'));
  out = AsBbs(Quote(TAZVIK_LEAGUE_BINARY) + " run --config " + Quote(member.Ini()), 1);
  EXPECT_NE(out.find("league.key: cannot be read: Permission denied"), std::string::npos) << out;
  out = AsBbs(Quote(TAZVIK_LEAGUE_BINARY) + " keygen " + Quote(key), 1);
  EXPECT_NE(out.find("exists; a secret key is never overwritten"), std::string::npos) << out;
  Root("chown " + bbs + ": " + Quote(key));
  EXPECT_EQ(AsBbs("cd " + Quote(member.Door()) + " && " + Quote(TAZVIK_LEAGUE_BINARY) + " pubkey"),
            publicKey + "\n");
}
