// Our stand-ins for the operating-system services the door and the game
// rely on: sleeping, the clock, writing and reading the connection, the
// reader thread, terminal modes and termination signals. Nothing outside
// sys/ and console/ touches POSIX directly.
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

// Tests: a clock that moves only when the program waits. From
// OsClockUseManual on, OsMonotonicMs reads it (startMs, then on) and
// OsTimeOfDay takes it as milliseconds since midnight, on every thread.
// OsSleep and every timed wait of sys/ on the thread that turned it on
// look once without waiting and move it on by what they would have
// waited; other threads still wait in real time. OsClockUseReal: back to
// the real clock.
void OsClockUseManual(int64_t startMs);
void OsClockUseReal();
void OsClockAdvance(int64_t ms);

// Local date and time as "YYYY-MM-DD HH:MM:SS" (19 characters and a NUL).
void OsLocalStamp(char out[20]);
// The same for a moment given in seconds since 1970, in UTC.
void OsUtcStamp(int64_t seconds, char out[20]);

// Seconds since 1970-01-01 00:00 UTC.
int64_t OsUnixTime();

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
// One call at a time (the way to the descriptor is kept between calls).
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

enum OsConnectionKind { kOsConnNone, kOsConnSocket, kOsConnTerminal, kOsConnPipe, kOsConnFile, kOsConnOther };
// What kind of open file a descriptor is (none: not open).
OsConnectionKind OsConnectionKindOf(int fd);

bool OsIsTerminal(int fd);
// True for a terminal in cooked output mode: it sends LF as CR LF itself.
bool OsTerminalAddsCr(int fd);
// True when both descriptors lead to the same open file or device.
bool OsSameFile(int fdA, int fdB);
// Columns and rows of a terminal; false when unknown.
bool OsTerminalSize(int fd, int& columns, int& rows);

// Puts a terminal into raw mode at once (no echo, no line editing, no
// signal or flow-control keys, 8-bit clean; what was typed before is
// dropped). The first call registers OsRestoreTerminals as an exit
// procedure, so every end of the program brings the settings back.
void OsRawMode(int fd);
// Every terminal put into raw mode back as it was found; once.
void OsRestoreTerminals();
// Drops what was typed on the terminal and not read.
void OsDiscardInput(int fd);

// A descriptor of our own on the terminal behind fd, write-only and
// non-blocking, so that writes never wait and the flags of fd (which
// others share) never change; -1 when fd is no terminal or cannot be
// opened again.
int OsOpenTerminalOf(int fd);
// Writes what the descriptor takes now without waiting; the count written
// (0 when it takes nothing), -1 when it is gone.
long OsWriteSome(int fd, const uint8_t* bytes, size_t count);
// Takes the exclusive lock on the descriptor's file without waiting; false
// while another open of the file holds it. Released when closed.
bool OsTryLock(int fd);

// SIGPIPE and SIGXFSZ ignored; SIGWINCH sets a flag. SIGINT, SIGTERM and
// SIGHUP are only recorded by their handler: the thread that called this
// (the main thread) ends the program with the given exit code, through the
// exit procedures, from the wait it is in or its next one. Every wait of
// sys/ on that thread (OsSleep, OsEventWait, OsWriteAll, OsSend, OsWaitWritable,
// the lock of RtLock) is woken by the signal; OsEndIfSignalled looks too.
void OsInstallSignals(int terminateExitCode);
bool OsSignalled();
// Main thread: ends the program when a termination signal was recorded.
void OsEndIfSignalled();
// Readable once a termination signal was recorded; -1 off the main thread
// or before OsInstallSignals.
int OsSignalWakeFd();
bool OsTakeResized();
// Forgets a recorded signal (tests only).
void OsResetSignalsForTest();
// The termination signal that started the program end, if one did.
enum OsStopSignal { kOsStopNone, kOsStopHangUp, kOsStopTerminate, kOsStopInterrupt };
OsStopSignal OsEndSignal();
