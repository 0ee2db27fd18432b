// Starting a program as a BBS starts a door.
#include "tests/support/launch.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

static int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Above every descriptor the child is given, so that moving one into
// place never overwrites another still to be moved.
static constexpr int kParked = 200;
static constexpr int kCloseBelow = 1024;

static int Park(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD, kParked); }

Launched Launch(const LaunchPlan& plan) {
  Launched out;
  int pair[2] = {-1, -1};
  if (plan.socket && plan.connection < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return out;
  int stamp[2];
  if (pipe2(stamp, O_CLOEXEC) != 0) {
    if (pair[0] >= 0) close(pair[0]), close(pair[1]);
    return out;
  }
  // Everything the child needs is made before the fork: a test's parent
  // may run threads, and the child only calls what is safe after fork.
  std::vector<std::string> words{plan.binary};
  for (const std::string& a : plan.args) words.push_back(a == "%H" ? std::to_string(kLaunchHandle) : a);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = plan.env;
  int handle = plan.connection >= 0 ? plan.connection : pair[1];

  pid_t pid = fork();
  if (pid < 0) {
    if (pair[0] >= 0) close(pair[0]), close(pair[1]);
    close(stamp[0]);
    close(stamp[1]);
    return out;
  }
  if (pid == 0) {
    setpriority(PRIO_PROCESS, 0, 0);
    if (chdir(plan.dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    int in = Park(plan.stdinFd >= 0 ? plan.stdinFd : null);
    int outFd = Park(plan.stdoutFd >= 0 ? plan.stdoutFd : null);
    int err = Park(plan.stderrFd >= 0 ? plan.stderrFd : null);
    int conn = Park(handle);
    int stampFd = fcntl(stamp[1], F_DUPFD_CLOEXEC, kParked);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(err, 2);
    if (conn >= 0) dup2(conn, kLaunchHandle);  // dup2 clears close-on-exec
    for (int fd = conn >= 0 ? kLaunchHandle + 1 : kLaunchHandle; fd < kCloseBelow; fd++) {
      if (fd != stampFd) close(fd);
    }
    if (plan.stdoutFd >= 0 && isatty(1)) {  // a terminal of its own
      setsid();
      ioctl(1, TIOCSCTTY, 0);
    }
    for (std::string& e : env) putenv(e.data());
    if (plan.beforeExec) plan.beforeExec();
    int64_t now = MonotonicNs();
    ssize_t ignored = write(stampFd, &now, sizeof now);
    (void)ignored;
    execv(plan.binary.c_str(), argv.data());
    _exit(127);
  }
  close(stamp[1]);
  if (read(stamp[0], &out.execNs, sizeof out.execNs) != sizeof out.execNs) out.execNs = MonotonicNs();
  close(stamp[0]);
  out.pid = pid;
  if (pair[0] >= 0) {
    close(pair[1]);
    fcntl(pair[0], F_SETFL, O_NONBLOCK);
    out.caller = pair[0];
  }
  return out;
}
