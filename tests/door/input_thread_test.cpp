// The reader thread against the main thread: waking a waiting DoorReadKey,
// the no-missed-key rule, the full-queue pause, hang-ups, and DoorOpen on a
// real socket, pty or pipe. A door that was opened keeps its reader for the
// rest of the process, so every scenario runs in a child of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "door/door.h"
#include "door/input.h"
#include "sys/os.h"
#include "sys/exit.h"
#include "tests/support/harness.h"

#if defined(__SANITIZE_THREAD__)
// Any report fails the run, in children that end through _exit too.
extern "C" const char* __tsan_default_options() { return "halt_on_error=1"; }
#endif

using Clock = std::chrono::steady_clock;

static int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Generous: proves that nothing waits for a time-out, says nothing of speed.
constexpr int64_t kPromptMs = 1000;

// In a child: report what went wrong and end with a code the parent's
// expectation does not accept.
static void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "child check failed: %s\n", what);
  fflush(stderr);
  _exit(60);
}

// Children get this long before SIGALRM ends a hang.
static void LimitChild() { alarm(20); }

class InputThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }
  TempDir dir;
};

// ---------------------------------------------------------------- reader and waiter

// Threads are started in children only: the test process itself stays
// single-threaded, so forking it for each scenario is safe.

// The reader queues its keys once the main thread is seen in its wait.
static void WokenByTheReader() {
  LimitChild();
  DoorSetKeyTimeout(60000);
  const int waiter = ThreadId();
  std::thread reader([waiter] {
    Require(WaitUntilPolling(getpid(), waiter, 10000), "the main thread waits");
    DoorQueueKey('k');
    DoorQueueKey('l');
  });
  Clock::time_point start = Clock::now();
  Require(DoorReadKey() == 'k', "the first key");
  Require(MsSince(start) < kPromptMs, "woken at once");
  reader.join();
  Require(DoorReadKey() == 'l', "the second key");
  _exit(0);
}

TEST_F(InputThreadTest, WaitingReadKeyIsWokenByTheReader) {
  EXPECT_EXIT(WokenByTheReader(), ::testing::ExitedWithCode(0), "");
}

// The idle call sits between the emptiness test and the wait: a key that
// the reader queues right there must end the wait at once.
static void QueueFromAnotherThread() {
  std::thread reader([] { DoorQueueKey('q'); });
  reader.join();
}

static void QueuedRightBeforeTheWait() {
  LimitChild();
  DoorSetKeyTimeout(60000);
  OsSetIdleHook(QueueFromAnotherThread);
  Clock::time_point start = Clock::now();
  Require(DoorReadKey() == 'q', "the key");
  Require(MsSince(start) < kPromptMs, "not missed by the wait");
  _exit(0);
}

TEST_F(InputThreadTest, KeyQueuedRightBeforeTheWaitIsNotMissed) {
  EXPECT_EXIT(QueuedRightBeforeTheWait(), ::testing::ExitedWithCode(0), "");
}

static void OrderAcrossThreads() {
  LimitChild();
  DoorSetKeyTimeout(60000);
  constexpr int kKeys = 2000;  // several queue fills: the reader pauses while full
  std::thread reader([] {
    for (int i = 0; i < kKeys; i++) {
      while (DoorKeysWaiting() >= kDoorQueueSize) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      DoorQueueKey('a' + i % 26);
    }
  });
  std::string got;
  for (int i = 0; i < kKeys; i++) got += static_cast<char>(DoorReadKey());
  reader.join();
  std::string expected;
  for (int i = 0; i < kKeys; i++) expected += static_cast<char>('a' + i % 26);
  Require(got == expected, "every key once, in order");
  _exit(0);
}

TEST_F(InputThreadTest, KeysFromBothThreadsKeepTheirOrder) {
  EXPECT_EXIT(OrderAcrossThreads(), ::testing::ExitedWithCode(0), "");
}

static void HangUpWhileWaiting() {
  LimitChild();
  const int waiter = ThreadId();
  std::thread reader([waiter] {
    Require(WaitUntilPolling(getpid(), waiter, 10000), "the main thread waits");
    DoorQueueKey(-1);
  });
  reader.detach();
  DoorReadKey();  // the default two-minute wait: only the hang-up can end it in time
  _exit(61);
}

