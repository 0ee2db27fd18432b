// POSIX implementation of the operating-system stand-ins.
#include "sys/os.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sys/runtime.h"

// ============================================================ idle and time

static void (*gIdleHook)() = nullptr;
// The hook draws for the thread that installed it; the reader thread's
// sleeps must not touch the display.
static thread_local bool tIdleOwner = false;

void OsSetIdleHook(void (*hook)()) {
  gIdleHook = hook;
  tIdleOwner = true;
}

void OsIdle() {
  if (tIdleOwner && gIdleHook) gIdleHook();
}

void OsSleep(int32_t ms) {
  OsIdle();
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int64_t OsMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void OsTimeOfDay(int& hours, int& minutes, int& seconds, int& hundredths) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  hours = local.tm_hour;
  minutes = local.tm_min;
  seconds = local.tm_sec > 59 ? 59 : local.tm_sec;  // leap second
  hundredths = static_cast<int>(now.tv_nsec / 10000000L);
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
      continue;
    } else if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return;  // the caller is gone; the input side notices
    }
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
  int r;
  do {
    r = poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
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

// ============================================================ terminals

bool OsIsTerminal(int fd) { return isatty(fd) == 1; }

bool OsIsValidFd(int fd) {
  struct stat st{};
  return fd >= 0 && fstat(fd, &st) == 0;
}

bool OsSameFile(int fdA, int fdB) {
  struct stat a{}, b{};
  if (fstat(fdA, &a) != 0 || fstat(fdB, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

bool OsTerminalSize(int fd, int& columns, int& rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  columns = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

constexpr int kMaxSavedTerminals = 4;
struct SavedTerminal {
  int fd;
  termios settings;
};
static SavedTerminal gSaved[kMaxSavedTerminals];
static int gSavedCount = 0;

void OsRawMode(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  bool known = false;
  for (int i = 0; i < gSavedCount; i++) known |= gSaved[i].fd == fd;
  if (!known && gSavedCount < kMaxSavedTerminals) gSaved[gSavedCount++] = {fd, t};
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSAFLUSH, &t);
}

void OsRestoreTerminals() {
  for (int i = 0; i < gSavedCount; i++) tcsetattr(gSaved[i].fd, TCSANOW, &gSaved[i].settings);
}

// ============================================================ signals

static int gTerminateCode = 1;
static volatile sig_atomic_t gResized = 0;

static void OnTerminate(int) {
  if (RtExiting()) return;  // already on the way out
  RtExit(gTerminateCode);
}
static void OnResize(int) { gResized = 1; }

void OsInstallSignals(int terminateExitCode) {
  gTerminateCode = terminateExitCode;
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write fail (a fatal error end that keeps
  // the old high-score table) instead of killing the door.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  sa.sa_handler = OnTerminate;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct sigaction wa{};
  sigemptyset(&wa.sa_mask);
  wa.sa_handler = OnResize;
  wa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &wa, nullptr);
}

bool OsTakeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}
