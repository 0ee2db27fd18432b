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
#include "league/own.h"
#include "league/pass.h"
#include "league/standings.h"
#include "league/table.h"
#include "sys/os.h"
#include "tests/support/games.h"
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
  WriteGameLevels(site.dir);
}

// The door's table of one game, its record beside it.
void Table(const Site& site, const std::string& name, int score) { WriteGameTable(site.dir, {{score, name}}); }

LeagueRunReport Pass(const Site& site, bool wantOk = true) {
  LeagueRunReport report;
  std::string fault;
  EXPECT_EQ(LeagueRunPass(site.config, site.key, report, fault), wantOk) << fault;
  return report;
}

// A member's scores packet, as its own pass would sign it: Ann's game.
std::string Scores(const LeagueAddress& from, const LeagueKeyPair& keys, uint64_t sequence, int score,
                   const char* league = "SNAKE") {
  LeagueScores s;
  s.season = 1;
  s.sender = from;
  s.sequence = sequence;
  s.created = 1700000000;
  s.entry[s.count++] = GameEntry(GameRecordBytes("Ann", score));
  std::vector<uint8_t> bytes = LeagueScoresEncode(league, s, keys);
  return std::string(bytes.begin(), bytes.end());
}

// The records packet that goes with it.
std::string Games(const LeagueAddress& from, const LeagueKeyPair& keys, uint64_t sequence, int score) {
  LeagueRecords r;
  r.season = 1;
  r.sender = from;
  r.sequence = sequence;
  r.records = {GameRecordBytes("Ann", score)};
  std::vector<uint8_t> bytes = LeagueRecordsEncode("SNAKE", r, keys);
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
    hub.dir.Write("in/a-records.tzl", Games(kA, kAKeys, 5, 900));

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
    const size_t waiting = c.hub ? 2 : 1;
    EXPECT_EQ(Files(site.config.inbound).size(), waiting) << "the packets wait for the next pass";

    fs::remove(blocked);
    LeagueRunReport next = Pass(site);
    EXPECT_EQ(next.taken, static_cast<int>(waiting));
    EXPECT_EQ(next.refused, 0);
    EXPECT_FALSE(site.dir.Exists("quarantine"));
    EXPECT_EQ(Files(site.config.inbound), std::vector<std::string>{});
    std::string standings = site.dir.Read("Tazvik-league.txt");
    EXPECT_NE(standings.find(c.shown), std::string::npos) << standings;
    // What the pass sent is queued.
    LeagueAddress to = c.hub ? kA : kHub;
    std::vector<std::string> listed = LeagueOutboundListed(
        LeagueOutboundFlowPath(Outbound(site), to, c.hub ? kLeagueOutboundHold : kLeagueOutboundNormal));
    // A member's table goes with its game's record.
    ASSERT_EQ(listed.size(), c.hub ? 1u : 2u);
    for (const std::string& path : listed) EXPECT_TRUE(fs::exists(path)) << path;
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
      {"league-state/records/" + std::string(64, 'a') + ".tzr." + dead + ".tmp", "removed"},
      {"league-games/Tazvik.1." + dead + ".tmp", "removed"},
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
  hub.dir.Write("in/a-records.tzl", Games(kA, kAKeys, 6, 950));
  hub.dir.Write("in/b.tzl", Scores(kB, kBKeys, 5, 800));
  hub.dir.Write("in/b.tzl.1", Scores(kB, kBKeys, 5, 800));  // the same again: refused
  hub.dir.Write("in/other.tzl", Scores(kA, kAKeys, 7, 990, "OTHER"));
  hub.dir.Write("in/0000abcd.pkt", "the tosser's");
  hub.dir.Write("in/readme.txt", "x");
  fs::create_directories(hub.Path("in/dir.tzl"));
  LeagueRunReport report = Pass(hub);
  EXPECT_EQ(report.taken, 4);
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
  for (const char* level : {"Tazvik.1", "Tazvik.2"}) fs::copy_file(hub.Path(level), hub.config.doorDir + "/" + std::string(level));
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

// ---- the games ---------------------------------------------------------------

namespace {

// A member's packet of these games (score, name) and the records packet
// that goes with it, into the hub's inbound.
void Send(Site& hub, const std::string& name, const LeagueAddress& from, const LeagueKeyPair& keys, uint64_t sequence,
          const std::vector<std::pair<int32_t, std::string>>& games, std::vector<std::vector<uint8_t>> records = {}) {
  LeagueScores s;
  s.season = 1;
  s.sender = from;
  s.sequence = sequence;
  bool given = !records.empty();
  for (const auto& [score, player] : games) {
    const std::vector<uint8_t> record = GameRecordBytes(player, score);
    s.entry[s.count++] = GameEntry(record);
    if (!given) records.push_back(record);
  }
  const std::vector<uint8_t> scores = LeagueScoresEncode("SNAKE", s, keys);
  hub.dir.Write("in/" + name + ".tzl", std::string(scores.begin(), scores.end()));
  LeagueRecords r;
  r.season = 1;
  r.sender = from;
  r.sequence = sequence;
  r.records = records;
  const std::vector<uint8_t> bytes = LeagueRecordsEncode("SNAKE", r, keys);
  hub.dir.Write("in/" + name + "-records.tzl", std::string(bytes.begin(), bytes.end()));
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

}  // namespace

// An entry refused gets one line in the log, naming the BBS, the place,
// the name, the score and why, when it is first refused: not on the next
// pass, nor when it comes again in the BBS's next packet.
TEST(LeaguePass, ARefusedEntryIsLoggedOnceAndTheRestOfItsPacketCounts) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  LeagueEntry raised = GameEntry(GameRecordBytes("Ann", 900));
  // Ann's game, its score raised in the table: the record is Ann's 900.
  Send(hub, "a", kA, kAKeys, 5, {{100, "Abe"}});
  {
    LeagueScores s;
    s.season = 1;
    s.sender = kA;
    s.sequence = 6;
    raised.score = 950;
    s.entry[s.count++] = raised;
    s.entry[s.count++] = GameEntry(GameRecordBytes("Abe", 100));
    const std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", s, kAKeys);
    hub.dir.Write("in/b.tzl", std::string(bytes.begin(), bytes.end()));
    hub.dir.Write("in/b-records.tzl", Games(kA, kAKeys, 6, 900));
  }
  Pass(hub);
  const std::string line = "refused: 77:1/2 (Alpha BBS) place 1, Ann 950: a record of another score (its record "
                           "re-plays to 900 by Ann)\r\n";
  EXPECT_EQ(Count(hub.dir.Read("Tazvik.Log"), line), 1u) << hub.dir.Read("Tazvik.Log");
  const std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find("100  Abe"), std::string::npos) << standings;
  EXPECT_EQ(standings.find("Ann"), std::string::npos) << standings;
  Pass(hub);
  EXPECT_EQ(Count(hub.dir.Read("Tazvik.Log"), "refused:"), 1u) << "a pass with nothing new";
  // Alpha's next packet: the same entries and a new game, with records
  // the hub has judged before among them.
  LeagueScores s;
  s.season = 1;
  s.sender = kA;
  s.sequence = 7;
  s.entry[s.count++] = raised;
  s.entry[s.count++] = GameEntry(GameRecordBytes("Abe", 100));
  s.entry[s.count++] = GameEntry(GameRecordBytes("Al", 50));
  const std::vector<uint8_t> bytes = LeagueScoresEncode("SNAKE", s, kAKeys);
  hub.dir.Write("in/c.tzl", std::string(bytes.begin(), bytes.end()));
  LeagueRecords r;
  r.season = 1;
  r.sender = kA;
  r.records = {GameRecordBytes("Al", 50), GameRecordBytes("Ann", 900)};
  const std::vector<uint8_t> records = LeagueRecordsEncode("SNAKE", r, kAKeys);
  hub.dir.Write("in/c-records.tzl", std::string(records.begin(), records.end()));
  Pass(hub);
  EXPECT_EQ(Count(hub.dir.Read("Tazvik.Log"), "refused:"), 1u) << hub.dir.Read("Tazvik.Log");
  EXPECT_NE(hub.dir.Read("Tazvik-league.txt").find("50  Al"), std::string::npos);
}

