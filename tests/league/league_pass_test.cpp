// The maintenance pass in process, with the faults a real BBS meets: a
// spool or outbound that cannot be written, a disk filling while the
// standings are written, litter that a killed pass left, a member taken
// out of league.ini, foreign files in the shared inbound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "league/mail.h"
#include "league/outbound.h"
#include "league/pass.h"
#include "league/standings.h"
#include "tests/support/harness.h"
#include "tests/support/league.h"

namespace fs = std::filesystem;

namespace {

const LeagueAddress kHub{77, 1, 1, 0}, kA{77, 1, 2, 0}, kB{77, 1, 3, 0};
const LeagueKeyPair kHubKeys = SeededKeys(1), kAKeys = SeededKeys(2), kBKeys = SeededKeys(3);

// One BBS: its door directory holds everything, the mail folders too.
struct Site {
  TempDir dir;
  LeagueConfig config;
  LeagueKeyPair key;
  std::string Path(const std::string& name) const { return dir.path + "/" + name; }
};

LeagueMemberConfig Member(const LeagueAddress& a, const char* bbs, const LeagueKeyPair& keys) {
  LeagueMemberConfig m;
  m.address = a;
  m.bbs = Text30(bbs);
  memcpy(m.key, keys.publicKey, kLeagueKeyBytes);
  return m;
}

void Start(Site& site, const LeagueAddress& address, const LeagueKeyPair& key, bool isHub) {
  LeagueConfig& c = site.config;
  c.doorDir = site.dir.path;
  c.id = "SNAKE";
  c.address = address;
  c.bbs = Text30(isHub ? "Hub BBS" : "Alpha BBS");
  c.hub = kHub;
  c.isHub = isHub;
  memcpy(c.hubKey, kHubKeys.publicKey, kLeagueKeyBytes);
  c.outbound = site.Path("outb");
  c.inbound = site.Path("in");
  c.spool = site.Path("spool");
  c.season = 1;
  if (isHub) c.members = {Member(kA, "Alpha BBS", kAKeys), Member(kB, "Bravo BBS", kBKeys)};
  site.key = key;
  fs::create_directories(c.inbound);
}

void Table(const Site& site, const std::string& name, int score) {
  site.dir.Write("Tazvik.HiS", std::to_string(score) + "\r\n" + name + "\r\n\r\n");
}

LeagueRunReport Pass(const Site& site, bool wantOk = true) {
  LeagueRunReport report;
  std::string fault;
  EXPECT_EQ(LeagueRunPass(site.config, site.key, report, fault), wantOk) << fault;
  return report;
}

// A member's scores packet, as its own pass would sign it.
std::string Scores(const LeagueAddress& from, const LeagueKeyPair& keys, uint64_t sequence, int score,
                   const char* league = "SNAKE") {
  LeagueScores s;
  s.season = 1;
  s.sender = from;
  s.sequence = sequence;
  s.created = 1700000000;
  s.entry[s.count++] = LeagueEntry{score, Text30("Ann")};
  std::vector<uint8_t> bytes = LeagueScoresEncode(league, s, keys);
  return std::string(bytes.begin(), bytes.end());
}

LeagueOutboundConfig Outbound(const Site& site) { return LeagueMailOutbound(site.config); }

// A process id that no process has now: a child that has ended.
int DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<int>(child);
}

// Bytes this process has read so far, by the kernel's count.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// ---- the mail before the state ---------------------------------------------

struct MailFault {
  const char* what;
  bool hub;     // the hub's pass, else a member's
  bool spool;   // the spool cannot be written, else the outbound
  const char* shown;  // in the standings once the packet is taken
};

