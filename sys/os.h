// Our stand-ins for the operating-system services the door and the game
// rely on: sleeping, the clock, writing and reading the connection, the
// reader thread, terminal modes and termination signals. Nothing outside
// sys/ and console/ touches POSIX directly.
#pragma once
#include <cstddef>
#include <cstdint>

// Runs before every sleep, so the local display is brought up to date
// whenever the program is about to go idle. Only on the thread that set
// the hook: other threads' sleeps skip it.
void OsSetIdleHook(void (*hook)());
void OsIdle();

// Sleeps the given milliseconds (0 or less: returns at once).
void OsSleep(int32_t ms);

// Milliseconds from an arbitrary start, never going back.
int64_t OsMonotonicMs();

// Local time of day.
void OsTimeOfDay(int& hours, int& minutes, int& seconds, int& hundredths);

// Writes all bytes, completing writes cut short by signals or partial
// socket writes. A failure (caller gone) is ignored, as is SIGPIPE.
void OsWriteAll(int fd, const uint8_t* bytes, size_t count);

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

bool OsIsTerminal(int fd);
bool OsIsValidFd(int fd);
// True when both descriptors lead to the same open file or device.
bool OsSameFile(int fdA, int fdB);
// Columns and rows of a terminal; false when unknown.
bool OsTerminalSize(int fd, int& columns, int& rows);

// Puts a terminal into raw mode (no echo, no line editing, no signal or
// flow-control keys, 8-bit clean). Its previous settings come back with
// OsRestoreTerminals, which is safe to call from a signal handler.
void OsRawMode(int fd);
void OsRestoreTerminals();

// SIGPIPE and SIGXFSZ ignored; SIGINT, SIGTERM and SIGHUP end the program with the
// given exit code through the exit procedures; SIGWINCH sets a flag.
void OsInstallSignals(int terminateExitCode);
bool OsTakeResized();
