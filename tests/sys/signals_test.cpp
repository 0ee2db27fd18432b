// Termination signals are recorded and acted on at the main thread's next
// wait; the tests' reset forgets a recorded one and gives back the actions
// the handlers replaced, so that a test that installed them leaves nothing
// for the next.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sys/exit.h"
#include "sys/os.h"
#include "sys/signals.h"

namespace {

// In a child: SIGTERM recorded, then perhaps the reset, then a wait.
void TerminateThenWait(bool reset) {
  RtResetForTest();
  signal(SIGPIPE, SIG_DFL);
  OsInstallSignals(7);
  raise(SIGTERM);
  if (!OsSignalled() || OsEndSignal() != kOsStopTerminate) _exit(60);
  if (reset) {
    OsSignalsResetForTest();
    struct sigaction term{}, pipe{};
    sigaction(SIGTERM, nullptr, &term);
    sigaction(SIGPIPE, nullptr, &pipe);
    if (OsSignalled() || OsEndSignal() != kOsStopNone) _exit(61);
    if (term.sa_handler != SIG_DFL || pipe.sa_handler != SIG_DFL) _exit(62);
  }
  OsSleep(1);  // a recorded signal ends the program here, with its code
  _exit(0);
}

TEST(Signals, ARecordedSignalEndsTheNextWaitUnlessTheTestsResetForgotIt) {
  const struct {
    bool reset;
    int code;
  } cases[] = {{false, 7}, {true, 0}};
  for (const auto& c : cases) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(20);
      TerminateThenWait(c.reset);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.reset;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << "reset " << c.reset;
  }
}

}  // namespace