// The fault is a plain file where the folder should be: refused to root too.
TEST(LeaguePass, APassThatCannotQueueRecordsNothingAndTheNextCompletesIt) {
  const MailFault cases[] = {
      {"hub, spool full", true, true, "Ann"},
      {"hub, outbound unwritable", true, false, "Ann"},
      {"member, spool full", false, true, "Hank"},
      {"member, outbound unwritable", false, false, "Hank"},
  };
  for (const MailFault& c : cases) {
    SCOPED_TRACE(c.what);
    Site hub, alpha;
    Start(hub, kHub, kHubKeys, true);
    Start(alpha, kA, kAKeys, false);
    Table(hub, "Hank", 700);
    Table(alpha, "Ann", 900);
    // The member has a bundle from the hub waiting, the hub a packet of it.
    Pass(hub);
    std::string bundle = Files(hub.Path("spool/to-77-1-2-0")).at(0);
    alpha.dir.Write("in/" + bundle, ReadFile(hub.Path("spool/to-77-1-2-0/" + bundle)));
    hub.dir.Write("in/a.tzl", Scores(kA, kAKeys, 5, 900));

    Site& site = c.hub ? hub : alpha;
    std::string blocked = c.spool ? site.config.spool : site.config.outbound;
    fs::remove_all(blocked);
    site.dir.Write(fs::path(blocked).filename(), "not a folder");
    // Every file the pass keeps: the bundle, this BBS's own last packet, the pins.
    auto State = [&] {
      std::string all;
      for (const std::string& f : Files(site.Path("league-state")))
        all += f + "\n" + site.dir.Read("league-state/" + f) + "\n";
      return all;
    };
    std::string stateBefore = State();
    std::string standingsBefore = site.dir.Exists("Tazvik-league.txt") ? site.dir.Read("Tazvik-league.txt") : "";
    Pass(site, false);
    EXPECT_TRUE(State() == stateBefore)
        << "the state records what was never queued";
    EXPECT_EQ(site.dir.Exists("Tazvik-league.txt") ? site.dir.Read("Tazvik-league.txt") : "", standingsBefore);
    EXPECT_EQ(Files(site.config.inbound).size(), 1u) << "the packet waits for the next pass";

    fs::remove(blocked);
    LeagueRunReport next = Pass(site);
    EXPECT_EQ(next.taken, 1);
    EXPECT_EQ(next.refused, 0);
    EXPECT_FALSE(site.dir.Exists("quarantine"));
    EXPECT_EQ(Files(site.config.inbound), std::vector<std::string>{});
    std::string standings = site.dir.Read("Tazvik-league.txt");
    EXPECT_NE(standings.find(c.shown), std::string::npos) << standings;
    // What the pass sent is queued.
    LeagueAddress to = c.hub ? kA : kHub;
    std::vector<std::string> listed = LeagueOutboundListed(
        LeagueOutboundFlowPath(Outbound(site), to, c.hub ? kLeagueOutboundHold : kLeagueOutboundNormal));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_TRUE(fs::exists(listed[0])) << listed[0];
  }
}

// ---- the standings as one set ----------------------------------------------

// Restores the file size limit and SIGXFSZ however the test ends.
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lower = old;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(LeaguePass, ADiskFillingMidwayLeavesTheStandingsWholeAndTheNextPassWritesThem) {
  const char* const names[] = {kLeagueAns, kLeagueText, kLeagueHtml, kLeagueDataFile};
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  Pass(hub);
  std::string before[4];
  size_t others = 0;
  for (int i = 0; i < 4; i++) before[i] = hub.dir.Read(names[i]);
  for (int i : {0, 1, 3}) others = std::max(others, before[i].size());
  // A limit that the page fails and every other file of the pass passes
  // (the bundle and the state are smaller still): the disk fills while
  // the .html is written.
  const size_t limit = before[2].size() / 2;
  ASSERT_LT(others, limit) << before[2].size();
  Table(hub, "Zed", 999);
  {
    FileSizeLimit full(static_cast<rlim_t>(limit));
    EXPECT_FALSE(Pass(hub).standingsWritten);
  }
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("the standings could not be written"), std::string::npos);
  for (int i = 0; i < 4; i++) EXPECT_EQ(hub.dir.Read(names[i]), before[i]) << names[i] << " replaced alone";
  for (const std::string& f : Files(hub.dir.path)) EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
  // Nothing new since: the next pass finishes the set all the same.
  LeagueRunReport next = Pass(hub);
  EXPECT_TRUE(next.standingsWritten);
  for (const char* name : names) EXPECT_NE(hub.dir.Read(name).find("Zed"), std::string::npos) << name;
  EXPECT_FALSE(Pass(hub).standingsWritten) << "a finished set is left alone";
}

