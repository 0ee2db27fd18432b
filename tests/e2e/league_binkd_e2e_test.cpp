// The league's files carried by the real mailer: binkd servers and polls
// on loopback, files queued through the outbound and picked out of the
// inbound as `tazvik-league run` does. binkd's exit code says nothing:
// every case looks at what arrived where.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include "league/inbound.h"
#include "league/outbound.h"
#include "tests/support/binkd.h"
#include "tests/support/harness.h"

// Both ends of the hub and member link are configured with this one string; the wrong-password
// case works by changing the hub's end alone.
static const char* kPassword = "Secret-1";

// A hub 77:1/1 and a member 77:1/2 that know each other, each with its
// mailer's directories and a spool of its own.
struct Pair : testing::Test {
  TempDir root;
  BinkdSite hub, member;
  pid_t hubServer = -1, memberServer = -1;
  void SetUp() override {
    if (BinkdBinary().empty()) GTEST_SKIP() << "binkd is not installed (scripts/deps.sh)";
    hub = BinkdSiteAt(root.path + "/hub", "77:1/1");
    member = BinkdSiteAt(root.path + "/member", "77:1/2");
    hub.links = {{"77:1/2", member.port, kPassword}};
    member.links = {{"77:1/1", hub.port, kPassword}};
    ASSERT_TRUE(BinkdWriteConfig(hub));
    ASSERT_TRUE(BinkdWriteConfig(member));
    std::filesystem::create_directories(Spool(hub));
    std::filesystem::create_directories(Spool(member));
  }
  void TearDown() override {
    BinkdStop(hubServer);
    BinkdStop(memberServer);
    if (HasFailure())
      for (const BinkdSite* site : {&hub, &member}) std::cerr << site->Log() << ":\n" << ReadFile(site->Log());
  }
  static std::string Spool(const BinkdSite& site) { return site.root + "/spool"; }
  static LeagueOutboundConfig Outbound(const BinkdSite& site) {
    LeagueOutboundConfig c;
    c.dir = site.Outbound();
    c.defaultZone = site.zone;
    c.waitMs = 2000;
    return c;
  }
  // A file written into the site's spool and queued for `to`.
  void Queue(const BinkdSite& site, const std::string& to, const std::string& name, const std::string& bytes,
             LeagueOutboundFlavour flavour = kLeagueOutboundNormal) {
    std::string path = Spool(site) + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    LeagueAddress node;
    ASSERT_TRUE(LeagueAddressParse(to, node));
    std::string message;
    ASSERT_EQ(LeagueOutboundAttach(Outbound(site), node, flavour, {path}, message), kLeagueOutboundQueued) << message;
  }
  static std::vector<std::string> Packets(const std::string& dir) {
    std::vector<std::string> names;
    for (const LeagueInboundPacket& p : LeagueInboundList(dir, "SNAKE-"))
      names.push_back(p.path.substr(dir.size() + 1));
    return names;
  }
};

TEST_F(Pair, AQueuedPacketReachesTheHubsSecureInboundAndLeavesTheSpool) {
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "packet one");
  ASSERT_TRUE(BinkdPoll(member));
  EXPECT_EQ(Packets(hub.Inbound()), (std::vector<std::string>{"SNAKE-2-1.tzl"}));
  EXPECT_EQ(ReadFile(hub.Inbound() + "/SNAKE-2-1.tzl"), "packet one");
  // An empty non-secure inbound shows that the password was accepted; the stranger's packet
  // further down lands there instead.
  EXPECT_TRUE(BinkdFiles(hub.Insecure()).empty());
  EXPECT_TRUE(BinkdFiles(Spool(member)).empty()) << "sent with ^: the mailer deletes it";
}

TEST_F(Pair, TheSameNameTwiceArrivesAsANumberedCopy) {
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "first");
  ASSERT_TRUE(BinkdPoll(member));
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "second");
  ASSERT_TRUE(BinkdPoll(member));
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "the third");
  ASSERT_TRUE(BinkdPoll(member));
  EXPECT_EQ(BinkdFiles(hub.Inbound()),
            (std::vector<std::string>{"SNAKE-2-1.tzl", "SNAKE-2-1.tzl.1", "SNAKE-2-1.tzl.2"}));
  // The league's listing must also recognise the names with .1 and .2 added, or repeated packets
  // would stay unread.
  EXPECT_EQ(Packets(hub.Inbound()), BinkdFiles(hub.Inbound()));
  EXPECT_EQ(ReadFile(hub.Inbound() + "/SNAKE-2-1.tzl.1"), "second");
}

TEST_F(Pair, HoldMailWaitsUntilTheMemberCallsIn) {
  memberServer = BinkdServe(member);
  hubServer = BinkdServe(hub);
  ASSERT_GT(memberServer, 0);
  ASSERT_GT(hubServer, 0);
  Queue(hub, "77:1/2", "SNAKE-b-1.tzl", "bundle", kLeagueOutboundHold);
  ASSERT_TRUE(BinkdPoll(hub));
  EXPECT_TRUE(BinkdFiles(member.Inbound()).empty()) << "hold mail is never sent on the hub's own call";
  ASSERT_TRUE(BinkdPoll(member, "77:1/1"));
  EXPECT_EQ(Packets(member.Inbound()), (std::vector<std::string>{"SNAKE-b-1.tzl"}));
  EXPECT_TRUE(BinkdFiles(Spool(hub)).empty());
}

