// The one form of a line in Tazvik.Log, the sysop's log in the door
// directory, whichever program writes it (the door, tazvik-league):
//   YYYY-MM-DD HH:MM:SS <who> <what> CR LF     (local time)
// who names the writer ("node 3 pid 812", "league SNAKE pid 901"). Every
// control byte of who and what is written as "?", so a line stays one
// line and nothing from a file or another BBS acts on the sysop's
// terminal. A line is appended with one write to the file opened anew:
// processes sharing the directory never mix their lines, and the log can
// be renamed away at any time. Lines go into the caller's buffer, not the
// heap, since the door writes its last one from its exit procedures.
// It lives in text/, the lowest folder that holds the rule of which bytes
// are control bytes (text/text.h); sys/ gives it the stamp and the append.
#pragma once
#include <cstddef>

constexpr char kLogLineFile[] = "Tazvik.Log";
// What a line takes besides who and what: the stamp, two blanks, CR LF and the NUL.
constexpr size_t kLogLineFrame = 24;

// The line for who and what (count bytes, NULs included) into out, which
// has room for size bytes (at least kLogLineFrame): cut to size - 3 bytes
// before its CR LF, then a NUL. Returns the length without the NUL.
int LogLineFormat(const char* who, const char* what, size_t count, char* out, size_t size);
// Formats the line into out as LogLineFormat does and appends it to path;
// false when it could not be written (a log is never worth ending for).
bool LogLineAppend(const char* path, const char* who, const char* what, size_t count, char* out, size_t size);