// A table edited after its games: the edited entry finds no record (a
// record stands only for the score and name its game reached), so it goes
// out without one and is left out of the standings, though its game's
// record is still on disk; the rest of the table counts.
TEST(LeaguePass, AnEntryEditedInTheTableAfterItsGameGoesWithoutItsRecord) {
  struct Case {
    const char* label;
    const char* from;  // in the table as the games left it
    const char* to;
    const char* edited;  // the entry as the league sees it
    bool annCounts;      // Ann's game still stands in the table
  } cases[] = {
      {"a score raised", "900\r\nAnn\r\n", "9000\r\nAnn\r\n", "9000  Ann", false},
      {"a score lowered", "900\r\nAnn\r\n", "800\r\nAnn\r\n", "800  Ann", false},
      {"another name on a game", "900\r\nAnn\r\n", "900\r\nZed\r\n", "900  Zed", false},
      {"an entry typed in", "900\r\nAnn\r\n", "99999\r\nCheat\r\n\r\n900\r\nAnn\r\n", "99999  Cheat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Site hub;
    Start(hub, kHub, kHubKeys, true);
    WriteGameTable(hub.dir, {{900, "Ann"}, {100, "Abe"}});
    std::string table = hub.dir.Read("Tazvik.HiS");
    ASSERT_NE(table.find(c.from), std::string::npos);
    hub.dir.Write("Tazvik.HiS", table.replace(table.find(c.from), strlen(c.from), c.to));

    LeagueScores own;
    LeagueRecordMap records;
    ASSERT_TRUE(LeagueOwnTable(hub.config, own, records));
    int withRecord = 0;
    for (int i = 0; i < own.count; i++) withRecord += own.entry[i].record == Digest{} ? 0 : 1;
    EXPECT_EQ(withRecord, c.annCounts ? 2 : 1) << "only the games' own entries name their records";
    EXPECT_EQ(records.size(), c.annCounts ? 2u : 1u);
    EXPECT_EQ(records.count(GameEntry(GameRecordBytes("Abe", 100)).record), 1u);

    Pass(hub);
    const std::string standings = hub.dir.Read("Tazvik-league.txt");
    EXPECT_NE(standings.find("100  Abe"), std::string::npos) << standings;
    EXPECT_EQ(standings.find(c.edited), std::string::npos) << standings;
    EXPECT_EQ(standings.find(" 1.        900  Ann") != std::string::npos, c.annCounts) << standings;
  }
}

// The hub keeps the record of every entry it took, beside its state, and
// no other: a game that left the member's table leaves; and its claim
// stays, so another BBS's copy of it counts for nobody.
TEST(LeaguePass, TheHubKeepsTheRecordsItTookAndTheirClaims) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  Send(hub, "a", kA, kAKeys, 5, {{900, "Ann"}, {100, "Abe"}});
  Pass(hub);
  auto kept = [&] {
    std::vector<std::string> names;
    for (const std::string& f : Files(hub.Path("league-state/records"))) names.push_back(f);
    return names;
  };
  auto nameOf = [](int32_t score, const char* player) { return RecordFileName(GameRecordBytes(player, score)); };
  std::vector<std::string> three = {nameOf(700, "Hank"), nameOf(900, "Ann"), nameOf(100, "Abe")};
  std::sort(three.begin(), three.end());
  EXPECT_EQ(kept(), three);
  // Ann's game pushed out of Alpha's table; Bravo sends it as its own.
  Send(hub, "a", kA, kAKeys, 6, {{100, "Abe"}}, {});
  Pass(hub);
  std::vector<std::string> two = {nameOf(700, "Hank"), nameOf(100, "Abe")};
  std::sort(two.begin(), two.end());
  EXPECT_EQ(kept(), two);
  EXPECT_NE(hub.dir.Read("league-state/claims.ini").find(" 77:1/2 "), std::string::npos);
  Send(hub, "b", kB, kBKeys, 5, {{900, "Ann"}});
  Pass(hub);
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("refused: 77:1/3 (Bravo BBS) place 1, Ann 900: a game claimed before (the "
                                            "same game as one 77:1/2 claimed first)"),
            std::string::npos)
      << hub.dir.Read("Tazvik.Log");
  EXPECT_EQ(hub.dir.Read("Tazvik-league.txt").find("Ann"), std::string::npos);
  EXPECT_EQ(kept(), two);
}

