// POSIX implementation of the operating-system stand-ins.
#include "sys/os.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include "sys/decimal.h"
#include "sys/signals.h"
#include "sys/terminal.h"

// ============================================================ state

// How bytes reach one connection without blocking on it.
enum SendKind { kSendSocket, kSendOwnTerminal, kSendPolled };
struct SendRoute {
  int fd = -1;
  SendKind kind = kSendPolled;
  int own = -1;  // our non-blocking descriptor on the caller's terminal
};

// The idle hook is set and run by the main thread only (the reader's
// sleeps skip it: tRole). The manual clock is read on every thread, hence
// the atomics; the one thread that turned it on moves it by its waits,
// and any thread may move it by OsClockAdvance. The route belongs to
// OsSend, which is called by one thread at a time.
struct OsState {
  void (*idleHook)() = nullptr;
  int idleAgainMs = -1;  // asked for by the hook while it ran; -1: nothing
  std::atomic<bool> manual{false};
  std::atomic<int64_t> manualNowMs{0};  // milliseconds since 1970, UTC
  SendRoute route;
};
static OsState S;

// What this thread's waits do: run the idle hook (the thread that set it,
// which draws), and move the manual clock (the thread that turned it on).
struct OsThreadRole {
  bool idleOwner = false;
  bool manualOwner = false;
};
static thread_local OsThreadRole tRole;

// ============================================================ idle and time

void OsSetIdleHook(void (*hook)()) {
  S.idleHook = hook;
  tRole.idleOwner = true;
}

int OsIdle() {
  if (!tRole.idleOwner || !S.idleHook) return -1;
  S.idleAgainMs = -1;
  S.idleHook();
  return S.idleAgainMs;
}

void OsIdleAgainIn(int ms) {
  if (S.idleAgainMs < 0 || ms < S.idleAgainMs) S.idleAgainMs = ms;
}

void OsClockUseManual(int64_t unixMs) {
  S.manualNowMs.store(unixMs);
  tRole.manualOwner = true;
  S.manual.store(true);
}

void OsClockUseReal() {
  S.manual.store(false);
  tRole.manualOwner = false;
}

bool OsClockIsManual(int64_t& unixMs) {
  unixMs = S.manualNowMs.load();
  return S.manual.load();
}

void OsClockAdvance(int64_t ms) {
  if (ms > 0) S.manualNowMs.fetch_add(ms);
}

static bool WaitsAreManual() { return tRole.manualOwner && S.manual.load(); }

// poll(), on the main thread woken by a termination signal as well, which
// then ends the program. Restarted after other interruptions.
static int PollMain(pollfd& p, int timeoutMs) {
  int wake = OsSignalWakeFd();
  int64_t deadline = OsMonotonicMs() + timeoutMs;
  for (;;) {
    OsEndIfSignalled();
    pollfd both[2] = {p, {wake, POLLIN, 0}};
    int n = wake >= 0 && !OsSignalled() ? 2 : 1;
    int left = timeoutMs < 0 ? -1 : static_cast<int>(deadline - OsMonotonicMs());
    if (timeoutMs >= 0 && left < 0) left = 0;
    bool manual = left >= 0 && WaitsAreManual();
    int r = poll(both, static_cast<nfds_t>(n), manual ? 0 : left);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 && manual) OsClockAdvance(left);
    if (r > 0 && both[0].revents == 0) {
      OsEndIfSignalled();
      continue;  // only the wake pipe, while the program is already ending
    }
    p.revents = both[0].revents;
    return r;
  }
}