TEST_F(InputThreadTest, HangUpWakesAWaitingReadKey) {
  EXPECT_EXIT(HangUpWhileWaiting(), ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------- DoorOpen

// The door opened in `dir` on a fresh socketpair; returns the caller's end.
static int OpenDoorOnSocket(const std::string& dir, int& doorEnd) {
  signal(SIGPIPE, SIG_IGN);
  int fds[2];
  Require(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair");
  Require(chdir(dir.c_str()) == 0, "chdir");
  doorEnd = fds[0];
  DoorOpen(static_cast<uint16_t>(fds[0]));
  Require(!DoorIsLocal() && DoorHandle() == fds[0], "remote mode on the handle");
  return fds[1];
}

static void Send(int fd, const std::string& bytes) {
  Require(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "send");
}

// Typed keys, the extended key and the trace; then the caller hangs up.
static void TypeThenHangUp(const std::string& dir) {
  LimitChild();
  int door = -1;
  int caller = OpenDoorOnSocket(dir, door);
  Send(caller, std::string("a\r \x1b\0H", 6));
  Require(DoorReadKey() == 'a', "a");
  Require(DoorReadKey() == 13, "CR");
  Require(DoorReadKey() == 32, "blank");
  Require(DoorReadKey() == 27, "ESC");
  Require(DoorReadKeyExt() == 18432, "extended key 0 H");
  Send(caller, "zz");
  close(caller);
  Require(DoorReadKey() == 'z', "queued key after the hang-up");
  Require(DoorReadKey() == 'z', "second queued key after the hang-up");
  DoorReadKey();  // nothing left: the hang-up ends the program
  _exit(62);
}

TEST_F(InputThreadTest, ReaderQueuesTypedKeysAndAHangUpEndsTheDoor) {
  Clock::time_point start = Clock::now();
  EXPECT_EXIT(TypeThenHangUp(dir.path), ::testing::ExitedWithCode(1), "");
  EXPECT_LT(MsSince(start), 10000);  // far below the two-minute time-out
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "a<13><32><27><0>Hzz");
}

// The caller hangs up while the game is drawing, not waiting for a key.
static void HangUpDuringOutput(const std::string& dir) {
  LimitChild();
  int door = -1;
  int caller = OpenDoorOnSocket(dir, door);
  Send(caller, "p");
  Require(DoorReadKey() == 'p', "p");
  close(caller);
  for (;;) {
    DoorWrite(Text("frame"));
    DoorEndIfCallerGone();
    OsSleep(10);
  }
}

TEST_F(InputThreadTest, HangUpDuringOutputEndsTheDoor) {
  EXPECT_EXIT(HangUpDuringOutput(dir.path), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "p");
}

static void KeyWhileWaiting(const std::string& dir) {
  LimitChild();
  int door = -1;
  int caller = OpenDoorOnSocket(dir, door);
  Clock::time_point sent;
  const int waiter = ThreadId();
  std::thread typist([&] {
    Require(WaitUntilPolling(getpid(), waiter, 10000), "the main thread waits");
    sent = Clock::now();
    Send(caller, "w");
  });
  int key = DoorReadKey();
  Clock::time_point got = Clock::now();
  typist.join();
  Require(key == 'w', "the typed key");
  Require(got - sent < std::chrono::milliseconds(kPromptMs), "the key arrives promptly");
  RtExit(0);
}

TEST_F(InputThreadTest, WaitingReadKeyGetsATypedKeyPromptly) {
  EXPECT_EXIT(KeyWhileWaiting(dir.path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "w");
}

// Bytes waiting unread on the door's end of the connection.
static int Unread(int fd) {
  int n = -1;
  ioctl(fd, FIONREAD, &n);
  return n;
}

// Waits (bounded) until DoorKeysWaiting reaches want.
static bool WaitForQueue(int want) {
  Clock::time_point start = Clock::now();
  while (DoorKeysWaiting() != want) {
    if (MsSince(start) > 5000) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

static void FillTheQueue(const std::string& dir) {
  LimitChild();
  int door = -1;
  int caller = OpenDoorOnSocket(dir, door);
  std::string typed;
  for (int i = 0; i < 300; i++) typed += static_cast<char>('A' + i % 26);
  Send(caller, typed);
  Require(WaitForQueue(kDoorQueueSize), "queue fills");
  // The reader has looked at the full queue again since and read nothing.
  const uint32_t pauses = DoorReaderPausesForTest();
  Clock::time_point start = Clock::now();
  while (DoorReaderPausesForTest() < pauses + 2 && MsSince(start) < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Require(DoorReaderPausesForTest() >= pauses + 2, "the reader waits on the full queue");
  Require(DoorKeysWaiting() == kDoorQueueSize, "still full");
  Require(Unread(door) == 300 - kDoorQueueSize, "the rest waits in the connection");
  Require(DoorReadKey() == 'A', "oldest key first");
  Require(WaitForQueue(kDoorQueueSize), "reading resumes after one key is taken");
  Require(Unread(door) == 300 - kDoorQueueSize - 1, "exactly one more byte read");
  std::string got = "A";
  for (int i = 1; i < 300; i++) got += static_cast<char>(DoorReadKey());
  Require(got == typed, "every key in order");
  RtExit(0);
}

TEST_F(InputThreadTest, FullQueuePausesTheReader) {
  EXPECT_EXIT(FillTheQueue(dir.path), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra").size(), 300u);
}

// A connected caller who types nothing: the time-out ends the door.
static void SilentCaller(const std::string& dir) {
  LimitChild();
  int door = -1;
  int caller = OpenDoorOnSocket(dir, door);
  DoorSetKeyTimeout(200);
  Send(caller, "xy");
  Require(DoorReadKey() == 'x' && DoorReadKey() == 'y', "typed keys");
  DoorReadKey();
  _exit(63);
}

TEST_F(InputThreadTest, SilentCallerTimesOutWithCode1) {
  EXPECT_EXIT(SilentCaller(dir.path), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "xy");
}

// Local mode: keys come from standard input through the same queue, and
// the end of standard input ends the door.
static void LocalKeys(const std::string& dir) {
  LimitChild();
  int input[2];
  Require(pipe(input) == 0, "pipe");
  Require(dup2(input[0], 0) == 0, "stdin");
  Require(chdir(dir.c_str()) == 0, "chdir");
  DoorOpen(0);
  Require(DoorIsLocal() && DoorHandle() == 0, "local mode");
  Send(input[1], "zq");
  Require(DoorReadKey() == 'z' && DoorReadKey() == 'q', "local keys");
  close(input[1]);
  DoorReadKey();
  _exit(64);
}

TEST_F(InputThreadTest, LocalKeysAndTheEndOfLocalInput) {
  EXPECT_EXIT(LocalKeys(dir.path), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "zq");
}

// The trace cannot be created (the directory is gone): a fatal error end
// with the system's error number, before anything reaches the caller.
static void NoTraceFile(const std::string& dir, int door) {
  LimitChild();
  Require(chdir(dir.c_str()) == 0 && rmdir(dir.c_str()) == 0, "directory removed");
  DoorOpen(static_cast<uint16_t>(door));
  _exit(65);
}

TEST_F(InputThreadTest, TraceThatCannotBeCreatedIsFatal) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  std::string gone = dir.path + "/gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
  EXPECT_EXIT(NoTraceFile(gone, fds[0]), ::testing::ExitedWithCode(ENOENT), "");
  close(fds[0]);
  fcntl(fds[1], F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_LE(read(fds[1], &byte, 1), 0);
  close(fds[1]);
}

// A terminal handle is put into raw mode, and every end restores it.
static void OpenOnTerminal(const std::string& dir, int terminal) {
  LimitChild();
  Require(chdir(dir.c_str()) == 0, "chdir");
  DoorOpen(static_cast<uint16_t>(terminal));
  termios t{};
  Require(tcgetattr(terminal, &t) == 0, "tcgetattr");
  Require((t.c_lflag & (ECHO | ICANON | ISIG)) == 0, "raw mode");
  RtExit(0);
}

TEST_F(InputThreadTest, TerminalHandleIsRawWhileTheDoorRuns) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  EXPECT_EXIT(OpenOnTerminal(dir.path, terminal), ::testing::ExitedWithCode(0), "");
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(terminal);
  close(master);
}
