// Door start-up and keyboard input. A reader thread moves every byte from
// the connection (or key from the local keyboard) into the key queue; the
// main thread takes keys with DoorReadKey, which waits at most the key
// time-out and traces every key it hands out to "Kestrap.Tra" (on disk
// at most a second later, and before every wait for a key).
// Calls that can end the program (exit code 1: the caller is gone or
// silent past the time-out): DoorReadKey, DoorReadKeyExt, DoorReadKeyCode,
// DoorEndIfCallerGone, DoorCheckIdle, DoorCheckCarrier, DoorEnd; DoorOpen
// ends with a runtime error when the reader thread cannot start.
// Shared between the two threads: the key queue, under its lock and with
// its wait; the connection's send (door/connection.h: one lock around
// every send); and what DoorOpen sets before it starts the reader and
// never changes after (the connection, DoorConnect, and the key
// filter, which only the reader touches from then on): the thread start
// orders those writes before every read of the reader. Everything else
// here is main-thread only.
#pragma once
#include <cstdint>

#include "door/connection.h"
#include "text/text.h"

// Raised by the quit prompt or the end of the caller's time (in tests also
// by a key time-out, DoorSetKeyTimeout); from then on DoorReadKey answers
// ESC at once and the game unwinds to its end.
bool DoorAborted();
// Raises or clears the abort from outside the door: the quit prompt's
// answer, or an off-screen picture putting back what it found.
void DoorSetAbort(bool on);

constexpr int32_t kDoorKeyTimeoutMs = 120000;


// The caller's time for this call, counted from DoorSetTimeLimit. Once
// DoorCheckTimeUp finds it over (DoorReadKey and the play loop look), the
// time is up and the door aborted: a key wait ends at once (DoorReadKey
// answers ESC, untraced) and the game unwinds to its end.
bool DoorTimeIsUp();
// Seconds from now; 0 or less: no limit.
void DoorSetTimeLimit(int32_t seconds);
// Seconds left (rounded up; 0 once over), -1 without a limit.
int32_t DoorSecondsLeft();
// Marks the time up and aborts when the caller's time is over; true then.
bool DoorCheckTimeUp();
// Whole minutes left (rounded up) the first time the time left is at or
// below 5 minutes and again at or below 1 minute; 0 otherwise. Each
// warning is taken once: the call marks it given.
int32_t DoorTakeTimeWarning();
// Tests: the length of one "second" of the time limit in milliseconds.
void DoorSetTimeUnit(int32_t ms);
constexpr int kDoorQueueSize = 255;

// Starts the door on the handle (0: local); `line` says how the connection
// carries bytes (ignored for a local game). On a telnet line the request
// for character mode is the first thing sent. A remote game is shown on
// the operator's terminal (standard output) with `localView`; without it
// (--no-local) the view stays in memory.
void DoorOpen(uint16_t handle, const DoorLine& line = DoorLine{}, bool localView = true);
uint8_t DoorReadKey();
// A key, or 256 times the next key when the first one is 0.
uint16_t DoorReadKeyExt();
// The next key as the game takes it: DoorReadKeyExt when keys can be
// extended keys (0 and a scan code: the local keyboard, or a caller with
// VT keys), so no scan code is ever read as a key of its own; DoorReadKey
// otherwise, where a 0 is a key of its own.
uint16_t DoorReadKeyCode();
// The keys queued.
int16_t DoorKeysWaiting();
// The play loop's look at the line: ends the program with exit code 1
// once the caller has hung up, whatever keys are still queued (there is
// nothing left to play for).
void DoorEndIfCallerGone();
// The play loop's step: the trace written out once it is a second behind.
void DoorTraceKeepUp();
// Queues the text as if typed (cut at a full queue).
void DoorStuffKeys(const Text& text);
// Exit procedure: closes the trace file.
void DoorExitHook();
// The reader's hand-over of one byte from the connection or key from the
// local keyboard: the key is queued (or, for -1, the caller marked gone:
// end of file, hard error, local input ended) and a waiting DoorReadKey
// is woken.
void DoorQueueKey(int c);
// Queues keys from the connection's filter; an extended key (0 and its
// scan code) goes in whole or not at all.
void DoorQueueKeys(const uint8_t* keys, int count);

// Drops the keys queued after the first `keep`: never handed out, never
// traced (keys typed while the crash is shown must not answer what follows).
void DoorDropKeysAfter(int keep);
// The play loop's check for an absent caller: once the key time-out has
// passed since the last key was handed out, it ends the program as a key
// wait that times out does.
void DoorCheckIdle();

// Tests: the key time-out in milliseconds (two minutes without a key end
// the program with exit code 1); with `aborts`, a wait that times out
// aborts and answers a traced ESC instead. DoorResetForTest: a fresh
// queue, flags, time limits and carrier state without a thread, trace
// file or key filter.
void DoorSetKeyTimeout(int32_t ms, bool aborts = false);
void DoorResetForTest();
// Tests: how long a level goes on without a key (built in: the key
// time-out's two minutes).
void DoorSetIdleTimeout(int32_t ms);
// Tests: traces handed-out keys to this file without opening the door.
void DoorTraceForTest(const char* name);
// Tests: how often the reader has waited on a full queue, reading nothing.
uint32_t DoorReaderPausesForTest();

// Ends the program with exit code 1 when the caller has hung up and no
// key is left in the queue (main thread); the log calls it a hang-up.
void DoorCheckCarrier();
