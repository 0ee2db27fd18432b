// Raw mode and its restore: every end of the program gives a terminal
// back as it was found, also when a test's reset forgot the exit chain
// after another terminal was made raw in the same process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "sys/exit.h"
#include "sys/terminal.h"

namespace {

struct Pty {
  int master = -1;
  int terminal = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    close(terminal);
    close(master);
  }
};

TEST(Terminal, RawModeIsRestoredAtTheEndAfterATestsReset) {
  Pty earlier, ours;
  ASSERT_GE(earlier.terminal, 0);
  ASSERT_GE(ours.terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(ours.terminal, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(20);
    RtResetForTest();
    OsRawMode(earlier.terminal);  // an earlier test's, in the same process
    RtResetForTest();
    OsTerminalsResetForTest();
    OsRawMode(ours.terminal);
    termios raw{};
    if (tcgetattr(ours.terminal, &raw) != 0 || (raw.c_lflag & ECHO) != 0) _exit(60);
    RtExit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios after{};
  ASSERT_EQ(tcgetattr(ours.terminal, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

}  // namespace
