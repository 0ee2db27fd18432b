// Sending to a caller who stops reading: on a socket, a pipe and a
// terminal the send gives up after the stall limit instead of waiting
// forever, leaves the shared descriptor's flags alone, carries on once the
// caller reads again, and tells a hang-up apart (on the manual clock, so
// the limit is met to the millisecond). A caller who reads slowly but
// steadily is never cut off: that one runs on the real clock, paced by a
// reader thread of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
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

// The limit counts from the last byte taken, not from the start of the
// send: a caller reading a little every 100 ms gets a screen that takes
// many times the limit to arrive.
TEST_P(SendTest, SlowButSteadyCallerGetsEverything) {
  Connection c = Open(GetParam());
  ASSERT_GE(c.door, 0);
  constexpr size_t kTotal = 1u << 20;
  std::atomic<bool> done{false};
  std::atomic<size_t> received{0};
  std::thread reader([&] {
    while (!done.load() && received.load() < kTotal) {
      received += Drain(c.caller, 64 * 1024);
      usleep(100 * 1000);
    }
  });
  const std::string screen(kTotal, 'y');
  int64_t start = OsMonotonicMs();
  OsSendResult r = OsSend(c.door, reinterpret_cast<const uint8_t*>(screen.data()), screen.size(), 300);
  int64_t took = Since(start);
  done = true;
  reader.join();
  EXPECT_EQ(r, kOsSendDone);
  EXPECT_GT(took, 300) << "the caller's pace, not the limit, set the time";
  close(c.door);
  close(c.caller);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SendTest, ::testing::Values("socket", "pipe", "terminal"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
