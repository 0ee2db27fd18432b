// Faults a door meets in the field, on the real binary: callers hanging
// up at every stage, a full disk, an unwritable directory, the BBS
// ending the door, and many nodes finishing at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "tests/support/e2e.h"

// Generous: the point is "promptly, not after the two-minute key time-out".
constexpr int kPromptMs = 5000;

// What the caller reads when the door cannot go on, and the reason the
// sysop finds on standard error.
static std::string CallerLine(int code) {
  return "Tazvik cannot run: error " + std::to_string(code) + " on this BBS. Please tell the sysop.\r\n";
}
static std::string ReasonLine(int code, const std::string& why) {
  return "tazvik: runtime error " + std::to_string(code) + ": " + why + "\n";
}

// A pipe for the door's standard error alone (its standard output is the
// DoorProcess's own).
struct ErrorStream {
  int fds[2] = {-1, -1};
  ErrorStream() {
    if (pipe2(fds, O_CLOEXEC) != 0) abort();
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
  }
  ~ErrorStream() {
    close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
  }
  // After the launch: the door holds the write end.
  void Started() {
    close(fds[1]);
    fds[1] = -1;
  }
  std::string Take() {
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
};

// A system log of our own for one child: its /dev a fresh one in a mount
// namespace of its own, /dev/log there a link to a datagram socket the
// test reads. Root only.
struct SystemLog {
  std::string socketPath;
  int fd = -1;
  explicit SystemLog(const std::string& dir) : socketPath(dir + "/log") {
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) abort();
    chmod(socketPath.c_str(), 0666);
  }
  ~SystemLog() { close(fd); }
  // In the child, while still root.
  void Redirect() const {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0 || symlink(socketPath.c_str(), "/dev/log") != 0) {
      _exit(97);
    }
  }
  std::string Take() {
    std::string all;
    char buf[1024];
    ssize_t n;
    while ((n = recv(fd, buf, sizeof buf, 0)) > 0) all.append(buf, static_cast<size_t>(n)).append("\n");
    return all;
  }
};


struct HangUpCase {
  const char* stage;
  const char* level;
  const char* keys;     // sent before waiting for `waitFor`
  std::string waitFor;  // the stage has been reached
  const char* trace;    // every key handed out before the hang-up
  const char* scores;   // Tazvik.HiS afterwards ("" = absent)
};

TEST(Fault, CallerHangingUpAtAnyStageEndsTheDoorWithCodeOne) {
  const std::string stored = TableOfOne("10", "Ann");
  // A hang-up at the name prompt keeps the score under the name so far.
  const std::string nameless = TableOfOne("10", ""), halfTyped = TableOfOne("10", "An");
  const HangUpCase cases[] = {
      {"opening screen", "one_food", "", "OPENING", "", ""},
      {"mid-level, snake moving", "corridor", " 6", HeadAt(4, 2), "<32>6", ""},
      {"result box", "one_food", " 6", "Press any key...", "<32>6", ""},
      {"name prompt", "crash", " 6..4. ", "Please enter your name : ", "<32>6..4.<32>", nameless.c_str()},
      {"name half typed", "crash", " 6..4. An", Esc("[0;37;40;1m") + "An", "<32>6..4.<32>An", halfTyped.c_str()},
      {"hall of fame", "crash", " 6..4. Ann\r", "FAME", "<32>6..4.<32>Ann<13>", stored.c_str()},
  };
  for (const HangUpCase& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {c.level});
    DoorProcess door(dir.path, {"%H"});
    door.Send(c.keys);
    ASSERT_NE(door.WaitFor(c.waitFor, 10000), std::string::npos) << c.stage;
    door.HangUp();
    EXPECT_EQ(door.Wait(kPromptMs), 1) << c.stage;
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace) << c.stage;
    EXPECT_EQ(dir.Exists("Tazvik.HiS") ? dir.Read("Tazvik.HiS") : "", c.scores) << c.stage;
  }
}

TEST(Fault, FullDiskWhileWritingScoresKeepsTheOldTable) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  std::string table;
  for (int i = 15; i >= 1; i--) table += std::to_string(i) + "\r\nplayer " + std::to_string(i) + "\r\nsaved\r\n";
  dir.Write("Tazvik.HiS", table);
  ErrorStream err;
  DoorProcess door({.args = {"%H"}, .dir = dir.path, .stderrFd = err.fds[1], .beforeExec = [] {
                      rlimit limit{200, 200};  // room for the trace, not for a new table
                      setrlimit(RLIMIT_FSIZE, &limit);
                    }});
  err.Started();
  // The crash step takes the "." (every step takes one queued key).
  door.Send(" 6..4. Ann\r ");
  EXPECT_EQ(door.Wait(15000, [&] { door.Drain(10); }), EFBIG);
  door.Drain(50);
  EXPECT_EQ(door.Stdout(), "Runtime error " + std::to_string(EFBIG) + "\r\n");
  EXPECT_EQ(err.Take(), ReasonLine(EFBIG, "cannot write Tazvik.HiS: File too large"));
  // Below the hall of fame's picture: the caller's last line.
  ASSERT_GE(door.received.size(), CallerLine(EFBIG).size());
  EXPECT_EQ(door.received.substr(door.received.size() - CallerLine(EFBIG).size()), CallerLine(EFBIG));
  EXPECT_EQ(dir.Read("Tazvik.HiS"), table);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4.<32>Ann<13>");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
    EXPECT_EQ(entry.path().filename().string().rfind("Tazvik.HiS.", 0), std::string::npos)
        << "left behind: " << entry.path();
  }
}

