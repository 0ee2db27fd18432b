// Program end: the chain of exit procedures, the normal and the fatal end.
#include "sys/exit.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>
#include <poll.h>
#include <unistd.h>

#include "sys/decimal.h"

// Keeps a stack of exit procedures and runs it at a normal end, a fatal error or a failed
// allocation. The end state is stored before the procedures run, so they can ask for it, and _exit
// comes last, which skips atexit handlers and stdio flushing.
constexpr int kMaxExitProcs = 16;
static void (*gExitProcs[kMaxExitProcs])();
static int gExitProcCount = 0;
static std::atomic<bool> gExiting{false};
static std::atomic<int> gEndCode{0};
static std::atomic<bool> gEndFatal{false};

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

static void RunExitProcs() {
  while (gExitProcCount > 0) {
    // The count drops before the call, so a procedure that itself ends the program goes on with
    // the remaining ones and is not run again.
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

void RtFatal(int code) {
  gExiting.store(true);
  gEndCode.store(code);
  gEndFatal.store(true);
  RunExitProcs();
  // The text needs at most 14 + 11 + 2 = 27 bytes, and no heap, which may be exhausted here.
  char line[40] = "Runtime error ";
  int len = static_cast<int>(strlen(line));
  len += RtDecimal(line + len, code);
  line[len++] = '\r';
  line[len++] = '\n';
  // Standard output may be an operator's terminal that reads nothing: the
  // report is left out rather than the door kept from ending.
  pollfd out{1, POLLOUT, 0};
  if (poll(&out, 1, kReportWaitMs) > 0 && (out.revents & POLLOUT) != 0) {
    ssize_t ignored = write(1, line, static_cast<size_t>(len));
    (void)ignored;
  }
  _exit(code & 0xFF);
}

// A new handler that returned would make operator new try again; RtFatal does not return.
static void OnNoMemory() { RtFatal(kRtErrorNoMemory); }

void RtInstallNewHandler() { std::set_new_handler(OnNoMemory); }

void RtResetForTest() {
  gExitProcCount = 0;
  gExiting.store(false);
  gEndCode.store(0);
  gEndFatal.store(false);
}