// A packet of format version 1: quarantined with a line naming the version;
// the hub remembers its sender until a packet of version 2 comes from it.
TEST(LeaguePass, AVersionOnePacketIsQuarantinedAndItsSenderRemembered) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Table(hub, "Hank", 700);
  // Alpha's packet as version 1 wrote it: its body up to the entries, the
  // kind, season, address, sequence and time as now, signed by Alpha.
  std::vector<uint8_t> v1 = LeagueScoresEncode("SNAKE", LeagueScores{1, kA, 5, 1700000000, 0, {}}, kAKeys);
  v1[8] = 1;
  LeagueSign(kAKeys, v1.data(), v1.size() - kLeagueSignatureBytes, v1.data() + v1.size() - kLeagueSignatureBytes);
  hub.dir.Write("in/old.tzl", std::string(v1.begin(), v1.end()));
  Pass(hub);
  EXPECT_EQ(Files(hub.Path("quarantine")), std::vector<std::string>{"old.tzl"});
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("quarantine: old.tzl: format version 1, this program reads version 2 "
                                            "(77:1/2 runs an earlier tazvik-league: that BBS must upgrade)"),
            std::string::npos)
      << hub.dir.Read("Tazvik.Log");
  EXPECT_NE(hub.dir.Read("league-state/earlier.ini").find("[77:1/2]\nversion = 1\n"), std::string::npos);
  // Signed by another than the address it names: nobody is remembered.
  std::vector<uint8_t> forged = v1;
  LeagueSign(kBKeys, forged.data(), forged.size() - kLeagueSignatureBytes,
             forged.data() + forged.size() - kLeagueSignatureBytes);
  // Alpha upgrades: its packet of version 2 is taken, and it is forgotten.
  Send(hub, "a", kA, kAKeys, 6, {{900, "Ann"}});
  hub.dir.Write("in/forged.tzl", std::string(forged.begin(), forged.end()));
  Pass(hub);
  EXPECT_FALSE(hub.dir.Exists("league-state/earlier.ini"));
}

