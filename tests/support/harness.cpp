// Shared test support.
#include "tests/support/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bbs/sysoplog.h"
#include "console/console.h"
#include "console/glyphs.h"
#include "door/door.h"
#include "door/input.h"
#include "door/mirror.h"
#include "game/board.h"
#include "game/flow.h"
#include "game/highscore.h"
#include "game/play.h"
#include "game/recording.h"
#include "sys/exit.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/terminal.h"
#include "text/codes.h"

// ================================================================ in process

// Every unit's reset, the lowest folder first.
void ResetAll() {
  RtResetForTest();
  OsResetForTest();
  OsSignalsResetForTest();
  OsTerminalsResetForTest();
  ConsoleResetForTest();
  ConsoleKeysResetForTest();
  MirrorReset();
  DoorConnectionResetForTest();
  DoorOutputResetForTest();
  DoorResetForTest();
  LogForgetForTest();
  RecordingResetForTest();
  BoardResetForTest();
  FlowResetForTest();
  HighScoreResetForTest();
  PlaySetStepHook(nullptr);
}

void ResetForGame(int32_t keyTimeoutMs) {
  ResetAll();
  // After the reset, so that the timeout is set on fresh state and is not wiped with the rest.
  DoorSetKeyTimeout(keyTimeoutMs, true);
}

ManualClock::ManualClock(int64_t start) : startMs(start) { OsClockUseManual(start); }

ManualClock::~ManualClock() { OsClockUseReal(); }

// OsMonotonicMs reads the manual clock while this object lives, so the result is the time the code
// under test let pass, not real time.
int64_t ManualClock::Elapsed() const { return OsMonotonicMs() - startMs; }

// 4 << 20 is 4194304 bytes, four times Capture's default: a test can let the door draw a lot
// before it reads the first byte.
Wire::Wire(CaptureKind kind) : capture(kind, 4 << 20) { DoorConnect(static_cast<uint16_t>(capture.door)); }

Wire::~Wire() { DoorConnect(0); }

std::string ConsoleRowText(int row) {
  // Columns and rows count from 1. The string has one glyph a column but can have more bytes than
  // columns, since a CP437 line character takes three bytes in UTF-8.
  std::string line;
  for (int x = 1; x <= kConsoleColumns; x++) line += Cp437ToUtf8(ConsoleCellAt(x, row).ch);
  return line;
}

std::string ConsoleDump(bool attrs) {
  std::string out;
  for (int y = 1; y <= kConsoleRows; y++) out += ConsoleRowText(y) + "\n";
  if (!attrs) return out;
  // Two hex digits and the closing zero; an attribute of 7 is written as 07, so the columns of the
  // dump stay aligned.
  char hex[4];
  for (int y = 1; y <= kConsoleRows; y++) {
    for (int x = 1; x <= kConsoleColumns; x++) {
      snprintf(hex, sizeof hex, "%02X", ConsoleCellAt(x, y).attr);
      out += hex;
    }
    out += "\n";
  }
  out += "cursor " + std::to_string(ConsoleWhereX()) + " " + std::to_string(ConsoleWhereY()) + "\n";
  return out;
}

bool AnsiScreenAvailable() {
  // -1 is "not tried yet". The probe starts a node process, so its answer is kept for the rest of
  // the run.
  static int known = -1;
  if (known < 0) {
    std::string probe = AnsiScreen("x", "");
    known = probe.size() > 0 ? 1 : 0;
  }
  return known == 1;
}

std::string AnsiScreen(const std::string& bytes, const std::string& extra) {
  char path[] = "/tmp/tazvik-ansi-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return "";
  ssize_t ignored = write(fd, bytes.data(), bytes.size());
  (void)ignored;
  close(fd);
  std::string out;
  // `extra` goes in unquoted and may carry several arguments. Errors are dropped inside the
  // command, because RunShell would otherwise mix them into the picture.
  if (RunShell("node " + Quote(TAZVIK_ANSI_SCREEN) + " " + extra + " " + Quote(path) + " 2>/dev/null", out) != 0) {
    // Half a picture from a failed run is thrown away, so a failure always reads as an empty
    // string.
    out.clear();
  }
  unlink(path);
  return out;
}

// ================================================================ waits seen from outside

int ThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