// ---- litter of a killed pass -----------------------------------------------

TEST(LeaguePass, TemporaryFilesOfADeadPassAreRemovedAndNoOthers) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  Pass(hub);
  const std::string dead = std::to_string(DeadPid()), live = std::to_string(getpid());
  // Below the door directory, and what must become of it.
  const std::string cases[][2] = {
      {"Tazvik-league.html." + dead + ".tmp", "removed"},
      {"Tazvik-league.dat." + dead + ".tmp", "removed"},
      {"league-state/bundle.tzl." + dead + ".tmp", "removed"},
      {"spool/SNAKE-hub-77-1-1-0-5.tzl." + dead + ".tmp", "removed"},
      {"spool/to-77-1-2-0/SNAKE-hub-77-1-1-0-5.tzl." + dead + ".tmp", "removed"},
      {"outb/00010002.hlo." + dead + ".tmp", "removed"},
      {"Tazvik-league.html." + live + ".tmp", "kept: its pass is alive"},
      {"Tazvik.HiS." + dead + ".tmp", "kept: the game's"},
      {"spool/other-1.tzl." + dead + ".tmp", "kept: not a league packet"},
      {"outb/00010009.hlo." + dead + ".tmp", "kept: no member's"},
      {"Tazvik-league.html.x" + dead + ".tmp", "kept: no pid"},
  };
  for (const auto& c : cases) hub.dir.Write(c[0], "half");
  Pass(hub);
  for (const auto& c : cases) EXPECT_EQ(hub.dir.Exists(c[0]), c[1] != "removed") << c[0] << ": " << c[1];
}

// ---- a member that left ----------------------------------------------------

TEST(LeaguePass, AMemberTakenOutOfTheIniLosesItsQueueAndItsSpoolFolder) {
  struct Case {
    const char* what;
    const char* stranger;  // a file the league did not make in the leaver's folder
  };
  const Case cases[] = {{"only the league's files", nullptr}, {"a file of someone else's", "note.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site hub;
    Start(hub, kHub, kHubKeys, true);
    Table(hub, "Hank", 700);
    Pass(hub);
    const std::string leaver = hub.Path("spool/to-77-1-3-0"),
                      flow = LeagueOutboundFlowPath(Outbound(hub), kB, kLeagueOutboundHold);
    ASSERT_EQ(LeagueOutboundListed(flow).size(), 1u);
    // Another program's line in the same flow file stays.
    std::ofstream(flow, std::ios::app) << "^/var/spool/ftn/other.pkt\n";
    if (c.stranger) hub.dir.Write("spool/to-77-1-3-0/" + std::string(c.stranger), "x");
    hub.config.members.pop_back();
    Pass(hub);
    EXPECT_EQ(LeagueOutboundListed(flow), std::vector<std::string>{"/var/spool/ftn/other.pkt"});
    if (c.stranger) {
      EXPECT_EQ(Files(leaver), std::vector<std::string>{c.stranger});
    } else {
      EXPECT_FALSE(fs::exists(leaver));
    }
    EXPECT_FALSE(fs::exists(LeagueOutboundBusyPath(Outbound(hub), kB)));
    // The member that stays keeps its bundle queued.
    std::vector<std::string> kept =
        LeagueOutboundListed(LeagueOutboundFlowPath(Outbound(hub), kA, kLeagueOutboundHold));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(fs::exists(kept[0]));
  }
}

TEST(LeaguePass, ALeaversLastFlowLineTakesTheFlowFileWithIt) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  Pass(hub);
  const std::string flow = LeagueOutboundFlowPath(Outbound(hub), kB, kLeagueOutboundHold);
  ASSERT_TRUE(fs::exists(flow));
  hub.config.members.pop_back();
  Pass(hub);
  EXPECT_FALSE(fs::exists(flow));
  EXPECT_FALSE(fs::exists(hub.Path("spool/to-77-1-3-0")));
}

// ---- foreign files in the inbound ------------------------------------------

