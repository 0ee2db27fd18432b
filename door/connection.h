// The caller's connection as the rest of the door layer stands on it: what
// it is (local, a descriptor, how it carries bytes), the one send that
// every writer uses, and the door's end with its reason for the log. Set
// by DoorOpen before the reader thread starts and never changed after, so
// the reader may read LocalMode, CommHandle and CallerLine without a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "door/wire.h"

// True for a local game (handle 0): nothing goes to a connection.
extern bool LocalMode;
// The inherited connection descriptor; 0 in local mode.
extern uint16_t CommHandle;
// How the connection carries bytes (telnet, UTF-8, VT keys); set by DoorOpen.
extern DoorLine CallerLine;

// Puts bytes on the connection as they are. Any thread: each call's bytes
// go out whole, never mixed with another thread's. False when the caller
// took no byte for the stall limit (the caller is gone).
bool DoorWireSend(const uint8_t* bytes, size_t count);
constexpr int32_t kDoorStallTimeoutMs = 120000;
// Tests, and the door's last bytes at its end: the stall limit in
// milliseconds.
void DoorSetStallTimeout(int32_t ms);

// Why the program ends, for the sysop's log: whoever ends the door sets it
// just before the end (DoorEnd), the log's exit procedure reads it.
enum DoorEndReason : uint8_t {
  kDoorEndUnknown,
  kDoorEndGameOver,
  kDoorEndQuit,
  kDoorEndHangUp,
  kDoorEndKeyTimeout,
  kDoorEndTimeUp,
  kDoorEndDemo,
  kDoorEndNoLevel,
  kDoorEndNoAnsi,
};
extern volatile DoorEndReason DoorEndWhy;
// Notes the reason and ends the program with the code.
[[noreturn]] void DoorEnd(DoorEndReason why, int code);
