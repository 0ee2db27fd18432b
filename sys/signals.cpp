// Termination and resize signals. The handlers only record: the exit
// procedures touch buffers (the trace) that a handler may have interrupted
// half-way, so the program is ended by the main thread at its next wait.
// Every wait of sys/ on the main thread (sleeps, polls, the slices of the
// key wait) looks at the record, and a pipe written by the handler wakes a
// poll that would otherwise sleep on.
#include "sys/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "sys/exit.h"

// The signals OsInstallSignals takes over, and what they did before.
constexpr int kTakenSignals[] = {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kTakenCount = static_cast<int>(sizeof kTakenSignals / sizeof kTakenSignals[0]);

// OsInstallSignals writes everything but the two flags on the main thread
// before a handler can run; from then on the handlers write only the flags
// (volatile sig_atomic_t, all a handler may write) and the wake pipe's
// write end, and read nothing else.
struct SignalState {
  int terminateCode = 1;
  volatile sig_atomic_t signal = 0;   // the termination signal recorded; 0: none
  volatile sig_atomic_t resized = 0;  // SIGWINCH since OsTakeResized
  int wake[2] = {-1, -1};             // readable end first; written once per signal, never drained
  bool installed = false;
  struct sigaction before[kTakenCount];  // the actions replaced, for the tests' reset
};
static SignalState S;

// The thread that installed the handlers ends the program; the reader
// thread blocks every signal and must never run the exit procedures.
static thread_local bool tMainThread = false;

static void OnTerminate(int sig) {
  int saved = errno;
  S.signal = sig;
  if (S.wake[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(S.wake[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

static void OnResize(int) { S.resized = 1; }

void OsInstallSignals(int terminateExitCode) {
  S.terminateCode = terminateExitCode;
  tMainThread = true;
  if (S.wake[0] < 0 && pipe2(S.wake, O_NONBLOCK | O_CLOEXEC) != 0) S.wake[0] = S.wake[1] = -1;
  if (!S.installed) {
    for (int i = 0; i < kTakenCount; i++) sigaction(kTakenSignals[i], nullptr, &S.before[i]);
    S.installed = true;
  }
  struct sigaction ignore{};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  // A file-size limit makes the write fail (a fatal error end that keeps
  // the old high-score table) instead of killing the door.
  sigaction(SIGXFSZ, &ignore, nullptr);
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

int OsSignalWakeFd() { return tMainThread ? S.wake[0] : -1; }

bool OsSignalled() { return S.signal != 0; }

void OsEndIfSignalled() {
  if (!tMainThread || S.signal == 0 || RtExiting()) return;
  RtExit(S.terminateCode);
}

OsStopSignal OsEndSignal() {
  switch (S.signal) {
    case 0: return kOsStopNone;
    case SIGHUP: return kOsStopHangUp;
    case SIGTERM: return kOsStopTerminate;
    default: return kOsStopInterrupt;
  }
}

bool OsTakeResized() {
  if (!S.resized) return false;
  S.resized = 0;
  return true;
}

void OsSignalsResetForTest() {
  if (S.installed) {
    for (int i = 0; i < kTakenCount; i++) sigaction(kTakenSignals[i], &S.before[i], nullptr);
    S.installed = false;
  }
  tMainThread = false;
  S.signal = 0;
  S.resized = 0;
  S.terminateCode = 1;
  if (S.wake[0] >= 0) {
    char buf[64];
    while (read(S.wake[0], buf, sizeof buf) > 0) {
    }
  }
}
