// Mail queued in a BinkleyTerm-style outbound, as binkd reads it: the
// flow file names, lines only ever appended under the node's .bsy, the
// lock's stale and live cases (the waits for a busy node on the manual
// clock, so they take no time), and the hold bundle that replaces the last.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "league/outbound.h"
#include "sys/os.h"
#include "tests/support/harness.h"

static LeagueAddress At(const char* text) {
  LeagueAddress a;
  EXPECT_TRUE(LeagueAddressParse(text, a)) << text;
  return a;
}

static LeagueOutboundConfig Config(const std::string& dir, int waitMs = 300) {
  LeagueOutboundConfig c;
  c.dir = dir;
  c.defaultZone = 77;
  c.waitMs = waitMs;
  c.pollMs = 20;
  return c;
}

// The outbound and spool directories, as the mailer's set-up leaves them.
static void Dirs(const TempDir& root) {
  std::filesystem::create_directories(root.path + "/outb");
  std::filesystem::create_directories(root.path + "/spool");
}

static ino_t Inode(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Modified that long ago by the clock the lock reads (the manual one too).
static void Age(const std::string& path, int seconds) {
  timespec times[2] = {{static_cast<time_t>(OsUnixTime() - seconds), 0}, {}};
  times[1] = times[0];
  ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

struct FlowCase {
  const char* node;
  LeagueOutboundFlavour flavour;
  const char* want;  // below the outbound's parent
};

TEST(Outbound, FlowFilesNamedPerZoneAndPoint) {
  const FlowCase cases[] = {
      {"77:1/2", kLeagueOutboundNormal, "outb/00010002.flo"},
      {"77:1/2", kLeagueOutboundHold, "outb/00010002.hlo"},
      {"77:32767/32767", kLeagueOutboundNormal, "outb/7fff7fff.flo"},
      {"77:1/2.3", kLeagueOutboundNormal, "outb/00010002.pnt/00000003.flo"},
      {"77:1/2.300", kLeagueOutboundHold, "outb/00010002.pnt/0000012c.hlo"},
      {"2:5020/1042", kLeagueOutboundNormal, "outb.002/139c0412.flo"},
      {"4095:1/1", kLeagueOutboundNormal, "outb.fff/00010001.flo"},
      {"4096:1/1", kLeagueOutboundNormal, "outb.1000/00010001.flo"},
      {"2:5020/1042.1", kLeagueOutboundHold, "outb.002/139c0412.pnt/00000001.hlo"},
  };
  for (const FlowCase& c : cases)
    EXPECT_EQ(LeagueOutboundFlowPath(Config("/o/outb"), At(c.node), c.flavour), std::string("/o/") + c.want) << c.node;
  EXPECT_EQ(LeagueOutboundBusyPath(Config("/o/outb"), At("77:1/2.3")), "/o/outb/00010002.pnt/00000003.bsy");
}

TEST(Outbound, AttachMakesTheDirectoriesAndLeavesNoLock) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb");
  std::string message;
  for (const char* node : {"77:1/1", "2:5020/1042.1"}) {
    ASSERT_EQ(LeagueOutboundAttach(config, At(node), kLeagueOutboundNormal, {"/spool/a.tzl"}, message),
              kLeagueOutboundQueued)
        << message;
    EXPECT_EQ(ReadFile(LeagueOutboundFlowPath(config, At(node), kLeagueOutboundNormal)), "^/spool/a.tzl\n");
    EXPECT_FALSE(root.Exists(LeagueOutboundBusyPath(config, At(node)).substr(root.path.size() + 1)));
  }
}

TEST(Outbound, AppendsNeverRewritesAndListsEachFileOnce) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb");
  std::string flow = LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundNormal);
  Dirs(root);
  // Another program's line, its line end missing.
  std::ofstream(flow) << "^/var/spool/ftn/mail.pkt";
  ino_t before = Inode(flow);
  std::string message;
  ASSERT_EQ(
      LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl", "/spool/b.tzl"}, message),
      kLeagueOutboundQueued);
  ASSERT_EQ(
      LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/b.tzl", "/spool/c.tzl"}, message),
      kLeagueOutboundQueued);
  EXPECT_EQ(ReadFile(flow), "^/var/spool/ftn/mail.pkt\n^/spool/a.tzl\n^/spool/b.tzl\n^/spool/c.tzl\n");
  EXPECT_EQ(Inode(flow), before) << "appended to, not replaced";
  EXPECT_EQ(LeagueOutboundListed(flow),
            (std::vector<std::string>{"/var/spool/ftn/mail.pkt", "/spool/a.tzl", "/spool/b.tzl", "/spool/c.tzl"}));
}

