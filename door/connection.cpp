// The connection's one send, shared by the game's output and the reader's
// telnet replies, and the door's end.
#include "door/connection.h"

#include <atomic>
#include <mutex>

#include "sys/os.h"
#include "sys/exit.h"

// Written by DoorConnect on the main thread before the reader starts (the
// thread start orders the writes before its reads), read by both after.
struct DoorConnection {
  bool local = true;
  uint16_t handle = 0;
  DoorLine line;
};
static DoorConnection N;

// Read by the log's exit procedure, which may run from a signal.
static volatile DoorEndReason gEndWhy = kDoorEndUnknown;

void DoorConnect(uint16_t handle, const DoorLine& line) {
  N.local = handle == 0;
  N.handle = handle;
  N.line = N.local ? DoorLine{} : line;
  // A fresh line: no AVATAR code half encoded, no send half done.
  DoorWireReset();
  OsSendForget();
}

bool DoorIsLocal() { return N.local; }
uint16_t DoorHandle() { return N.handle; }
const DoorLine& DoorCallerLine() { return N.line; }

// The reader answers telnet negotiation while the game writes: a reply in
// the middle of a doubled 0xFF would turn data into a command.
static std::mutex& WireLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

static std::atomic<int32_t> gStallMs{kDoorStallTimeoutMs};

bool DoorWireSend(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> hold(WireLock());
  return OsSend(N.handle, bytes, count, gStallMs.load()) != kOsSendStalled;
}

void DoorSetStallTimeout(int32_t ms) { gStallMs = ms; }

void DoorNoteEnd(DoorEndReason why) { gEndWhy = why; }
DoorEndReason DoorEndNoted() { return gEndWhy; }

void DoorEnd(DoorEndReason why, int code) {
  gEndWhy = why;
  RtExit(code);
}

void DoorConnectionResetForTest() {
  DoorConnect(0);
  gEndWhy = kDoorEndUnknown;
  gStallMs = kDoorStallTimeoutMs;
}
