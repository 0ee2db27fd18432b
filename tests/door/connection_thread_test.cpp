// Sending to a caller who stops reading: on a socket, a pipe and a
// terminal the send gives up after the stall limit instead of waiting
// forever, leaves the shared descriptor's flags alone, carries on once the
// caller reads again, and tells a hang-up apart. A caller who reads slowly
// but steadily is never cut off. All on the manual clock, so the limit is
// met to the millisecond.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "sys/os.h"
#include "tests/support/harness.h"

namespace {

struct Connection {
  const char* kind;
  int door = -1;    // what the door sends to
  int caller = -1;  // the caller's end
};

// Each case's descriptor number may be the last case's, now another kind.
Connection Open(const std::string& kind) {
  OsSendForget();
  Connection c{};
  int fds[2] = {-1, -1};
  if (kind == "socket") {
    c.kind = "socket";
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      c.door = fds[0];
      c.caller = fds[1];
    }
  } else if (kind == "pipe") {
    c.kind = "pipe";
    if (pipe(fds) == 0) {
      c.door = fds[1];
      c.caller = fds[0];
    }
  } else {
    c.kind = "terminal";
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
      termios raw{};
      tcgetattr(slave, &raw);
      cfmakeraw(&raw);
      tcsetattr(slave, TCSANOW, &raw);
      c.door = slave;
      c.caller = master;
    }
  }
  return c;
}

// Reads what is there now, up to max bytes.
size_t Drain(int fd, size_t max) {
  size_t got = 0;
  char buf[65536];
  while (got < max) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    ssize_t n = read(fd, buf, sizeof buf < max - got ? sizeof buf : max - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

int64_t Since(int64_t start) { return OsMonotonicMs() - start; }

class SendTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_P(SendTest, StalledCallerEndsTheSendAndTheFlagsStayAlone) {
  ManualClock clock;
  Connection c = Open(GetParam());
  ASSERT_GE(c.door, 0);
  const int flagsBefore = fcntl(c.door, F_GETFL);
  ASSERT_EQ(flagsBefore & O_NONBLOCK, 0);
  const std::string block(4096, 'x');
  constexpr int32_t kStallMs = 200;

  OsSendResult r = kOsSendDone;
  int64_t lastCall = 0;
  size_t sent = 0;
  while (r == kOsSendDone && sent < (64u << 20)) {
    int64_t start = OsMonotonicMs();
    r = OsSend(c.door, reinterpret_cast<const uint8_t*>(block.data()), block.size(), kStallMs);
    lastCall = Since(start);
    sent += block.size();
  }
  EXPECT_EQ(r, kOsSendStalled) << "after " << sent << " bytes";
  EXPECT_EQ(lastCall, kStallMs);
  EXPECT_EQ(fcntl(c.door, F_GETFL), flagsBefore) << "the BBS's descriptor must keep its flags";

  // Once the caller reads again, the door is heard again.
  Drain(c.caller, 1u << 30);
  EXPECT_EQ(OsSend(c.door, reinterpret_cast<const uint8_t*>("ok"), 2, kStallMs), kOsSendDone);
  std::string tail(4096, '\0');
  size_t got = 0;
  for (int i = 0; i < 100 && got < 2; i++) {
    pollfd p{c.caller, POLLIN, 50};
    if (poll(&p, 1, 50) > 0) {
      ssize_t n = read(c.caller, tail.data() + got, tail.size() - got);
      if (n > 0) got += static_cast<size_t>(n);
    }
  }
  EXPECT_EQ(tail.substr(0, got).substr(got >= 2 ? got - 2 : 0), "ok");

  // A hang-up is no stall: the send ends at once.
  close(c.caller);
  int64_t start = OsMonotonicMs();
  r = kOsSendDone;
  for (int i = 0; i < 64 && r == kOsSendDone; i++) {
    r = OsSend(c.door, reinterpret_cast<const uint8_t*>(block.data()), block.size(), 60000);
  }
  EXPECT_EQ(r, kOsSendGone);
  EXPECT_EQ(Since(start), 0) << "not one wait";
  close(c.door);
}

// Bytes waiting unread at fd.
int Unread(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// The limit counts from the last byte taken, not from the start of the
// send: a caller who takes what is there every 100 ms gets a screen that
// takes many times the limit to arrive. The send runs on a thread of its
// own, whose waits are real; the caller moves the manual clock: each time
// the sender has filled the line and waits for room, 100 ms pass before
// the caller reads what the line holds.
TEST_P(SendTest, SlowButSteadyCallerGetsEverything) {
  ManualClock clock;
  Connection c = Open(GetParam());
  ASSERT_GE(c.door, 0);
  constexpr size_t kTotal = 4u << 20;  // many times what any of the lines holds
  constexpr int32_t kStallMs = 300;
  const std::string screen(kTotal, 'y');
  std::atomic<int> sender{0};
  std::atomic<bool> done{false};
  OsSendResult r = kOsSendGone;
  int64_t took = -1;
  std::thread send([&] {
    sender = ThreadId();
    int64_t start = OsMonotonicMs();
    r = OsSend(c.door, reinterpret_cast<const uint8_t*>(screen.data()), screen.size(), kStallMs);
    took = Since(start);
    done = true;
  });
  size_t received = 0;
  while (!done.load()) {
    // Filled again since the last read, and waiting: not the old wait.
    if (sender.load() == 0 || Unread(c.caller) == 0 || !ThreadPolling(getpid(), sender.load())) {
      usleep(100);
      continue;
    }
    OsClockAdvance(100);
    // What the line held, and no more: what the sender adds meanwhile
    // waits for the next round.
    received += Drain(c.caller, static_cast<size_t>(Unread(c.caller)));
  }
  send.join();
  received += Drain(c.caller, kTotal);
  EXPECT_EQ(r, kOsSendDone);
  EXPECT_EQ(received, kTotal);
  EXPECT_GT(took, kStallMs) << "the caller's pace, not the limit, set the time";
  close(c.door);
  close(c.caller);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SendTest, ::testing::Values("socket", "pipe", "terminal"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
