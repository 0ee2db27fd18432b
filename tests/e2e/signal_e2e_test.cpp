// The BBS ending a door with a signal, on the real binary: wherever the
// door waits it ends promptly with exit code 1, its trace exact and the
// operator's terminal given back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <termios.h>

#include <algorithm>
#include <string>

#include "tests/support/e2e.h"

static const size_t npos = std::string::npos;


struct WaitCase {
  const char* where;
  const char* level;
  bool viewStalled;     // the operator's terminal takes nothing
  const char* keys;
  std::string waitFor;  // seen by the caller once the door waits there
  int signal;
  const char* trace;
};

TEST(Signal, EndsTheDoorWhereverItWaits) {
  const WaitCase cases[] = {
      {"opening screen, waiting for a key", "corridor", false, "", "OPENING", SIGTERM, ""},
      {"quit prompt", "corridor", false, " \x1b", "(Y/N) ?", SIGTERM, "<32><27>"},
      {"snake moving, pace sleeps", "corridor", false, " 6", HeadAt(5, 2), SIGHUP, "<32>6"},
      {"crash animation", "crash", false, " 6..4", "OO", SIGTERM, "<32>6..4"},
      {"view stalled", "corridor", true, " 6", HeadAt(5, 2), SIGINT, "<32>6"},
  };
  for (const WaitCase& c : cases) {
    TempDir dir;
    MakeGameDir(dir, {c.level});
    OperatorTerminal op;
    termios before = op.Modes();
    if (c.viewStalled) {
      ASSERT_GT(op.Fill(), 0u);
    }
    DoorProcess door(DoorWithView(dir.path, op));
    door.Send(c.keys);
    ASSERT_NE(door.WaitFor(c.waitFor, 10000), npos) << c.where;
    kill(door.pid, c.signal);
    EXPECT_EQ(door.Wait(2000), 1) << c.where;
    EXPECT_EQ(dir.Read("Kestrap.Tra"), c.trace) << c.where;
    termios after = op.Modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag) << c.where;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << c.where;
    if (!c.viewStalled) {
      op.Read(100);
      ASSERT_GE(op.seen.size(), kViewLeave.size()) << c.where;
      EXPECT_EQ(op.seen.substr(op.seen.size() - kViewLeave.size()), kViewLeave) << c.where;
    }
  }
}

// Keys flood the quit prompt, which traces every one it refuses; the
// signal lands while the trace is being written block after block. The
// trace is what the door took, each key once: a prefix of what was sent.
TEST(Signal, TraceStaysExactWhenTheSignalLandsDuringHeavyTraceWrites) {
  std::string flood;
  while (flood.size() < 100000) flood += "ABCDEFGHIJKLM";  // neither Y nor N
  for (off_t killAt : {4096, 2 * 4096 + 1}) {
    TempDir dir;
    MakeGameDir(dir, {"corridor"});
    DoorProcess door(dir.path, {"%H"});
    door.Send(" \x1b");
    ASSERT_NE(door.WaitFor("(Y/N) ?", 10000), npos);
    // Keys keep coming until the trace on disk has grown past killAt.
    const std::string tracePath = dir.path + "/Kestrap.Tra";
    size_t sent = 0;
    struct stat st{};
    for (int spins = 0; stat(tracePath.c_str(), &st) != 0 || st.st_size < killAt; spins++) {
      ASSERT_LT(spins, 20000) << "the door stopped taking keys";
      ssize_t n = write(door.caller, flood.data() + sent, std::min<size_t>(4096, flood.size() - sent));
      if (n > 0) sent += static_cast<size_t>(n);
      door.Drain(1);
    }
    kill(door.pid, SIGTERM);
    EXPECT_EQ(door.Wait(2000), 1) << killAt;
    std::string trace = dir.Read("Kestrap.Tra");
    const std::string head = "<32><27>";
    ASSERT_EQ(trace.substr(0, head.size()), head) << killAt;
    std::string taken = trace.substr(head.size());
    EXPECT_GE(taken.size() + head.size(), static_cast<size_t>(killAt));
    ASSERT_LE(taken.size(), sent);
    EXPECT_TRUE(taken == flood.substr(0, taken.size())) << "the trace is not a prefix of the keys, at " << killAt;
  }
}
