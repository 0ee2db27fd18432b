// Door start-up and key input: the reader thread, the key queue with its
// time-out and the keystroke trace.
#include "door/input.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "console/console.h"
#include "door/connection.h"
#include "sys/os.h"
#include "sys/terminal.h"
#include "sys/exit.h"
#include "sys/outfile.h"
#include "text/codes.h"

constexpr size_t kReaderStackBytes = 32768;
constexpr int32_t kStartPauseMs = 50;
constexpr int32_t kNoByteSleepMs = 30;
constexpr int32_t kFullQueueSleepMs = 100;
// Fatal error end when the reader cannot be started (not enough memory).
constexpr int kDoorErrorNoThread = 8;

// ============================================================ the key queue

// The only state the reader thread shares with the main thread. It lives
// on the heap and is never destroyed: the reader may still be inside it
// while the process ends.
struct KeyQueue {
  std::mutex lock;                   // BufferLock: every append and removal
  int arrived = OsEventCreate();     // KeyWaiting: set after every append
  std::atomic<int> count{0};         // keys queued; read without the lock
  std::atomic<bool> callerGone{false};  // the reader hit end of input
  std::atomic<uint32_t> fullPauses{0};  // the reader's waits on a full queue
  uint8_t keys[kDoorQueueSize] = {};    // keys[0] is the oldest
};

static KeyQueue& Queue() {
  static KeyQueue* queue = new KeyQueue();
  return *queue;
}

// Main-thread state.
struct DoorInput {
  bool aborted = false;
  bool timeUp = false;
  int32_t timeoutMs = kDoorKeyTimeoutMs;
  bool timeoutAborts = false;  // tests only: a time-out aborts instead of ending
  int32_t idleMs = kDoorKeyTimeoutMs;
  int64_t lastKeyMs = 0;  // when the last key was handed out (or the door opened)
  RtOutFile trace;  // "Kestrap.Tra"; fd -1 while there is none
  int64_t traceHeldMs = 0;  // when the oldest entry not yet on disk was made
  bool timeLimited = false;
  int64_t timeEndMs = 0;  // OsMonotonicMs when the caller's time is over
  int32_t unitMs = 1000;
  int warned = 0;  // 1: the 5-minute warning given, 2: the 1-minute one
};
static DoorInput D;

// The connection's key filter: the main thread starts it in DoorOpen,
// before the reader exists; from then on only the reader touches it.
static DoorKeyFilter F;

static void QueueFromFilter(void*, const uint8_t* keys, int count) { DoorQueueKeys(keys, count); }
static void ReplyFromFilter(void*, const uint8_t* bytes, size_t count) { DoorWireSend(bytes, count); }

// Appends what fits; the caller holds the lock.
static void Append(KeyQueue& q, const uint8_t* bytes, int count) {
  int have = q.count.load();
  int take = count < kDoorQueueSize - have ? count : kDoorQueueSize - have;
  if (take <= 0) return;
  memcpy(q.keys + have, bytes, static_cast<size_t>(take));
  q.count.store(have + take);
}

// The oldest key; the caller holds the lock and the queue is not empty.
static uint8_t TakeFirst(KeyQueue& q) {
  int have = q.count.load();
  uint8_t key = q.keys[0];
  memmove(q.keys, q.keys + 1, static_cast<size_t>(have - 1));
  q.count.store(have - 1);
  return key;
}

// A sysop may watch the trace during a call: it is never more than a
// second behind the game, and on disk whenever the game waits for a key.
constexpr int64_t kTraceBehindMs = 1000;
static void TraceKeepUp(bool waiting) {
  if (D.trace.fd < 0 || D.trace.len == 0) return;
  if (!waiting && OsMonotonicMs() - D.traceHeldMs < kTraceBehindMs) return;
  RtFlush(D.trace);
}

// One entry per key handed out: <N> for controls and the blank.
static void TraceKey(uint8_t key) {
  if (D.trace.fd < 0) return;
  if (D.trace.len == 0) D.traceHeldMs = OsMonotonicMs();
  if (key <= 32) {
    RtWrite(D.trace, "<", 1);
    RtWriteInt(D.trace, key);
    RtWrite(D.trace, ">", 1);
  } else {
    RtWrite(D.trace, &key, 1);
  }
}

// ============================================================ start-up

static void InputThread();  // the reader's body, below