// A door that cannot create its trace says so to the caller in one plain
// line and ends, the exit code and standard output as for every fatal
// end; the reason goes to standard error and the sysop's log, or to the
// system log when the sysop's log cannot be written either (the files of
// a door first run as root, then as the BBS's user).
TEST(Fault, DoorThatCannotCreateItsTraceTellsTheCallerAndTheSysop) {
  if (geteuid() != 0) GTEST_SKIP() << "running the door as another user needs root";
  struct Case {
    const char* what;
    bool asOtherUser;  // root's directory and files, the door run as nobody
    int code;
    const char* why;
    bool inOwnLog;  // else in the system log
  };
  const Case cases[] = {
      {"a directory in the trace's place", false, EISDIR, "cannot create Kestrap.Tra: Is a directory", true},
      {"root's files, the door as nobody", true, EACCES, "cannot create Kestrap.Tra: Permission denied", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {"one_food"});
    if (c.asOtherUser) {
      chmod(dir.path.c_str(), 0755);
      dir.Write("Kestrap.Tra", "");
    } else {
      mkdir((dir.path + "/Kestrap.Tra").c_str(), 0755);
    }
    SystemLog syslog(dir.path);
    ErrorStream err;
    DoorProcess door({.args = {"%H"}, .dir = dir.path, .stderrFd = err.fds[1], .beforeExec = [&] {
                        syslog.Redirect();
                        if (c.asOtherUser && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(96);
                      }});
    err.Started();
    EXPECT_EQ(door.Wait(kPromptMs, [&] { door.Drain(10); }), c.code) << c.what;
    door.Drain(50);
    EXPECT_EQ(door.received, CallerLine(c.code)) << c.what;
    EXPECT_EQ(door.Stdout(), "Runtime error " + std::to_string(c.code) + "\r\n") << c.what;
    EXPECT_EQ(err.Take(), ReasonLine(c.code, c.why)) << c.what;
    const std::string log = dir.Exists("Tazvik.Log") ? dir.Read("Tazvik.Log") : "";
    const std::string fatal = "fatal error " + std::to_string(c.code) + " (" + c.why + ")";
    const std::string system = syslog.Take();
    EXPECT_EQ(log.find(fatal) != std::string::npos, c.inOwnLog) << c.what << ": " << log;
    EXPECT_EQ(system.find(fatal) != std::string::npos, !c.inOwnLog) << c.what << ": " << system;
    if (!c.inOwnLog) {
      EXPECT_NE(system.find("(in " + dir.path + ")"), std::string::npos) << system;
    }
  }
}

TEST(Fault, TerminationSignalsCloseTheTrace) {
  for (int sig : {SIGTERM, SIGHUP}) {
    TempDir dir;
    MakeGameDir(dir, {"corridor"});
    DoorProcess door(dir.path, {"%H"});
    door.Send(" 6");
    ASSERT_NE(door.WaitFor(HeadAt(5, 2), 10000), std::string::npos);
    kill(door.pid, sig);
    EXPECT_EQ(door.Wait(kPromptMs), 1) << sig;
    EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6") << sig;
  }
}

// A local game on a pseudo-terminal: after SIGTERM the terminal is back
// in its own mode and off the alternate screen.
TEST(Fault, TerminationSignalRestoresTheLocalTerminal) {
  TempDir dir;
  MakeGameDir(dir, {"corridor"});
  OperatorTerminal terminal;
  DoorProcess game(LocalGame(dir.path, terminal));
  terminal.Read(1000);
  EXPECT_EQ(terminal.Modes().c_lflag & ECHO, 0u) << "the game reads keys raw";
  kill(game.pid, SIGTERM);
  EXPECT_EQ(game.Wait(kPromptMs, [&] { terminal.Read(10); }), 1);
  termios after = terminal.Modes();
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_NE(terminal.seen.find(kViewEnter), std::string::npos) << "the game took over the screen";
  EXPECT_NE(terminal.seen.rfind(Esc("[?1049l")), std::string::npos) << "and gave it back";
}

// Twenty games reach the name prompt, then all names arrive at once.
// Game i eats i food (5 points each): the table must hold exactly the
// fifteen best, in order, none lost to a race.
TEST(Fault, TwentyGamesEndingTogetherKeepEveryQualifyingScore) {
  TempDir dir;
  MakeGameDir(dir, {"row_of_food"});
  constexpr int kGames = 20;
  std::vector<std::unique_ptr<DoorProcess>> games;
  for (int i = 1; i <= kGames; i++) {
    games.push_back(std::make_unique<DoorProcess>(dir.path, std::vector<std::string>{"%H"}));
    games.back()->Send(" 6" + std::string(static_cast<size_t>(i), '.') + "4. ");
  }
  for (auto& g : games) ASSERT_NE(g->WaitFor(kNamePrompt, 30000), std::string::npos);
  for (int i = 1; i <= kGames; i++) games[static_cast<size_t>(i - 1)]->Send("node" + std::to_string(i) + "\r ");
  for (auto& g : games) EXPECT_EQ(g->Wait(30000), 0);
  std::string expected;
  for (int i = kGames; i > kGames - 15; i--) expected += std::to_string(5 * i) + "\r\nnode" + std::to_string(i) + "\r\n\r\n";
  EXPECT_EQ(dir.Read("Tazvik.HiS"), expected);
}
