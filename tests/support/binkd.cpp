// binkd started, polled and stopped for the tests.
#include "tests/support/binkd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/launch.h"

// Finds the binkd program, writes a configuration for it and runs it as a child process for a
// test. A BinkdSite carries everything between the steps: BinkdSiteAt fills it, BinkdWriteConfig
// must turn it into directories and a file before anything is started, and Start hands that file
// to binkd. Servers and polls both go through Start and differ in their options and in what is
// waited for: a server until its port answers, a poll until it ends. Each process leads its own
// group, and the stopping functions signal that group and then reap the leader.
static void SleepMs(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

std::string BinkdBinary() {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  // The sbin directories are often missing from an ordinary user's PATH. They come last, so a
  // binkd that PATH itself leads to is taken first.
  path += ":/usr/sbin:/usr/local/sbin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start) + "/binkd";
    // An empty entry, as in "/bin::/usr/bin", is passed over; it would otherwise turn into the
    // candidate "/binkd".
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Binds to port 0, for which the kernel picks a free port, and reads the choice back with
// getsockname. The port is released again on return, so it is free at that moment but not held for
// the caller. -1 when either step fails.
int BinkdFreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// A connection that succeeds is the proof that the server is up. It is closed at once without a
// word, so the server may see a caller that hangs up.
static bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

BinkdSite BinkdSiteAt(const std::string& root, const std::string& address) {
  BinkdSite site;
  site.root = root;
  site.address = address;
  // atoi stops at the colon: "77:1/2" gives zone 77.
  site.zone = atoi(address.c_str());
  site.port = BinkdFreePort();
  return site;
}

bool BinkdWriteConfig(const BinkdSite& site) {
  std::error_code ec;
  for (const std::string& dir : {site.Outbound(), site.Inbound(), site.Insecure(), site.Temp(), site.root + "/log"})
    std::filesystem::create_directories(dir, ec);
  std::ofstream out(site.Config());
  if (!site.otherDomain.empty()) out << "domain " << site.otherDomain << "\n";
  out << "domain league " << site.Outbound() << " " << site.zone << "\n"
      << "address " << (site.otherAddress.empty() ? "" : site.otherAddress + " ") << site.address << "@league\n"
      << "sysname \"Test " << site.address << "\"\n"
      << "sysop \"Test Sysop\"\n"
      << "location \"loopback\"\n"
      << "nodeinfo 115200,TCP,BINKP\n"
      << "iport " << site.port << "\n"
      << "listen 127.0.0.1:" << site.port << "\n"
      << "log " << site.Log() << "\n"
      << "loglevel 5\n"
      << "conlog 0\n"
      << "pid-file " << site.root << "/binkd.pid\n"
      << "inbound " << site.Inbound() << "\n"
      << "inbound-nonsecure " << site.Insecure() << "\n"
      << "temp-inbound " << site.Temp() << "\n"
      << "send-if-pwd\n"
      << "kill-old-bsy " << site.killOldBsySeconds << "s\n"
      << "rescan-delay " << site.rescanSeconds << "s\n"
      << "call-delay " << site.rescanSeconds << "s\n";
  if (site.sendRate > 0) out << "limit-rate all " << site.sendRate << " *\n";
  for (const BinkdLink& link : site.links)
    out << "node " << link.address << "@league 127.0.0.1:" << link.port << " " << link.password << "\n";
  // Flushed before the state is looked at, so that a failed write counts as well as a file that
  // could not be opened. The stream closes on return, before a binkd can be started on the file.
  return static_cast<bool>(out.flush());
}

// In a process group of its own: a server forks a child per session, and
// a kill must reach those too.
static pid_t Start(const BinkdSite& site, const std::vector<std::string>& args) {
  LaunchPlan plan;
  plan.beforeExec = [uid = site.uid, gid = site.gid] {
    // Makes the process the leader of a group whose number is its own pid; that is what lets the
    // callers signal kill(-pid). In the line that follows, the groups have to be set before the
    // user, since setuid gives away the right to change them.
    setpgid(0, 0);
    // As the mailer's own user, like Debian's service: a failure here
    // must not leave binkd running as root.
    if (uid != 0 && (setgroups(1, &gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(127);
  };
  plan.binary = BinkdBinary();
  plan.args = args;
  // The configuration goes after the options: "-p", "-P", "77:1/1", then the path.
  plan.args.push_back(site.Config());
  plan.dir = site.root;
  plan.socket = false;
  return Launch(plan).pid;
}

// Looks every 10 ms without blocking, and once even with a timeout of 0. After the timeout the
// whole group is killed and the leader reaped, so no zombie stays behind.
bool BinkdWait(pid_t pid, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // An error from waitpid means there is no such child left to wait for, which counts as ended.
    if (r == pid || r < 0) return true;
    if (waited >= timeoutMs) break;
    SleepMs(10);
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

static pid_t StartListening(const BinkdSite& site, const std::vector<std::string>& args, int timeoutMs) {
  pid_t pid = Start(site, args);
  if (pid < 0) return -1;
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    // Tried every 20 ms, so 5000 ms allow for about 250 attempts.
    if (Listening(site.port)) return pid;
    if (waitpid(pid, nullptr, WNOHANG) == pid) return -1;  // refused its configuration
    SleepMs(20);
  }
  BinkdKill(pid);
  return -1;
}

pid_t BinkdServe(const BinkdSite& site, int timeoutMs) { return StartListening(site, {"-s"}, timeoutMs); }

pid_t BinkdDaemon(const BinkdSite& site, int timeoutMs) { return StartListening(site, {"-q"}, timeoutMs); }

void BinkdStop(pid_t pid) {
  // A failed start may be passed in as it is. Without this line kill(-pid) would signal the test's
  // own group for 0, and process 1 for -1.
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  BinkdWait(pid, 5000);
  kill(-pid, SIGKILL);  // a session child that outlived its server
}

void BinkdKill(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

pid_t BinkdPollStart(const BinkdSite& site, const std::string& pickUp) {
  std::vector<std::string> args{"-p"};
  if (!pickUp.empty()) args.insert(args.end(), {"-P", pickUp});
  return Start(site, args);
}

bool BinkdPoll(const BinkdSite& site, const std::string& pickUp, int timeoutMs) {
  pid_t pid = BinkdPollStart(site, pickUp);
  // A poll that could not be started counts as failed, and its pid never reaches BinkdWait.
  return pid > 0 && BinkdWait(pid, timeoutMs);
}

std::vector<std::string> BinkdFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened gives no entries through `ec`, hence an empty list and no
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file() && name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int BinkdAgeBusyFiles(const BinkdSite& site, int seconds) {
  int aged = 0;
  std::error_code ec;
  // The outbound of the site's zone and those of the other zones beside it.
  const std::filesystem::path outbound(site.Outbound());
  for (const auto& top : std::filesystem::directory_iterator(outbound.parent_path(), ec)) {
    // Keeps the names that begin with the outbound's own: "outb" and an "outb.002" beside it, but
    // not "in", "tmp" or "log".
    if (top.path().filename().string().rfind(outbound.filename().string(), 0) != 0) continue;
    for (const auto& e : std::filesystem::recursive_directory_iterator(top.path(), ec)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".bsy" && ext != ".csy")) continue;
      // Access and modification time both go back. With 700 seconds a busy file is older than the
      // default killOldBsySeconds of 600, with 500 it is not.
      timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
      if (utimensat(AT_FDCWD, e.path().c_str(), times, 0) == 0) aged++;
    }
  }
  return aged;
}
