// Program end: the chain of exit procedures, the normal and the fatal end.
#include "sys/exit.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "sys/decimal.h"

constexpr int kMaxExitProcs = 16;
// The main thread adds and removes procedures; the one thread that ends
// the program writes the end's facts and runs them, and they read the
// facts. The flags are lock-free atomics, since an end may begin on
// either thread (the reader's, when memory runs out) while the other
// asks whether one has.
struct ExitState {
  void (*procs[kMaxExitProcs])() = {};
  int procCount = 0;
  std::atomic<bool> exiting{false};
  std::atomic<int> endCode{0};
  std::atomic<bool> endFatal{false};
  char endReason[300] = {};  // written once, by the thread that ends
};
static ExitState E;

void RtAddExitProc(void (*proc)()) {
  if (E.procCount < kMaxExitProcs) E.procs[E.procCount++] = proc;
}

void RtRemoveExitProc(void (*proc)()) {
  for (int i = E.procCount - 1; i >= 0; i--) {
    if (E.procs[i] != proc) continue;
    for (int j = i; j + 1 < E.procCount; j++) E.procs[j] = E.procs[j + 1];
    E.procCount--;
    return;
  }
}

bool RtExiting() { return E.exiting.load(); }

int RtEndCode() { return E.endCode.load(); }

bool RtEndFatal() { return E.endFatal.load(); }

const char* RtEndReason() { return E.endReason; }

static void RunExitProcs() {
  while (E.procCount > 0) {
    void (*proc)() = E.procs[--E.procCount];
    proc();
  }
}

void RtExit(int code) {
  E.exiting.store(true);
  E.endCode.store(code);
  RunExitProcs();
  _exit(code);
}

constexpr int kReportWaitMs = 100;

// A report on a standard stream that may be an operator's terminal
// reading nothing: left out rather than the door kept from ending.
static void Report(int fd, const char* text, size_t len) {
  pollfd out{fd, POLLOUT, 0};
  if (poll(&out, 1, kReportWaitMs) > 0 && (out.revents & POLLOUT) != 0) {
    ssize_t ignored = write(fd, text, len);
    (void)ignored;
  }
}

// The errors of our own that are no system error number.
static const char* OwnErrorText(int code) {
  switch (code) {
    case kRtErrorBadNumber:
      return "a malformed number in a file";
    case kRtErrorNoMemory:
      return "out of memory";
    default:
      return strerror(code);
  }
}

[[noreturn]] static void EndFatal(int code) {
  E.exiting.store(true);
  E.endCode.store(code);
  E.endFatal.store(true);
  RunExitProcs();
  char line[40] = "Runtime error ";
  int len = static_cast<int>(strlen(line));
  len += RtDecimal(line + len, code);
  line[len++] = '\r';
  line[len++] = '\n';
  Report(1, line, static_cast<size_t>(len));
  char why[sizeof E.endReason + 80];
  int n = snprintf(why, sizeof why, "%s: runtime error %d: %s\n", program_invocation_short_name, code, E.endReason);
  if (n > 0) Report(2, why, static_cast<size_t>(n) < sizeof why ? static_cast<size_t>(n) : sizeof why - 1);
  _exit(code & 0xFF);
}

void RtFatal(int code) {
  snprintf(E.endReason, sizeof E.endReason, "%s", OwnErrorText(code));
  EndFatal(code);
}

void RtFatalOn(int code, const char* action, const char* name) {
  snprintf(E.endReason, sizeof E.endReason, "cannot %s %s: %s", action, name, OwnErrorText(code));
  EndFatal(code);
}

// A new handler that returned would make operator new try again; RtFatal does not return.
static void OnNoMemory() { RtFatal(kRtErrorNoMemory); }

void RtInstallNewHandler() { std::set_new_handler(OnNoMemory); }

void RtResetForTest() {
  E.procCount = 0;
  E.exiting.store(false);
  E.endCode.store(0);
  E.endFatal.store(false);
  E.endReason[0] = 0;
}