void OsSleep(int32_t ms) {
  OsIdle();
  OsEndIfSignalled();
  if (ms <= 0) return;
  if (WaitsAreManual()) {
    OsClockAdvance(ms);
    return;
  }
  if (OsSignalWakeFd() >= 0 && !OsSignalled()) {
    // Sleeping on the wake pipe: a signal cuts the sleep short.
    pollfd none{-1, 0, 0};
    PollMain(none, ms);
    return;
  }
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t OsMonotonicMs() {
  if (S.manual.load()) return S.manualNowMs.load();
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The wall clock: the real one, or the manual one (its local time is UTC).
static timespec WallNow(bool& manual) {
  timespec now{};
  manual = S.manual.load();
  if (manual) {
    int64_t ms = S.manualNowMs.load();
    now.tv_sec = static_cast<time_t>(ms / 1000);
    now.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  } else {
    clock_gettime(CLOCK_REALTIME, &now);
  }
  return now;
}

static tm LocalOf(const timespec& now, bool manual) {
  tm local{};
  bool known = manual ? gmtime_r(&now.tv_sec, &local) != nullptr : localtime_r(&now.tv_sec, &local) != nullptr;
  if (!known) local = tm{};
  return local;
}

void OsTimeOfDay(int& hours, int& minutes, int& seconds, int& hundredths) {
  bool manual;
  timespec now = WallNow(manual);
  tm local = LocalOf(now, manual);
  hours = local.tm_hour;
  minutes = local.tm_min;
  seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // leap second
  hundredths = static_cast<int>(now.tv_nsec / 10000000L);
}

int64_t OsUnixTime() {
  bool manual;
  return static_cast<int64_t>(WallNow(manual).tv_sec);
}

static void Stamp(const tm& t, char out[20]) {
  memcpy(out, "0000-00-00 00:00:00", 20);
  RtDecimal(out, (t.tm_year + 1900) % 10000, 4);  // the stamp keeps its width
  RtDecimal(out + 5, t.tm_mon + 1, 2);
  RtDecimal(out + 8, t.tm_mday, 2);
  RtDecimal(out + 11, t.tm_hour, 2);
  RtDecimal(out + 14, t.tm_min, 2);
  RtDecimal(out + 17, t.tm_sec > 59 ? 59 : t.tm_sec, 2);
}

void OsLocalStamp(char out[20]) {
  bool manual;
  timespec now = WallNow(manual);
  Stamp(LocalOf(now, manual), out);
}

int OsProcessId() { return static_cast<int>(getpid()); }

bool OsProcessAlive(int pid) {
  if (pid <= 0) return false;
  // EPERM: it runs, as another user.
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void OsSystemLog(const char* text) {
  char dir[4096];
  if (getcwd(dir, sizeof dir) == nullptr) snprintf(dir, sizeof dir, "?");
  openlog(program_invocation_short_name, LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%s (in %s)", text, dir);
  closelog();
}

// ============================================================ connection I/O

void OsWriteAll(int fd, const uint8_t* bytes, size_t count) {
  if (count == 0) {  // still one write, as every output is one write
    ssize_t ignored = write(fd, bytes, 0);
    (void)ignored;
    return;
  }
  while (count > 0) {
    ssize_t done = write(fd, bytes, count);
    if (done > 0) {
      bytes += done;
      count -= static_cast<size_t>(done);
    } else if (done < 0 && errno == EINTR) {
      OsEndIfSignalled();
      continue;
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      PollMain(p, 1000);
    } else {
      return;  // the caller is gone; the input side notices
    }
  }
}


// A second, non-blocking open of the terminal behind fd: the BBS's open
// file keeps its flags. Never for a pseudo-terminal master, whose reopen
// would make a new terminal.
static int OpenOwnTerminal(int fd) {
  int ptyNumber = 0;
  if (ioctl(fd, TIOCGPTN, &ptyNumber) == 0) return -1;
  int own = OsOpenTerminalOf(fd);
  if (own < 0) return -1;
  if (!OsSameFile(own, fd)) {
    close(own);
    return -1;
  }
  return own;
}

void OsSendForget() {
  if (S.route.own >= 0) close(S.route.own);
  S.route = SendRoute{};
}

// The route for fd, worked out on its first send: a door keeps its one
// connection, and a look at the descriptor on every write costs as much
// as a small send.
static SendRoute& RouteFor(int fd) {
  if (S.route.fd == fd) return S.route;
  struct stat st{};
  if (fstat(fd, &st) != 0) st = {};
  OsSendForget();
  S.route = SendRoute{fd, kSendPolled, -1};
  if (S_ISSOCK(st.st_mode)) {
    S.route.kind = kSendSocket;
  } else if (isatty(fd) == 1 && (S.route.own = OpenOwnTerminal(fd)) >= 0) {
    S.route.kind = kSendOwnTerminal;
  }
  return S.route;
}

// One attempt that never blocks: bytes taken, or -1 with errno (EAGAIN
// when the other end takes nothing now).
static ssize_t SendSome(const SendRoute& route, const uint8_t* bytes, size_t count) {
  switch (route.kind) {
    case kSendSocket:
      return send(route.fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    case kSendOwnTerminal:
      return write(route.own, bytes, count);
    case kSendPolled:
      break;
  }
  pollfd p{route.fd, POLLOUT, 0};
  int ready = poll(&p, 1, 0);
  if (ready < 0) return -1;
  if (ready == 0) {
    errno = EAGAIN;
    return -1;
  }
  if (p.revents & (POLLERR | POLLNVAL)) {
    errno = EPIPE;
    return -1;
  }
  // A pipe that polls writable takes PIPE_BUF bytes without blocking.
  return write(route.fd, bytes, count < PIPE_BUF ? count : PIPE_BUF);
}

OsSendResult OsSend(int fd, const uint8_t* bytes, size_t count, int32_t stallMs) {
  const SendRoute& route = RouteFor(fd);
  int waitFd = route.kind == kSendOwnTerminal ? route.own : fd;
  int64_t progress = OsMonotonicMs();
  size_t done = 0;
  for (;;) {
    ssize_t n = SendSome(route, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      if (done == count) return kOsSendDone;
      progress = OsMonotonicMs();
      continue;
    }
    if (n == 0) {
      if (count == 0) return kOsSendDone;
      continue;
    }
    if (errno == EINTR) {
      OsEndIfSignalled();
      continue;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) return kOsSendGone;
    int64_t left = stallMs > 0 ? stallMs - (OsMonotonicMs() - progress) : 1000;
    if (left <= 0) return kOsSendStalled;
    pollfd p{waitFd, POLLOUT, 0};
    // A termination signal ends the program from this wait as from any other.
    PollMain(p, static_cast<int>(left < 1000 ? left : 1000));
  }
}

OsReadResult OsReadByte(int fd, uint8_t& byte) {
  ssize_t got = read(fd, &byte, 1);
  if (got == 1) return kOsReadGot;
  if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return kOsReadNothing;
  return kOsReadGone;
}

bool OsPeerGone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool OsWaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  bool manual = timeoutMs >= 0 && WaitsAreManual();
  int r;
  do {
    r = poll(&p, 1, manual ? 0 : timeoutMs);
  } while (r < 0 && errno == EINTR);
  if (r == 0 && manual) OsClockAdvance(timeoutMs);
  return r > 0;
}

// ============================================================ events

int OsEventCreate() { return eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void OsEventSet(int event) {
  uint64_t one = 1;
  ssize_t ignored = write(event, &one, sizeof one);
  (void)ignored;
}

void OsEventClear(int event) {
  uint64_t count;
  ssize_t ignored = read(event, &count, sizeof count);
  (void)ignored;
}

bool OsEventWait(int event, int timeoutMs) {
  // Without an event (no descriptor left at its creation) the waiter looks
  // again often instead.
  if (event < 0 && (timeoutMs < 0 || timeoutMs > 10)) timeoutMs = 10;
  pollfd p{event, POLLIN, 0};
  return PollMain(p, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

bool OsWaitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  return PollMain(p, timeoutMs) > 0 && (p.revents & POLLOUT) != 0;
}

// ============================================================ thread

static void* ThreadTrampoline(void* arg) {
  reinterpret_cast<void (*)()>(arg)();
  return nullptr;
}

bool OsStartThread(void (*body)(), size_t stackBytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
#ifdef TAZVIK_SANITIZED
  // The sanitizer runtimes need far more stack than the reader itself.
  stackBytes = stackBytes < 1048576 ? 1048576 : stackBytes;
#endif
  pthread_attr_setstacksize(&attr, stackBytes);
  // The reader takes no signals: they belong to the main thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, ThreadTrampoline, reinterpret_cast<void*>(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  pthread_attr_destroy(&attr);
  return rc == 0;
}

// ============================================================ tests

void OsResetForTest() {
  S.idleHook = nullptr;
  S.idleAgainMs = -1;
  tRole.idleOwner = false;
  OsSendForget();
}