TEST_F(Pair, MailerDownOrWrongPasswordKeepsTheQueueForTheNextCall) {
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "kept");
  ASSERT_TRUE(BinkdPoll(member));  // nobody listens
  // The hub knows the member by another password.
  BinkdSite wrong = hub;
  wrong.links[0].password = "Other-2";
  ASSERT_TRUE(BinkdWriteConfig(wrong));
  hubServer = BinkdServe(wrong);
  ASSERT_GT(hubServer, 0);
  ASSERT_TRUE(BinkdPoll(member));
  EXPECT_TRUE(BinkdFiles(hub.Inbound()).empty());
  EXPECT_TRUE(BinkdFiles(hub.Insecure()).empty());
  EXPECT_EQ(BinkdFiles(Spool(member)), (std::vector<std::string>{"SNAKE-2-1.tzl"}));
  EXPECT_EQ(LeagueOutboundListed(LeagueOutboundFlowPath(Outbound(member), {77, 1, 1, 0}, kLeagueOutboundNormal)),
            (std::vector<std::string>{Spool(member) + "/SNAKE-2-1.tzl"}));
  BinkdStop(hubServer);
  ASSERT_TRUE(BinkdWriteConfig(hub));
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  ASSERT_TRUE(BinkdPoll(member));
  EXPECT_EQ(Packets(hub.Inbound()), (std::vector<std::string>{"SNAKE-2-1.tzl"}));
  EXPECT_EQ(ReadFile(hub.Inbound() + "/SNAKE-2-1.tzl"), "kept");
}

TEST_F(Pair, AStrangerWithoutPasswordLandsInTheNonSecureInboundOnly) {
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  BinkdSite stranger = BinkdSiteAt(root.path + "/stranger", "77:1/9");
  // The stranger knows the hub, but the hub's links hold no entry for 77:1/9.
  stranger.links = {{"77:1/1", hub.port, "-"}};
  ASSERT_TRUE(BinkdWriteConfig(stranger));
  std::filesystem::create_directories(Spool(stranger));
  Queue(stranger, "77:1/1", "SNAKE-9-1.tzl", "forged");
  ASSERT_TRUE(BinkdPoll(stranger));
  EXPECT_EQ(BinkdFiles(hub.Insecure()), (std::vector<std::string>{"SNAKE-9-1.tzl"}));
  EXPECT_TRUE(Packets(hub.Inbound()).empty());
}

