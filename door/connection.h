// The caller's connection as the rest of the door layer stands on it: what
// it is (local, a descriptor, how it carries bytes), the one send that
// every writer uses, and the door's end with its reason for the log.
// DoorConnect sets the connection before the reader thread starts and
// nothing changes it after, so the reader reads it without a lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "door/wire.h"

// The connection the door runs on (DoorOpen; tests without the reader
// thread call it themselves). Handle 0 is a local game: nothing goes to a
// connection and the line settings are ignored.
void DoorConnect(uint16_t handle, const DoorLine& line = DoorLine{});
// True for a local game.
bool DoorIsLocal();
// The inherited connection descriptor; 0 in a local game.
uint16_t DoorHandle();
// How the connection carries bytes (telnet, UTF-8, VT keys).
const DoorLine& DoorCallerLine();

// Puts bytes on the connection as they are. Any thread: each call's bytes
// go out whole, never mixed with another thread's. False when the caller
// took no byte for the stall limit (the caller is gone).
bool DoorWireSend(const uint8_t* bytes, size_t count);
constexpr int32_t kDoorStallTimeoutMs = 120000;
// Tests, and the door's last bytes at its end: the stall limit in
// milliseconds.
void DoorSetStallTimeout(int32_t ms);

// Why the program ends, for the sysop's log: whoever ends the door notes
// it just before the end (DoorEnd, or DoorNoteEnd before a normal return),
// the log's exit procedure reads it.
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
  kDoorEndWatched,  // the viewer of recorded games was left
};
void DoorNoteEnd(DoorEndReason why);
DoorEndReason DoorEndNoted();
// Notes the reason and ends the program with the code.
[[noreturn]] void DoorEnd(DoorEndReason why, int code);
// Tests: a local connection, no reason noted, the built-in stall limit.
void DoorConnectionResetForTest();
