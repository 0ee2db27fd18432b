// Terminals: modes, sizes, and the operator's terminal drawn on without
// waiting.
#include "sys/terminal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sys/exit.h"

OsConnectionKind OsConnectionKindOf(int fd) {
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0) return kOsConnNone;
  if (S_ISSOCK(st.st_mode)) return kOsConnSocket;
  if (isatty(fd) == 1) return kOsConnTerminal;
  if (S_ISFIFO(st.st_mode)) return kOsConnPipe;
  if (S_ISREG(st.st_mode)) return kOsConnFile;
  return kOsConnOther;
}

bool OsIsTerminal(int fd) { return isatty(fd) == 1; }

bool OsTerminalAddsCr(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return false;
  return (modes.c_oflag & OPOST) != 0 && (modes.c_oflag & ONLCR) != 0;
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

// ============================================================ modes

constexpr int kMaxSavedTerminals = 4;
struct SavedTerminal {
  int fd;
  termios settings;
};
// The terminals made raw, as they were found. Main thread: made raw at
// start-up, put back by the exit procedure on the thread that ends.
struct RawTerminals {
  SavedTerminal saved[kMaxSavedTerminals] = {};
  int count = 0;
};
static RawTerminals R;

void OsRawMode(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  bool known = false;
  for (int i = 0; i < R.count; i++) known |= R.saved[i].fd == fd;
  // The one registration of the restore, before the first change: every
  // end of the program puts back every terminal made raw, once.
  if (R.count == 0) RtAddExitProc(OsRestoreTerminals);
  if (!known && R.count < kMaxSavedTerminals) R.saved[R.count++] = {fd, t};
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // At once, not after the output drained: a terminal that reads nothing
  // (stopped, or its window frozen) would otherwise hold the door here.
  tcsetattr(fd, TCSANOW, &t);
  tcflush(fd, TCIFLUSH);
}

void OsRestoreTerminals() {
  for (int i = 0; i < R.count; i++) tcsetattr(R.saved[i].fd, TCSANOW, &R.saved[i].settings);
  R.count = 0;
}

void OsTerminalsResetForTest() { R = RawTerminals{}; }

void OsDiscardInput(int fd) { tcflush(fd, TCIFLUSH); }

// ============================================================ the operator's terminal

// A new open of the same terminal: O_NONBLOCK then belongs to our own open
// file alone, while the descriptor we were given (shared with the BBS and
// whatever else it started) keeps its flags even if we are killed.
int OsOpenTerminalOf(int fd) {
  if (!OsIsTerminal(fd)) return -1;
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  int own = open(path, kFlags);
  if (own < 0) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    own = open(name, kFlags);
  }
  if (own >= 0 && !OsIsTerminal(own)) {
    close(own);
    own = -1;
  }
  return own;
}

long OsWriteSome(int fd, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return done > 0 ? static_cast<long>(done) : -1;
    }
  }
  return static_cast<long>(done);
}

bool OsTryLock(int fd) {
  int rc;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}