TEST(Outbound, ALiveBusyFileIsWaitedOnThenTheFileStaysForTheNextPass) {
  ManualClock clock;
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb", 300);
  std::string busy = LeagueOutboundBusyPath(config, At("77:1/1"));
  Dirs(root);
  root.Write("outb/00010001.bsy", "4242\n");  // the mailer in a session with the node
  std::string message;
  EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message),
            kLeagueOutboundBusy);
  EXPECT_NE(message.find("77:1/1 is busy"), std::string::npos) << message;
  EXPECT_NE(message.find("next pass"), std::string::npos) << message;
  EXPECT_FALSE(root.Exists("outb/00010001.flo"));
  EXPECT_EQ(ReadFile(busy), "4242\n") << "someone else's lock is never removed";
  EXPECT_EQ(LeagueOutboundReplace(config, At("77:1/1"), kLeagueOutboundHold, "/spool/b.tzl", "b", message),
            kLeagueOutboundBusy);
  EXPECT_FALSE(root.Exists("outb/00010001.hlo"));
  EXPECT_EQ(clock.Elapsed(), 2 * config.waitMs) << "each waited the whole wait";
}

// The mailer's session ends 200 ms into the wait: it removes its lock
// while the pass sleeps between two looks.
static std::string gSessionBusy;
static void SessionEndsAt200Ms() {
  if (OsMonotonicMs() - ManualClock::kStartMs >= 200) std::remove(gSessionBusy.c_str());
}

TEST(Outbound, ABusyFileReleasedWithinTheWaitIsTaken) {
  ManualClock clock;
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb", 5000);
  gSessionBusy = LeagueOutboundBusyPath(config, At("77:1/1"));
  Dirs(root);
  root.Write("outb/00010001.bsy", "4242\n");
  OsSetIdleHook(SessionEndsAt200Ms);  // run before every sleep of the pass
  std::string message;
  EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message),
            kLeagueOutboundQueued)
      << message;
  OsResetForTest();
  EXPECT_EQ(ReadFile(LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundNormal)), "^/spool/a.tzl\n");
  EXPECT_EQ(clock.Elapsed(), 200 + config.pollMs) << "taken at the first look after the session";
}

TEST(Outbound, AStaleBusyFileIsTakenOver) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb", 300);
  Dirs(root);
  root.Write("outb/00010001.bsy", "99999\n");
  std::string busy = LeagueOutboundBusyPath(config, At("77:1/1"));
  Age(busy, config.staleSeconds + 5);
  std::string message;
  EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message),
            kLeagueOutboundQueued)
      << message;
  EXPECT_EQ(ReadFile(LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundNormal)), "^/spool/a.tzl\n");
  EXPECT_FALSE(root.Exists("outb/00010001.bsy"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path + "/outb"), {}), 1) << "only the flow file";
}

// A process id that no process has now: a child that has ended.
static int DeadPid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<int>(child);
}

