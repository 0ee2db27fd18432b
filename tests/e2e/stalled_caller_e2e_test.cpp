// The built-in stall limit on the real binary, with no test setting in
// the way: a caller who stays connected but takes no byte frees the node
// after two minutes, as on a hang-up, and not a moment sooner (a slow
// line must not be cut off).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/e2e.h"

TEST(StalledCallerE2e, BuiltInLimitIsTwoMinutesThenAHangUp) {
  TempDir dir;
  MakeGameDir(dir, {"crash"});
  // Far more than the least buffer a connection has: the opening screen
  // alone leaves the door waiting on its writes.
  dir.Write("Tazvik.Ope", std::string(64u << 10, 'O'));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int least = 1;  // raised by the kernel to its minimum
  ASSERT_EQ(setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &least, sizeof least), 0);
  // pair[0] is the caller's end: never read.
  DoorProcess door(LaunchPlan{.args = {"%H"}, .dir = dir.path, .connection = pair[1]});
  close(pair[1]);

  // Still waiting on the caller well after the first minute and a half.
  std::this_thread::sleep_for(std::chrono::seconds(110));
  int status = 0;
  ASSERT_EQ(waitpid(door.pid, &status, WNOHANG), 0) << "the door ended before two minutes";

  EXPECT_EQ(door.Wait(40000), 1);
  close(pair[0]);
  std::vector<std::string> log = SplitLines(dir.Read("Tazvik.Log"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find(" end: hang-up, exit code 1,"), std::string::npos) << log[1];
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "");
}