TEST_F(Pair, ATransferCutMidwayIsCompletedByTheNextCall) {
  member.sendRate = 64 * 1024;
  ASSERT_TRUE(BinkdWriteConfig(member));
  // A killed binkd leaves its .bsy for the member behind and refuses the
  // member while it is there; only its client side (a poll, or the
  // daemon's outbound scan) clears it once older than kill-old-bsy.
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  std::string big;
  for (int i = 0; big.size() < 512 * 1024; i++) big += "score line " + std::to_string(i) + "\n";
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", big);
  pid_t poll = BinkdPollStart(member);
  ASSERT_GT(poll, 0);
  // The receiving mailer is killed once part of the packet is in.
  int64_t partial = 0;
  for (int waited = 0; waited < 10000 && partial < 64 * 1024; waited += 10) {
    for (const auto& e : std::filesystem::directory_iterator(hub.Temp()))
      if (e.is_regular_file()) partial = std::max<int64_t>(partial, static_cast<int64_t>(e.file_size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  BinkdKill(hubServer);
  ASSERT_GE(partial, 64 * 1024) << "no part of the packet arrived";
  EXPECT_TRUE(BinkdWait(poll, 20000));
  EXPECT_TRUE(BinkdFiles(hub.Inbound()).empty());
  EXPECT_EQ(BinkdFiles(Spool(member)), (std::vector<std::string>{"SNAKE-2-1.tzl"}));
  // Unlimited again: the next call completes it.
  member.sendRate = 0;
  ASSERT_TRUE(BinkdWriteConfig(member));
  EXPECT_TRUE(std::filesystem::exists(hub.Outbound() + "/00010002.bsy"));
  // The kill was an hour ago (rather than the test waiting out an age).
  EXPECT_EQ(BinkdAgeBusyFiles(hub, 3600), 1);
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  ASSERT_TRUE(BinkdPoll(hub));
  EXPECT_FALSE(std::filesystem::exists(hub.Outbound() + "/00010002.bsy"));
  ASSERT_TRUE(BinkdPoll(member));
  ASSERT_EQ(Packets(hub.Inbound()), (std::vector<std::string>{"SNAKE-2-1.tzl"}));
  EXPECT_TRUE(ReadFile(hub.Inbound() + "/SNAKE-2-1.tzl") == big);
  EXPECT_TRUE(BinkdFiles(Spool(member)).empty());
}

TEST_F(Pair, AQueueWhileTheMailerHoldsTheBusyFileWaitsItOut) {
  Queue(member, "77:1/1", "SNAKE-2-1.tzl", "one");
  // The mailer's lock for the hub, as binkd holds it during a session.
  std::string busy = LeagueOutboundBusyPath(Outbound(member), {77, 1, 1, 0});
  std::ofstream(busy) << "1\n";
  std::thread session([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::filesystem::remove(busy);
  });
  Queue(member, "77:1/1", "SNAKE-2-2.tzl", "two");
  session.join();
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  ASSERT_TRUE(BinkdPoll(member));
  EXPECT_EQ(Packets(hub.Inbound()), (std::vector<std::string>{"SNAKE-2-1.tzl", "SNAKE-2-2.tzl"}));
}

// True once done() holds, looked at every 20 ms; false after timeoutMs.
static bool Await(const std::function<bool()>& done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// The member's own mailer, running as Debian runs it, calls the hub when
// the pass leaves a poll in its outbound, and brings back what the hub
// holds for it: the BBS's event never has to run the mailer itself.
TEST_F(Pair, AMailerDaemonCallsOnAPollAndPicksUpTheHeldBundle) {
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  memberServer = BinkdDaemon(member);
  ASSERT_GT(memberServer, 0);
  Queue(hub, "77:1/2", "SNAKE-b-1.tzl", "bundle", kLeagueOutboundHold);
  std::string message;
  ASSERT_EQ(LeagueOutboundPoll(Outbound(member), {77, 1, 1, 0}, message), kLeagueOutboundQueued) << message;
  const std::string poll = LeagueOutboundFlowPath(Outbound(member), {77, 1, 1, 0}, kLeagueOutboundCrash);
  ASSERT_TRUE(Await([&] { return !Packets(member.Inbound()).empty(); }, 15000)) << "the daemon never called";
  EXPECT_EQ(Packets(member.Inbound()), (std::vector<std::string>{"SNAKE-b-1.tzl"}));
  EXPECT_EQ(ReadFile(member.Inbound() + "/SNAKE-b-1.tzl"), "bundle");
  EXPECT_TRUE(Await([&] { return !std::filesystem::exists(poll); }, 5000)) << "the poll is the mailer's to remove";
  // The hub's mailer deletes what it sent once the member confirms it,
  // which may come after the member has the file.
  EXPECT_TRUE(Await([&] { return BinkdFiles(Spool(hub)).empty(); }, 5000)) << "the sent bundle stays in the spool";
}

// A BBS with an address in another network as well: binkd keeps the
// league zone's mail in the league domain's own directory, whatever else
// the address line holds, and never reads "<dir>.04d" for it. So the
// outbound in league.ini is the league domain's directory, whose zone is
// the league's (as tazvik-league takes it).
TEST_F(Pair, TheLeagueZonesMailIsInTheLeagueDomainsOwnDirectory) {
  struct DomainCase {
    const char* otherAddress;
    const char* otherDomain;  // "%" stands for the member's root
    const char* queueIn;      // below the member's root
    bool arrives;
  };
  const DomainCase cases[] = {
      {"", "", "outb", true},
      {"2:5047/999", "", "outb", true},
      {"2:5047/999", "", "outb.04d", false},
      {"2:5047/999@fidonet", "fidonet %/fido 2", "outb", true},
      {"2:5047/999@fidonet", "fidonet %/fido 2", "outb.04d", false},
      {"2:5047/999@fidonet", "fidonet %/outb 2", "outb", true},
  };
  hubServer = BinkdServe(hub);
  ASSERT_GT(hubServer, 0);
  int n = 0;
  for (const DomainCase& c : cases) {
    SCOPED_TRACE(std::string(c.otherAddress) + " | " + c.otherDomain + " | " + c.queueIn);
    std::filesystem::remove_all(member.Outbound());
    std::filesystem::remove_all(member.Outbound() + ".04d");
    member.otherAddress = c.otherAddress;
    member.otherDomain = c.otherDomain;
    size_t root = member.otherDomain.find('%');
    if (root != std::string::npos) member.otherDomain.replace(root, 1, member.root);
    ASSERT_TRUE(BinkdWriteConfig(member));
    std::filesystem::create_directories(member.root + "/fido");
    std::string name = "SNAKE-2-" + std::to_string(++n) + ".tzl";
    std::string path = Spool(member) + "/" + name;
    std::ofstream(path, std::ios::binary) << "packet";
    LeagueOutboundConfig out = Outbound(member);
    out.dir = member.root + "/" + c.queueIn;  // what league.ini would say
    std::string message;
    ASSERT_EQ(LeagueOutboundAttach(out, {77, 1, 1, 0}, kLeagueOutboundNormal, {path}, message), kLeagueOutboundQueued)
        << message;
    ASSERT_TRUE(BinkdPoll(member));
    std::vector<std::string> got = Packets(hub.Inbound());
    EXPECT_EQ(std::count(got.begin(), got.end(), name), c.arrives ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(path), !c.arrives);
  }
}