TEST(Outbound, AFreshBusyFileIsTakenOverOnlyWhenOurOwnDeadPassLeftIt) {
  ManualClock clock;
  const std::string dead = std::to_string(DeadPid()), live = std::to_string(getppid());
  struct Case {
    std::string text;
    LeagueOutboundResult want;
    const char* why;
  };
  const Case cases[] = {
      {dead + "\ntazvik-league\n", kLeagueOutboundQueued, "ours, its pass gone"},
      {"", kLeagueOutboundBusy, "empty: whose is unknown"},
      {dead + "\n", kLeagueOutboundBusy, "the mailer's: its own rule"},
      {live + "\ntazvik-league\n", kLeagueOutboundBusy, "ours, its pass alive"},
      {dead + "\ntazvik-league\nmore\n", kLeagueOutboundBusy, "not as we write it"},
      {"x" + dead + "\ntazvik-league\n", kLeagueOutboundBusy, "no pid"},
  };
  for (const Case& c : cases) {
    TempDir root;
    LeagueOutboundConfig config = Config(root.path + "/outb", 300);
    Dirs(root);
    root.Write("outb/00010001.bsy", c.text);
    std::string message;
    EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message), c.want)
        << c.why;
    EXPECT_EQ(root.Exists("outb/00010001.bsy"), c.want == kLeagueOutboundBusy) << c.why;
  }
}

TEST(Outbound, TheLockOfAPassKilledWhileHoldingItIsTakenAtOnce) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb", 300);
  Dirs(root);
  // A flow file that is a FIFO keeps the child in the middle of its
  // write, holding the node's .bsy, until it is killed.
  std::string flow = LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundNormal);
  ASSERT_EQ(mkfifo(flow.c_str(), 0600), 0);
  pid_t child = fork();
  if (child == 0) {
    std::string message;
    LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message);
    _exit(0);
  }
  std::string busy = LeagueOutboundBusyPath(config, At("77:1/1"));
  for (int i = 0; i < 1000 && !root.Exists("outb/00010001.bsy"); i++) usleep(10000);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(ReadFile(busy), std::to_string(child) + "\ntazvik-league\n") << "the pid first, as the mailer writes it";
  std::string message;
  EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundHold, {"/spool/b.tzl"}, message),
            kLeagueOutboundQueued)
      << message;
  EXPECT_EQ(LeagueOutboundListed(LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundHold)),
            std::vector<std::string>{"/spool/b.tzl"});
}

TEST(Outbound, WritersAtOnceLoseNoLine) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb", 20000);
  config.pollMs = 1;
  constexpr int kWriters = 8, kEach = 20;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; w++)
    writers.emplace_back([&config, w] {
      for (int i = 0; i < kEach; i++) {
        std::string message;
        std::string file = "/spool/" + std::to_string(w) + "-" + std::to_string(i) + ".tzl";
        EXPECT_EQ(LeagueOutboundAttach(config, At("77:1/1"), kLeagueOutboundNormal, {file}, message),
                  kLeagueOutboundQueued)
            << message;
      }
    });
  for (std::thread& t : writers) t.join();
  std::vector<std::string> listed =
      LeagueOutboundListed(LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundNormal));
  EXPECT_EQ(listed.size(), static_cast<size_t>(kWriters * kEach));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(std::unique(listed.begin(), listed.end()), listed.end());
}

TEST(Outbound, ANewerHoldBundleReplacesTheOlderForThatNodeOnly) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb");
  std::string spool = root.path + "/spool";
  std::string hold = LeagueOutboundFlowPath(config, At("77:1/2"), kLeagueOutboundHold);
  Dirs(root);
  // Mail of the BBS's own for the node, and another league's bundle.
  root.Write("spool/OTHER-b-1.tzl", "o");
  std::ofstream(hold) << "^/var/spool/ftn/net.pkt\n^" << spool << "/OTHER-b-1.tzl\n";
  std::string message;
  for (int pass = 1; pass <= 10; pass++) {
    // One copy for each node: the mailer deletes a file once sent.
    for (int node : {2, 3}) {
      std::string name = "SNAKE-" + std::to_string(node) + "-" + std::to_string(pass) + ".tzl";
      root.Write("spool/" + name, "bundle");
      LeagueAddress to{77, 1, static_cast<uint16_t>(node), 0};
      ASSERT_EQ(LeagueOutboundReplace(config, to, kLeagueOutboundHold, spool + "/" + name,
                                      "SNAKE-" + std::to_string(node) + "-", message),
                kLeagueOutboundQueued)
          << message;
    }
  }
  EXPECT_EQ(ReadFile(hold), "^/var/spool/ftn/net.pkt\n^" + spool + "/OTHER-b-1.tzl\n^" + spool + "/SNAKE-2-10.tzl\n");
  EXPECT_EQ(LeagueOutboundListed(LeagueOutboundFlowPath(config, At("77:1/3"), kLeagueOutboundHold)),
            (std::vector<std::string>{spool + "/SNAKE-3-10.tzl"}));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(spool)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"OTHER-b-1.tzl", "SNAKE-2-10.tzl", "SNAKE-3-10.tzl"}));
  EXPECT_FALSE(root.Exists("outb/00010002.bsy"));
}