// ---- seasons -------------------------------------------------------------------

// A season's standings hold only games that ended after it began: its
// start is when the hub made its first bundle of it. When the hub's season
// goes up, the last one's final standings are kept, and its first place
// is named the champion in every file of the new one.
TEST(LeaguePass, ASeasonCountsOnlyItsOwnGamesAndKeepsItsFinalStandings) {
  ManualClock clock;
  const int64_t t0 = clock.startMs / 1000;
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  auto game = [](const char* name, int32_t score, int64_t ended) {
    return std::make_pair(GameEntry(GameRecordBytes(name, score, ended)), GameRecordBytes(name, score, ended));
  };
  auto send = [&](const char* file, uint32_t season, uint64_t sequence,
                  const std::vector<std::pair<LeagueEntry, std::vector<uint8_t>>>& games) {
    LeagueScores s;
    s.season = season;
    s.sender = kA;
    s.sequence = sequence;
    LeagueRecords r;
    r.season = season;
    r.sender = kA;
    for (const auto& [entry, record] : games) {
      s.entry[s.count++] = entry;
      r.records.push_back(record);
    }
    const std::vector<uint8_t> scores = LeagueScoresEncode("SNAKE", s, kAKeys), records = LeagueRecordsEncode("SNAKE", r, kAKeys);
    hub.dir.Write(std::string("in/") + file + ".tzl", std::string(scores.begin(), scores.end()));
    hub.dir.Write(std::string("in/") + file + "-records.tzl", std::string(records.begin(), records.end()));
  };
  Pass(hub);  // season 1 begins at t0
  send("a", 1, 1, {game("Old", 900, t0 - 1), game("Ann", 800, t0 + 10)});
  OsSleep(50 * 1000);
  Pass(hub);
  std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find(" 1.        800  Ann"), std::string::npos) << standings;
  EXPECT_EQ(standings.find("Old"), std::string::npos) << standings;
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("refused: 77:1/2 (Alpha BBS) place 1, Old 900: a game from before the "
                                            "season (the game ended at " + std::to_string(t0 - 1) +
                                            ", before the season began at " + std::to_string(t0) + ")"),
            std::string::npos)
      << hub.dir.Read("Tazvik.Log");

  // Season 2, at t0 + 100: Ann's game of season 1 comes again with a new one.
  OsSleep(50 * 1000);
  hub.config.season = 2;
  Pass(hub);
  EXPECT_EQ(hub.dir.Read("Tazvik-league-S1.txt"), standings) << "season 1's final standings";
  for (const char* f : {"Tazvik-league-S1.ans", "Tazvik-league-S1.html"}) EXPECT_TRUE(hub.dir.Exists(f)) << f;
  EXPECT_NE(hub.dir.Read("Tazvik.Log").find("season 1 ended: its final standings are in Tazvik-league-S1.txt, .ans "
                                            "and .html; its champion Ann of Alpha BBS, 800"),
            std::string::npos);
  send("b", 2, 2, {game("Ann", 800, t0 + 10), game("Bea", 700, t0 + 150)});
  OsSleep(100 * 1000);
  Pass(hub);
  standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find("season 2"), std::string::npos) << standings;
  EXPECT_NE(standings.find(" 1.        700  Bea"), std::string::npos) << standings;
  EXPECT_EQ(standings.find("800  Ann"), std::string::npos) << "a game of season 1 in season 2\n" << standings;
  EXPECT_NE(standings.find("Champion of season 1: Ann of Alpha BBS, 800\r\n"), std::string::npos) << standings;
  LeagueStandings shown;
  ASSERT_TRUE(LeagueTableRead((hub.dir.path + "/" + kLeagueDataFile).c_str(), shown));
  EXPECT_EQ(shown.championSeason, 1u);
  EXPECT_TRUE(shown.champion.name == "Ann" && shown.champion.bbs == "Alpha BBS" && shown.champion.score == 800);
  // The season ends once: its final standings are not written again.
  hub.dir.Write("Tazvik-league-S1.txt", "kept");
  Pass(hub);
  EXPECT_EQ(hub.dir.Read("Tazvik-league-S1.txt"), "kept");
}

// A record the hub took and then lost (its league-state/records/ gone):
// the bundle cannot carry that place, so its entry waits for its record
// again, and the member's next records packet puts it back.
TEST(LeaguePass, ARecordTheHubLostMakesItsEntryWaitAgain) {
  Site hub;
  Start(hub, kHub, kHubKeys, true);
  Send(hub, "a", kA, kAKeys, 5, {{900, "Ann"}});
  Pass(hub);
  ASSERT_NE(hub.dir.Read("Tazvik-league.txt").find("900  Ann"), std::string::npos);
  fs::remove_all(hub.Path("league-state/records"));
  Send(hub, "b", kB, kBKeys, 5, {{800, "Bea"}});
  Pass(hub);
  std::string standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find(" 1.        800  Bea"), std::string::npos) << standings;
  EXPECT_EQ(standings.find("Ann"), std::string::npos) << standings;
  hub.dir.Write("in/again.tzl", Games(kA, kAKeys, 6, 900));
  Pass(hub);
  standings = hub.dir.Read("Tazvik-league.txt");
  EXPECT_NE(standings.find(" 1.        900  Ann"), std::string::npos) << standings;
}