// Starts the door on the handle (0: local): trace file, exit hook, the
// terminal modes, the local display and the reader thread.
void DoorOpen(uint16_t handle, const DoorLine& line, bool localView) {
  DoorConnect(handle, line);
  const bool local = DoorIsLocal();
  // First on the line: a telnet client left in line mode holds every key
  // until Enter and echoes it itself.
  if (!local) DoorFilterStart(F, DoorCallerLine(), QueueFromFilter, ReplyFromFilter, nullptr);
  RtCreate(D.trace, "Kestrap.Tra");
  RtAddExitProc(DoorExitHook);
  D.lastKeyMs = OsMonotonicMs();
  {
    KeyQueue& q = Queue();
    std::lock_guard<std::mutex> hold(q.lock);
    q.count.store(0);
    q.callerGone.store(false);
  }
  // Raw mode brings its own restore at every end.
  if (local) {
    ConsoleBeginInput();
  } else if (OsIsTerminal(handle)) {
    OsRawMode(handle);
  }
  // A BBS that runs the door on the caller's own pty as standard output
  // would otherwise get every screen twice.
  if (local) {
    ConsoleBeginDisplay(true);
  } else if (localView && !OsSameFile(1, handle)) {
    ConsoleBeginWatch();
  }
  // Without a reader no key would ever come: better to say so at once.
  if (!OsStartThread(InputThread, kReaderStackBytes)) RtFatal(kDoorErrorNoThread);
  OsSleep(kStartPauseMs);
}

// ============================================================ reader thread

// Blocks until the next byte or key; -1 once the input has ended.
static int ReadOneChar() {
  if (DoorIsLocal()) return ConsoleReadKey();
  for (;;) {
    uint8_t byte = 0;
    switch (OsReadByte(DoorHandle(), byte)) {
      case kOsReadGot:
        return byte;
      case kOsReadNothing:  // non-blocking descriptor or a signal
        OsSleep(kNoByteSleepMs);
        break;
      case kOsReadGone:
        return -1;
    }
  }
}

// Hands one byte or key read (or -1: the input has ended) to the main
// thread and wakes its wait.
void DoorQueueKey(int c) {
  KeyQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (c < 0) {
    q.callerGone.store(true);
  } else {
    uint8_t byte = static_cast<uint8_t>(c);
    Append(q, &byte, 1);
  }
  OsEventSet(q.arrived);
}

void DoorQueueKeys(const uint8_t* keys, int count) {
  KeyQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  // Half an extended key would pair its 0 with the next key typed.
  if (q.count.load() + count <= kDoorQueueSize) Append(q, keys, count);
  OsEventSet(q.arrived);
}

// The reader's life: queue every key (a connection's bytes through its
// filter), pause while the queue is full, stop when the input ends (the
// main thread then ends the program).
static void InputThread() {
  KeyQueue& q = Queue();
  const bool local = DoorIsLocal();
  const uint16_t handle = DoorHandle();
  for (;;) {
    // An ESC with nothing after it for a moment was the ESC key itself.
    if (!local && DoorFilterWaiting(F) && !OsWaitReadable(handle, kDoorLoneEscMs)) {
      DoorFilterTimeUp(F);
      continue;
    }
    int c = ReadOneChar();
    if (c < 0) {
      if (!local) DoorFilterTimeUp(F);
      DoorQueueKey(-1);
      return;
    }
    if (local) {
      DoorQueueKey(c);
    } else {
      uint8_t byte = static_cast<uint8_t>(c);
      DoorFilterBytes(F, &byte, 1);
    }
    while (q.count.load() >= kDoorQueueSize) {
      // A caller who floods the line and hangs up must not keep the node
      // busy until the flood is played out.
      if (!local && OsPeerGone(handle)) {
        DoorQueueKey(-1);
        return;
      }
      q.fullPauses.fetch_add(1);
      OsSleep(kFullQueueSleepMs);
    }
  }
}

void DoorSetTimeLimit(int32_t seconds) {
  D.timeLimited = seconds > 0;
  D.warned = 0;
  D.timeEndMs = OsMonotonicMs() + static_cast<int64_t>(seconds) * D.unitMs;
}

void DoorSetTimeUnit(int32_t ms) { D.unitMs = ms > 0 ? ms : 1; }

int32_t DoorSecondsLeft() {
  if (!D.timeLimited) return -1;
  int64_t leftMs = D.timeEndMs - OsMonotonicMs();
  if (leftMs <= 0) return 0;
  return static_cast<int32_t>((leftMs + D.unitMs - 1) / D.unitMs);
}

bool DoorCheckTimeUp() {
  if (DoorSecondsLeft() != 0) return false;
  D.timeUp = true;
  D.aborted = true;
  return true;
}

int32_t DoorTakeTimeWarning() {
  int32_t left = DoorSecondsLeft();
  if (left <= 0) return 0;
  int stage = left <= 60 ? 2 : left <= 300 ? 1 : 0;
  if (stage <= D.warned) return 0;
  D.warned = stage;
  return (left + 59) / 60;
}

