// Our stand-ins for the operating-system services the door and the game
// rely on: sleeping, the clocks (and the tests' manual clock), wake-ups
// between threads, writing and reading the connection, and the reader
// thread. Terminals are in sys/terminal.h, signals in sys/signals.h.
// Nothing outside sys/ and console/ touches POSIX directly.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs before every sleep, so the local display is brought up to date
// whenever the program is about to go idle. Only on the thread that set
// the hook: other threads' sleeps skip it. OsIdle returns the milliseconds
// within which the hook asked (through OsIdleAgainIn, while it ran) to be
// run again, or -1: a long wait is then cut into slices of that length.
void OsSetIdleHook(void (*hook)());
int OsIdle();
void OsIdleAgainIn(int ms);

// A wake-up from one thread to another (an eventfd): Set by the reader,
// cleared and waited for by the main thread. A wait on the main thread
// also ends at a termination signal, which ends the program.
int OsEventCreate();
void OsEventSet(int event);
void OsEventClear(int event);
// True when set within timeoutMs.
bool OsEventWait(int event, int timeoutMs);

// Sleeps the given milliseconds (0 or less: returns at once). On the main
// thread a termination signal ends the program from here.
void OsSleep(int32_t ms);

// Milliseconds from an arbitrary start, never going back.
int64_t OsMonotonicMs();

// Local time of day.
void OsTimeOfDay(int& hours, int& minutes, int& seconds, int& hundredths);

// Local date and time as "YYYY-MM-DD HH:MM:SS" (19 characters and a NUL).
void OsLocalStamp(char out[20]);

// Seconds since 1970-01-01 00:00 UTC.
int64_t OsUnixTime();

// Tests: a clock that moves only when the program waits, standing for one
// moment of wall time: unixMs, milliseconds since 1970-01-01 00:00 UTC,
// whose local time is its UTC time (no zone, so a reading never depends
// on the machine's). From OsClockUseManual on, every clock above reads it
// on every thread: OsMonotonicMs gives its milliseconds, OsUnixTime,
// OsTimeOfDay and OsLocalStamp its wall time, and so the ages of files
// (RtFileAgeSeconds). OsSleep and every timed wait of sys/ on the thread
// that turned it on look once without waiting and move it on by what they
// would have waited; other threads still wait in real time, and may move
// it with OsClockAdvance. OsClockUseReal: back to the real clocks.
void OsClockUseManual(int64_t unixMs);
void OsClockUseReal();
void OsClockAdvance(int64_t ms);
// Whether the manual clock is in use, and where it stands: for a unit that
// borrows it to give it back as it was.
bool OsClockIsManual(int64_t& unixMs);

int OsProcessId();
// True while a process of that id runs (ours or another user's).
bool OsProcessAlive(int pid);

// One line to the system log (syslog, facility user, the program's name
// and pid), with the current directory after it: for what the sysop must
// learn when the program's own log cannot be written.
void OsSystemLog(const char* text);

// Writes all bytes, completing writes cut short by signals or partial
// socket writes. A failure (caller gone) is ignored, as is SIGPIPE.
void OsWriteAll(int fd, const uint8_t* bytes, size_t count);
// Waits up to timeoutMs for the descriptor to take bytes.
bool OsWaitWritable(int fd, int timeoutMs);

enum OsSendResult { kOsSendDone, kOsSendGone, kOsSendStalled };
// Sends all bytes to the caller's connection, never waiting longer than
// stallMs (0 or less: no limit) for it to take another byte. The
// descriptor's flags are never changed, since the BBS shares it: a socket
// gets non-blocking sends, a terminal is written through a non-blocking
// descriptor of our own on the same device, anything else only as much
// as poll says it takes. Gone: the write failed (caller hung up).
// An empty text is still one write (one empty record on a packet socket).
// One call at a time (the way to the descriptor is kept between calls:
// the door's wire lock serialises its two senders).
OsSendResult OsSend(int fd, const uint8_t* bytes, size_t count, int32_t stallMs);
// Forgets the way OsSend worked out: for a descriptor number that now
// names another connection.
void OsSendForget();

enum OsReadResult { kOsReadGot, kOsReadNothing, kOsReadGone };
// Reads one byte, blocking where the descriptor blocks. Nothing: EAGAIN or
// EINTR. Gone: end of file or a hard error (the caller hung up).
OsReadResult OsReadByte(int fd, uint8_t& byte);

// True when the other end has hung up, even with unread bytes left.
bool OsPeerGone(int fd);

// Waits up to timeoutMs for the descriptor to become readable.
bool OsWaitReadable(int fd, int timeoutMs);

// Starts body() on a thread of its own with the given stack size.
bool OsStartThread(void (*body)(), size_t stackBytes);

// Tests: the idle hook and the send route forgotten. The manual clock is
// left to whoever turned it on (the harness's ManualClock, made before
// the reset so that the door's time marks are taken on it).
void OsResetForTest();