TEST(LeaguePass, ForeignFilesAreReadNoFurtherThanTheirHead) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  Pass(hub);
  // Large files the mailer may leave: another league's, and not a packet.
  std::string other = Scores(kA, kAKeys, 5, 900, "OTHER");
  other.resize(kLeagueMaxPacketBytes, 'x');
  const std::string big(kLeagueMaxPacketBytes, 'z');
  for (int i = 0; i < 5; i++) {
    hub.dir.Write("in/other" + std::to_string(i) + ".tzl", other);
    hub.dir.Write("in/junk" + std::to_string(i) + ".tzl", big);
  }
  hub.dir.Write("in/a.tzl", Scores(kA, kAKeys, 5, 900));
  long long start = BytesRead();
  LeagueRunReport report = Pass(hub);
  long long read = BytesRead() - start;
  EXPECT_EQ(report.others, 10);
  EXPECT_EQ(report.taken, 1);
  ASSERT_GE(start, 0);
  EXPECT_LT(read, static_cast<long long>(kLeagueMaxPacketBytes)) << "ten files of 2 MiB read whole";
  EXPECT_EQ(Files(hub.config.inbound).size(), 10u) << "left for their own programs";
}

// What the pass took or refused leaves the inbound, the mailer's copies
// of a name too; whatever is not this league's stays for its own program.
TEST(LeaguePass, TakenAndRefusedPacketsLeaveTheInboundAndNothingElseDoes) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  hub.dir.Write("in/a.tzl", Scores(kA, kAKeys, 5, 900));
  hub.dir.Write("in/a.tzl.1", Scores(kA, kAKeys, 6, 950));  // the mailer's name for a second a.tzl
  hub.dir.Write("in/b.tzl", Scores(kB, kBKeys, 5, 800));
  hub.dir.Write("in/b.tzl.1", Scores(kB, kBKeys, 5, 800));  // the same again: refused
  hub.dir.Write("in/other.tzl", Scores(kA, kAKeys, 7, 990, "OTHER"));
  hub.dir.Write("in/0000abcd.pkt", "the tosser's");
  hub.dir.Write("in/readme.txt", "x");
  fs::create_directories(hub.Path("in/dir.tzl"));
  LeagueRunReport report = Pass(hub);
  EXPECT_EQ(report.taken, 3);
  EXPECT_EQ(report.refused, 1);
  EXPECT_EQ(report.others, 1);
  EXPECT_EQ(Files(hub.config.inbound),
            (std::vector<std::string>{"0000abcd.pkt", "dir.tzl", "other.tzl", "readme.txt"}));
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"b.tzl.1"});
  EXPECT_NE(hub.dir.Read("Tazvik-league.txt").find("950"), std::string::npos) << "the later copy counts";
}

// ---- the log -----------------------------------------------------------------

// The pass's lines in Tazvik.Log, byte for byte after the stamp: the
// door's form, "league <id> pid <pid>" for who, a control byte of a path
// or a name shown as "?".
TEST(LeaguePass, ItsLogLinesAreTheDoorsFormWithControlBytesShownAsQuestionMarks) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  hub.config.doorDir = hub.Path("door\x1b[31m");
  fs::create_directories(hub.config.doorDir);
  std::ofstream(hub.config.doorDir + "/Tazvik.HiS", std::ios::binary) << "700\r\nAnn\x07\r\n\r\n";
  hub.dir.Write("in/x.tzl", Scores(kA, kBKeys, 5, 900));  // Alpha's, signed by Bravo
  LeagueRunReport report = Pass(hub);
  EXPECT_EQ(report.refused, 1);
  std::vector<std::string> lines = SplitLines(ReadFile(hub.config.doorDir + "/Tazvik.Log"));
  ASSERT_EQ(lines.size(), 2u);
  const std::string who = " league SNAKE pid " + std::to_string(getpid()) + " ";
  const std::string shownDir = hub.Path("door?[31m");
  const std::string want[] = {
      who + "quarantine: x.tzl: from 77:1/2, but not signed with 77:1/2's key\r",
      who + shownDir + "/Tazvik.HiS place 1: control bytes in the name, sent as blanks\r",
  };
  for (size_t i = 0; i < 2; i++) {
    EXPECT_TRUE(std::regex_match(lines[i].substr(0, 19), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << lines[i];
    EXPECT_EQ(lines[i].substr(19), want[i]);
  }
}

}  // namespace
