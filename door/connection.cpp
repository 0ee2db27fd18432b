// The connection's one send, shared by the game's output and the reader's
// telnet replies, and the door's end.
#include "door/connection.h"

#include <atomic>
#include <mutex>

#include "sys/os.h"
#include "sys/exit.h"

bool LocalMode = false;
uint16_t CommHandle = 0;
DoorLine CallerLine;
volatile DoorEndReason DoorEndWhy = kDoorEndUnknown;

// The reader answers telnet negotiation while the game writes: a reply in
// the middle of a doubled 0xFF would turn data into a command.
static std::mutex& WireLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

static std::atomic<int32_t> gStallMs{kDoorStallTimeoutMs};

bool DoorWireSend(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> hold(WireLock());
  return OsSend(CommHandle, bytes, count, gStallMs.load()) != kOsSendStalled;
}

void DoorSetStallTimeout(int32_t ms) { gStallMs = ms; }

void DoorEnd(DoorEndReason why, int code) {
  DoorEndWhy = why;
  RtExit(code);
}
