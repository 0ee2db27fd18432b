// Terminals and what a descriptor is: kinds, sizes, raw mode and its
// restore, and the operator's terminal written without waiting.
#pragma once
#include <cstddef>
#include <cstdint>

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
// Tests: forgets the terminals made raw without touching them (their exit
// procedure went with the exit chain's reset), so the next OsRawMode
// registers its restore again.
void OsTerminalsResetForTest();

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