// A poll is an empty crash flow file: the mailer calls the node on its
// next scan and removes it. One already there keeps what it lists, and a
// node held busy is not touched.
TEST(Outbound, APollIsAnEmptyCrashFlowFileMadeUnderTheLock) {
  ManualClock clock;
  struct PollCase {
    const char* before;  // the .clo's content before, nullptr: none
    bool busy;           // the node's .bsy held meanwhile
    LeagueOutboundResult want;
    const char* after;   // nullptr: no .clo afterwards
  };
  const PollCase cases[] = {
      {nullptr, false, kLeagueOutboundQueued, ""},
      {"^/spool/a.tzl\n", false, kLeagueOutboundQueued, "^/spool/a.tzl\n"},
      {nullptr, true, kLeagueOutboundBusy, nullptr},
  };
  for (const PollCase& c : cases) {
    TempDir root;
    LeagueOutboundConfig config = Config(root.path + "/outb", 100);
    std::string clo = LeagueOutboundFlowPath(config, At("77:1/1"), kLeagueOutboundCrash);
    ASSERT_EQ(clo, root.path + "/outb/00010001.clo");
    std::filesystem::create_directories(root.path + "/outb");
    if (c.before) root.Write("outb/00010001.clo", c.before);
    if (c.busy) root.Write("outb/00010001.bsy", "1\n");
    std::string message;
    EXPECT_EQ(LeagueOutboundPoll(config, At("77:1/1"), message), c.want) << message;
    if (c.after) {
      EXPECT_EQ(ReadFile(clo), c.after);
    } else {
      EXPECT_FALSE(std::filesystem::exists(clo));
    }
    EXPECT_EQ(root.Exists("outb/00010001.bsy"), c.busy) << "the lock is left as it was";
  }
}

// The mailer runs as another user in the same group: with the event's
// umask 002 it may change and remove what a pass made.
TEST(Outbound, FlowFilesAndDirectoriesAreTheMailersGroupsToo) {
  TempDir root;
  LeagueOutboundConfig config = Config(root.path + "/outb");
  config.defaultZone = 2;
  mode_t old = umask(002);
  std::string message;
  LeagueOutboundResult attached =
      LeagueOutboundAttach(config, At("77:1/1.3"), kLeagueOutboundNormal, {"/spool/a.tzl"}, message);
  LeagueOutboundResult polled = LeagueOutboundPoll(config, At("77:1/1.3"), message);
  umask(old);
  ASSERT_EQ(attached, kLeagueOutboundQueued);
  ASSERT_EQ(polled, kLeagueOutboundQueued);
  struct stat st{};
  for (const char* path : {"outb.04d", "outb.04d/00010001.pnt"}) {
    ASSERT_EQ(stat((root.path + "/" + path).c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, 0775u) << path;
  }
  for (LeagueOutboundFlavour f : {kLeagueOutboundNormal, kLeagueOutboundCrash}) {
    std::string flow = LeagueOutboundFlowPath(config, At("77:1/1.3"), f);
    ASSERT_EQ(stat(flow.c_str(), &st), 0) << flow;
    EXPECT_EQ(st.st_mode & 07777, 0664u) << flow;
  }
}