// Milliseconds a key wait may last before the caller's time is over.
static int64_t WaitLimitMs() {
  int64_t limit = D.timeoutMs;
  if (D.timeLimited) {
    int64_t left = D.timeEndMs - OsMonotonicMs();
    if (left < limit) limit = left < 0 ? 0 : left;
  }
  return limit;
}

// ============================================================ main thread

// Ends the program when the caller is gone and nothing is left to hand out.
void DoorCheckCarrier() {
  KeyQueue& q = Queue();
  if (q.callerGone.load() && q.count.load() == 0) DoorEnd(kDoorEndHangUp, 1);
}

// No key in time: the end of the program, or the abort and its traced ESC.
static uint8_t TimedOut() {
  if (!D.timeoutAborts) DoorEnd(kDoorEndKeyTimeout, 1);
  D.aborted = true;
  TraceKey(kEsc);
  return kEsc;
}

// The next key, waiting at most the key time-out; ESC on abort.
uint8_t DoorReadKey() {
  if (D.aborted || DoorCheckTimeUp()) return kEsc;
  KeyQueue& q = Queue();
  if (q.count.load() == 0) {
    DoorCheckCarrier();
    TraceKeepUp(true);
    int64_t deadline = OsMonotonicMs() + WaitLimitMs();
    for (;;) {
      // Cleared before the test: a key queued after it sets the event again.
      OsEventClear(q.arrived);
      if (q.count.load() > 0 || q.callerGone.load()) break;
      int64_t left = deadline - OsMonotonicMs();
      if (left <= 0) break;
      // The local view may ask to be drawn again soon (behind, or waiting
      // for its turn on the terminal); otherwise one wait to the deadline.
      int again = OsIdle();
      int slice = again >= 0 && again < left ? again : static_cast<int>(left);
      OsEventWait(q.arrived, slice);
    }
  }
  if (q.count.load() == 0) {
    DoorCheckCarrier();
    // The caller's time ran out during the wait: no key, no trace entry.
    if (DoorCheckTimeUp()) return kEsc;
    return TimedOut();
  }
  uint8_t key;
  {
    std::lock_guard<std::mutex> hold(q.lock);
    key = TakeFirst(q);
  }
  D.lastKeyMs = OsMonotonicMs();
  TraceKey(key);
  TraceKeepUp(false);
  return key;
}

void DoorCheckIdle() {
  if (D.aborted || OsMonotonicMs() - D.lastKeyMs < D.idleMs) return;
  DoorCheckCarrier();
  TimedOut();
}

void DoorDropKeysAfter(int keep) {
  KeyQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  if (keep < 0) keep = 0;
  if (q.count.load() > keep) q.count.store(keep);
}

uint16_t DoorReadKeyExt() {
  uint8_t key = DoorReadKey();
  if (key != 0) return key;
  return static_cast<uint16_t>(DoorReadKey() * 256);
}

// Keys can be extended keys (0 and a scan code): the local keyboard, or a
// caller with VT keys. Otherwise a 0 is a key of its own.
static bool ExtendedKeys() { return DoorIsLocal() || DoorCallerLine().vtKeys; }

uint16_t DoorReadKeyCode() { return ExtendedKeys() ? DoorReadKeyExt() : DoorReadKey(); }

int16_t DoorKeysWaiting() { return static_cast<int16_t>(Queue().count.load()); }

void DoorEndIfCallerGone() {
  if (Queue().callerGone.load()) DoorEnd(kDoorEndHangUp, 1);
}

void DoorTraceKeepUp() { TraceKeepUp(false); }

// Only the main thread ever waits, and it is busy here: nobody to wake.
void DoorStuffKeys(const Text& text) {
  KeyQueue& q = Queue();
  std::lock_guard<std::mutex> hold(q.lock);
  Append(q, text.ch, text.len);
}

void DoorSetAbort(bool on) { D.aborted = on; }
bool DoorAborted() { return D.aborted; }
bool DoorTimeIsUp() { return D.timeUp; }

// Signal-safe: RtCloseOut only writes and closes.
void DoorExitHook() { RtCloseOut(D.trace); }

void DoorSetKeyTimeout(int32_t ms, bool aborts) {
  D.timeoutMs = ms;
  D.timeoutAborts = aborts;
}

void DoorSetIdleTimeout(int32_t ms) { D.idleMs = ms; }

void DoorTraceForTest(const char* name) { RtCreate(D.trace, name); }

uint32_t DoorReaderPausesForTest() { return Queue().fullPauses.load(); }

void DoorResetForTest() {
  KeyQueue& q = Queue();
  {
    std::lock_guard<std::mutex> hold(q.lock);
    q.count.store(0);
    q.callerGone.store(false);
  }
  RtCloseOut(D.trace);
  D = DoorInput{};
  D.lastKeyMs = OsMonotonicMs();
  DoorFilterEnd(F);
}
