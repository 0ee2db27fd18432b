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
static void (*gExitProcs[kMaxExitProcs])();
static int gExitProcCount = 0;
static std::atomic<bool> gExiting{false};
static std::atomic<int> gEndCode{0};
static std::atomic<bool> gEndFatal{false};
static char gEndReason[300];  // written once, by the thread that ends

void RtAddExitProc(void (*proc)()) {
  if (gExitProcCount < kMaxExitProcs) gExitProcs[gExitProcCount++] = proc;
}

void RtRemoveExitProc(void (*proc)()) {
  for (int i = gExitProcCount - 1; i >= 0; i--) {
    if (gExitProcs[i] != proc) continue;
    for (int j = i; j + 1 < gExitProcCount; j++) gExitProcs[j] = gExitProcs[j + 1];
    gExitProcCount--;
    return;
  }
}

bool RtExiting() { return gExiting.load(); }

int RtEndCode() { return gEndCode.load(); }

bool RtEndFatal() { return gEndFatal.load(); }

const char* RtEndReason() { return gEndReason; }

static void RunExitProcs() {
  while (gExitProcCount > 0) {
    void (*proc)() = gExitProcs[--gExitProcCount];
    proc();
  }
}

void RtExit(int code) {
  gExiting.store(true);
  gEndCode.store(code);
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
  gExiting.store(true);
  gEndCode.store(code);
  gEndFatal.store(true);
  RunExitProcs();
  char line[40] = "Runtime error ";
  int len = static_cast<int>(strlen(line));
  len += RtDecimal(line + len, code);
  line[len++] = '\r';
  line[len++] = '\n';
  Report(1, line, static_cast<size_t>(len));
  char why[sizeof gEndReason + 80];
  int n = snprintf(why, sizeof why, "%s: runtime error %d: %s\n", program_invocation_short_name, code, gEndReason);
  if (n > 0) Report(2, why, static_cast<size_t>(n) < sizeof why ? static_cast<size_t>(n) : sizeof why - 1);
  _exit(code & 0xFF);
}

void RtFatal(int code) {
  snprintf(gEndReason, sizeof gEndReason, "%s", OwnErrorText(code));
  EndFatal(code);
}

void RtFatalOn(int code, const char* action, const char* name) {
  snprintf(gEndReason, sizeof gEndReason, "cannot %s %s: %s", action, name, OwnErrorText(code));
  EndFatal(code);
}

static void OnNoMemory() { RtFatal(kRtErrorNoMemory); }

void RtInstallNewHandler() { std::set_new_handler(OnNoMemory); }

void RtResetForTest() {
  gExitProcCount = 0;
  gExiting.store(false);
  gEndCode.store(0);
  gEndFatal.store(false);
  gEndReason[0] = 0;
}