bool ThreadPolling(int pid, int tid) {
  // The number of the system call a blocked thread is in, "running" when
  // it runs, -1 when it is blocked outside one.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  // "running" is not a number, so the extraction fails and the thread counts as not polling, as it
  // does when the file cannot be opened.
  if (!(in >> number)) return false;
#ifdef SYS_poll
  // Some architectures have no poll call of their own and reach the kernel through ppoll alone.
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

static int64_t NowMs();

bool WaitUntilPolling(int pid, int tid, int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  while (!ThreadPolling(pid, tid)) {
    // The state is looked at before the clock, so a thread that is already polling gives true even
    // with a timeout of 0.
    if (NowMs() >= end) return false;
    usleep(1000);
  }
  return true;
}

// ================================================================ files

TempDir::TempDir() {
  char tmpl[] = "/tmp/tazvik-test-XXXXXX";
  path = mkdtemp(tmpl);
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  std::ofstream(path + "/" + name, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(path + "/" + name); }

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // Everything directly in the directory, folders and dot files included; a directory that cannot
  // be read gives an empty list.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool TempDir::Exists(const std::string& name) const { return access((path + "/" + name).c_str(), F_OK) == 0; }

void TempDir::CopyFixture(const std::string& from, const std::string& name) const {
  // A path from the root is taken as it stands, anything else is looked up under the fixtures.
  std::string source = from[0] == '/' ? from : std::string(TAZVIK_FIXTURES) + "/" + from;
  Write(name, ReadFile(source));
}

ChangeDir::ChangeDir(const std::string& dir) {
  char buf[4096];
  old = getcwd(buf, sizeof buf) ? buf : "/";
  // The working directory belongs to the whole process. Going on after a failure would let the
  // test read and write in the wrong place, so it ends here.
  if (chdir(dir.c_str()) != 0) abort();
}

ChangeDir::~ChangeDir() {
  if (chdir(old.c_str()) != 0) abort();
}

// ================================================================ the binary

DoorProcess::DoorProcess(const std::string& dir, const std::vector<std::string>& args, const std::string& binary)
    : DoorProcess(LaunchPlan{.binary = binary, .args = args, .dir = dir}) {}

DoorProcess::DoorProcess(LaunchPlan plan) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) abort();
  if (plan.binary.empty()) plan.binary = TAZVIK_BINARY;
  // Output goes to the pipe only where the plan names no descriptor of its own. Both streams share
  // the one pipe, so Stdout returns them mixed in the order written.
  if (plan.stdoutFd < 0) plan.stdoutFd = out[1];
  if (plan.stderrFd < 0) plan.stderrFd = out[1];
  Launched launched = Launch(plan);
  if (launched.pid < 0) abort();
  // Our copy of the writing end has to go, or the pipe would never come to its end for the reader.
  close(out[1]);
  pid = launched.pid;
  caller = launched.caller;
  stdoutFd = out[0];
  fcntl(stdoutFd, F_SETFL, O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
  // Wait sets pid to -1 once it has reaped the process, so the destructor never signals a number
  // that may belong to another process by then.
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (caller >= 0) close(caller);
  if (stdoutFd >= 0) close(stdoutFd);
}

void DoorProcess::Send(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(caller, keys.data() + done, keys.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else {
      Drain(5);  // the door may be blocked writing to us
    }
  }
}

// False stands for silence, the far end's closing and an error alike; callers go by their own
// clock or by the process's end. One call takes at most 8192 bytes.
static bool ReadSome(int fd, std::string& into, int waitMs) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  char buf[8192];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n <= 0) return false;
  into.append(buf, static_cast<size_t>(n));
  return true;
}

static int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

size_t DoorProcess::WaitFor(const std::string& pattern, int timeoutMs, size_t from) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    // Searches all that was received from `from` on, so text that came in during an earlier call
    // is found without waiting. To look for the next showing of the same text, pass the place
    // found plus the pattern's length.
    size_t at = received.find(pattern, from);
    if (at != std::string::npos) return at;
    int64_t left = end - NowMs();
    if (left <= 0) return std::string::npos;
    ReadSome(caller, received, static_cast<int>(left < 50 ? left : 50));
  }
}

void DoorProcess::Drain(int ms) {
  int64_t end = NowMs() + ms;
  while (NowMs() < end) ReadSome(caller, received, static_cast<int>(end - NowMs()));
}

// Waits until the main thread, whose id equals the pid, is blocked in poll and all it wrote has
// been read. False when time runs out or the process ends first.
bool DoorProcess::WaitUntilWaiting(int timeoutMs) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    while (ReadSome(caller, received, 0)) {
    }
    // Read once more after the look at the thread: it may have written between the emptying above
    // and going to poll. Only silence after that shows that the output is complete.
    if (ThreadPolling(pid, pid) && !ReadSome(caller, received, 0)) return true;
    siginfo_t ended{};
    // Looked at, not reaped: Wait still gets the exit code.
    waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT);
    if (NowMs() >= end || ended.si_pid == pid) return false;
    ReadSome(caller, received, 1);
  }
}

void DoorProcess::HangUp() {
  if (caller >= 0) close(caller);
  // -1 turns later reads into plain misses and keeps the destructor from closing the descriptor
  // twice.
  caller = -1;
}

int DoorProcess::Wait(int timeoutMs, const std::function<void()>& meanwhile) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    int r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      pid = -1;
      // What the door sent just before its end still lies in the socket and is collected before
      // the code is returned.
      while (ReadSome(caller, received, 0)) {
      }
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // As a shell reports it: a door ended by SIGKILL gives 137, apart from -1, which means that
      // it was killed here for taking too long.
      return 128 + WTERMSIG(status);
    }
    if (NowMs() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = -1;
      return -1;
    }
    if (meanwhile) meanwhile();
    // Reading goes on during the wait, since a door blocked in a write to a full socket would
    // never come to its end.
    if (!ReadSome(caller, received, 10)) usleep(2000);
  }
}

