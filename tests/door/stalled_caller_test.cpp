// A caller who stays connected but stops reading: the whole door (its
// reader thread, the game, the trace) runs in a child with a short stall
// limit, as the BBS would start it on a socket, and must end as on a
// hang-up: exit code 1, every key taken in the trace, the table untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "door/door.h"
#include "door/input.h"
#include "game/flow.h"
#include "sys/os.h"
#include "sys/signals.h"
#include "sys/exit.h"
#include "tests/support/harness.h"

namespace {

TEST(StalledCaller, NeverReadingAHugeScreenEndsTheDoorAsAHangUp) {
  TempDir dir;
  for (const char* screen : {"Tazvik.Ope", "Tazvik.Wow", "Tazvik.Fam"}) {
    dir.CopyFixture(std::string("e2e/") + screen, screen);
  }
  dir.CopyFixture("e2e/crash.lvl", "Tazvik.1");
  // Far more than any connection buffers.
  dir.Write("Tazvik.GOv", std::string(4u << 20, 'G'));
  constexpr int32_t kStallMs = 300;

  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(30);  // a hang fails the test instead of blocking it
    close(fds[1]);
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    if (chdir(dir.path.c_str()) != 0) _exit(99);
    ResetAll();
    OsInstallSignals(1);
    DoorSetStallTimeout(kStallMs);
    DoorOpen(static_cast<uint16_t>(fds[0]));
    RunGame(GameSetup{});
    RtExit(0);
  }
  close(fds[0]);
  // Open; right, eat two, reverse into the body: the game-over screen.
  const std::string keys = " 6..4";
  ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  int64_t start = OsMonotonicMs();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  int64_t took = OsMonotonicMs() - start;
  close(fds[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_GE(took, kStallMs);
  EXPECT_LT(took, 20000);
  EXPECT_EQ(dir.Read("Kestrap.Tra"), "<32>6..4");
  EXPECT_FALSE(dir.Exists("Tazvik.HiS"));
  EXPECT_FALSE(dir.Exists("Tazvik.Lck"));
}

}  // namespace
