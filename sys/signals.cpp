// Termination and resize signals. The handlers only record: the exit
// procedures touch buffers (the trace) that a handler may have interrupted
// half-way, so the program is ended by the main thread at its next wait.
// Every wait of sys/ on the main thread (sleeps, polls, the slices of the
// key wait) looks at the record, and a pipe written by the handler wakes a
// poll that would otherwise sleep on.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "sys/os.h"
#include "sys/exit.h"

static int gTerminateCode = 1;
static volatile sig_atomic_t gSignal = 0;
static volatile sig_atomic_t gResized = 0;
// Readable end first; written once per signal, never drained.
static int gWake[2] = {-1, -1};
// The thread that installed the handlers ends the program; the reader
// thread blocks every signal and must never run the exit procedures.
static thread_local bool tMainThread = false;

static void OnTerminate(int sig) {
  int saved = errno;
  gSignal = sig;
  if (gWake[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(gWake[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

static void OnResize(int) { gResized = 1; }

void OsInstallSignals(int terminateExitCode) {
  gTerminateCode = terminateExitCode;
  tMainThread = true;
  if (gWake[0] < 0 && pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) gWake[0] = gWake[1] = -1;
  signal(SIGPIPE, SIG_IGN);
  // A file-size limit makes the write fail (a fatal error end that keeps
  // the old high-score table) instead of killing the door.
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnTerminate;
  // No SA_RESTART: a call the main thread is blocked in returns at once.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct sigaction wa{};
  sigemptyset(&wa.sa_mask);
  wa.sa_handler = OnResize;
  wa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &wa, nullptr);
}

int OsSignalWakeFd() { return tMainThread ? gWake[0] : -1; }

bool OsSignalled() { return gSignal != 0; }

void OsEndIfSignalled() {
  if (!tMainThread || gSignal == 0 || RtExiting()) return;
  RtExit(gTerminateCode);
}

OsStopSignal OsEndSignal() {
  switch (gSignal) {
    case 0: return kOsStopNone;
    case SIGHUP: return kOsStopHangUp;
    case SIGTERM: return kOsStopTerminate;
    default: return kOsStopInterrupt;
  }
}

bool OsTakeResized() {
  if (!gResized) return false;
  gResized = 0;
  return true;
}

void OsResetSignalsForTest() {
  gSignal = 0;
  if (gWake[0] >= 0) {
    char buf[64];
    while (read(gWake[0], buf, sizeof buf) > 0) {
    }
  }
}