std::string DoorProcess::Stdout() {
  std::string out;
  while (ReadSome(stdoutFd, out, 0)) {
  }
  return out;
}

OperatorTerminal::OperatorTerminal() {
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
  name = ptsname(master);
  // Non-blocking, because Fill and LeftToRead go on until the terminal refuses and would hang
  // otherwise. O_NOCTTY keeps it from becoming the test's own controlling terminal.
  terminal = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (terminal < 0) abort();
  // Rows come first: 25 lines of 80 columns.
  winsize size{25, 80, 0, 0};
  ioctl(terminal, TIOCSWINSZ, &size);
  fcntl(master, F_SETFL, O_NONBLOCK);
}

OperatorTerminal::~OperatorTerminal() {
  close(terminal);
  close(master);
}

std::function<void()> OperatorTerminal::AsStandardOutput() const {
  std::string path = name;
  // The hook holds its own copy of the path and does not depend on this object.
  return [path] {
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) _exit(97);
    dup2(fd, 1);
    close(fd);
  };
}

std::function<void()> OperatorTerminal::AsOwnTerminal() const {
  std::string path = name;
  return [path] {
    // A new session comes first: only a session leader without a controlling terminal gets one by
    // opening it.
    setsid();
    int fd = open(path.c_str(), O_RDWR);  // the session's first terminal: its controlling one
    if (fd < 0) _exit(97);
    dup2(fd, 0);
    dup2(fd, 1);
    close(fd);
  };
}

size_t OperatorTerminal::Fill() {
  std::string junk(4096, 'x');
  size_t total = 0;
  for (;;) {
    // Nobody reads the master meanwhile, so the terminal's buffer fills up until a write is
    // refused. The sum tells how much went in.
    ssize_t n = write(terminal, junk.data(), junk.size());
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
  }
}

void OperatorTerminal::Type(const std::string& keys) {
  if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) abort();
}

void OperatorTerminal::Read(int ms) {
  int64_t end = NowMs() + ms;
  // Reads at least once, even with 0 ms.
  do {
    ReadSome(master, seen, 10);
  } while (NowMs() < end);
}

size_t OperatorTerminal::WaitFor(const std::string& pattern, int timeoutMs, size_t from) {
  int64_t end = NowMs() + timeoutMs;
  for (;;) {
    size_t at = seen.find(pattern, from);
    // The search comes before the look at the clock, so what the last read brought in still
    // counts.
    if (at != std::string::npos || NowMs() >= end) return at;
    ReadSome(master, seen, 20);
  }
}

struct termios OperatorTerminal::Modes() const {
  struct termios t{};
  if (tcgetattr(terminal, &t) != 0) abort();
  return t;
}

std::string OperatorTerminal::LeftToRead() {
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(terminal, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

int RunToEnd(const std::string& dir, const std::vector<std::string>& args, std::string& out, int timeoutMs) {
  DoorProcess p(dir, args);
  // Hung up before the wait: this is for runs that need no caller.
  p.HangUp();
  int code = p.Wait(timeoutMs);
  out = p.Stdout();
  return code;
}

std::string Esc(const std::string& rest) { return static_cast<char>(kEsc) + rest; }

// ================================================================ text and commands

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  // "a\n\nb\n" gives "a", "" and "b": an empty line is kept, but the last line end opens no
  // further one.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> Utf8Glyphs(const std::string& text) {
  std::vector<std::string> glyphs;
  for (size_t at = 0; at < text.size();) {
    uint8_t lead = static_cast<uint8_t>(text[at]);
    // The lead byte tells the length: 0x41 stands alone, 0xC3 starts two bytes, 0xE2 three. The
    // text has to be valid UTF-8 and `at` has to stand on a lead byte.
    size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    glyphs.push_back(text.substr(at, n));
    at += n;
  }
  return glyphs;
}

// For words without a single quote in them, which would end the quoting early.
std::string Quote(const std::string& word) { return "'" + word + "'"; }

int RunShell(const std::string& command, std::string& out) {
  out.clear();
  // The braces make the redirection cover the whole command, also when it is several joined by
  // semicolons.
  FILE* p = popen(("{ " + command + "; } 2>&1").c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(const std::function<void()>& body, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) return -2;
  // Whatever stdio still holds would be copied by the fork and could be written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    close(fds[1]);
    RtResetForTest();
    body();
    _exit(250);  // the body should not return
  }
  // While the parent held the writing end open, the read below would never see the child's end.
  close(fds[1]);
  out.clear();
  int waitedMs = 0;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    // Only silent rounds count towards the limit: 20 seconds without a byte end the child, while
    // one that keeps writing may take longer.
    int r = poll(&p, 1, 100);
    if (r > 0) {
      char buf[512];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    } else if ((waitedMs += 100) > 20000) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fds[0]);
      return -1;
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
