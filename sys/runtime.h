// The runtime's services: the chain of exit procedures, the program end
// and the fatal error end, text files read line by line with the game's
// line rules, buffered output files, raw byte files and a lock between
// processes that share a directory.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- Program end -------------------------------------------------------

// Exit procedures run last-added first, once, at every program end, on
// the thread that ends the program (termination signals are acted on by
// the main thread, never inside the handler).
void RtAddExitProc(void (*proc)());
// True once an end has begun.
bool RtExiting();
// Runs the exit procedures and ends the process with the code.
[[noreturn]] void RtExit(int code);
// Fatal error end: exit procedures, then "Runtime error N" on standard
// output, then exit code N.
[[noreturn]] void RtFatal(int code);
constexpr int kRtErrorBadNumber = 106;
constexpr int kRtErrorNoMemory = 203;
// Heap exhaustion becomes error 203.
void RtInstallNewHandler();
// The exit code the program is ending with (0 before an end began), and
// whether the end is a fatal error end; for exit procedures that report.
int RtEndCode();
bool RtEndFatal();
// Forgets every exit procedure (tests only).
void RtResetForTest();

// ---- Text files read line by line --------------------------------------

constexpr uint8_t kRtSub = 0x1A;

struct RtFile {
  int fd = -1;
  const uint8_t* mem = nullptr;  // in-memory source (tests, fuzzing)
  size_t memLen = 0;
  size_t memPos = 0;
  bool ended = false;            // physical end or SUB reached
  int pos = 0;
  int len = 0;
  uint8_t buf[4096];
};

// Opens for reading; false when the file cannot be opened or is a
// directory (it counts as absent).
bool RtOpenRead(RtFile& file, const char* name);
// Reads from memory instead of a file.
void RtOpenMemory(RtFile& file, const uint8_t* data, size_t count);
// True at the physical end or at a SUB byte.
bool RtEof(RtFile& file);
// Reads one line: at most cap bytes into out (the rest of the line is
// skipped). A line ends at CR; an LF right after the CR belongs to it.
// Returns the number of bytes stored.
int RtReadLine(RtFile& file, uint8_t* out, int cap);
// Like RtReadLine, but a line also ends at an LF alone (files written by
// other programs, which end lines in CR LF or LF).
int RtReadLineAnyEnd(RtFile& file, uint8_t* out, int cap);
// Skips bytes up to 0x20, reads one optionally signed decimal word and
// skips the rest of its line, valid or not. False when the word is not a
// 32-bit number.
// At the end of the file before any word: value 0, true.
bool RtReadInt(RtFile& file, int32_t& value);
// Reads up to max raw bytes (no line rules, SUB included); returns the
// count, 0 at the end. A read error is a fatal error end.
int RtReadBlock(RtFile& file, uint8_t* out, int max);
void RtClose(RtFile& file);

// ---- Output files ------------------------------------------------------

constexpr size_t kRtPathMax = 4096;

struct RtOutFile {
  int fd = -1;
  int len = 0;
  bool inPlace = false;     // a replacement written over the file itself
  char path[kRtPathMax] = {};
  char tempPath[kRtPathMax + 32] = {};  // set when the file replaces another on commit
  uint8_t buf[4096];
};

// Creates (or empties) a file for writing; failure is a fatal error end.
void RtCreate(RtOutFile& file, const char* name);
// Starts a file that replaces `name` only when committed. A symlink is
// written through to its target and stays a symlink. The data goes to a
// temporary file beside the target first, which takes the target's mode
// (and group where allowed) and is renamed over it. Where no temporary
// file can be made there, or with inPlace, the target itself is rewritten
// and cut to length on commit: the caller must hold the lock that readers
// respect. Failure to create either is a fatal error end.
void RtCreateReplacing(RtOutFile& file, const char* name, bool inPlace = false);
void RtWrite(RtOutFile& file, const void* bytes, size_t count);
void RtWriteText(RtOutFile& file, const char* text);
void RtWriteInt(RtOutFile& file, int32_t value);
void RtWriteLineEnd(RtOutFile& file);  // CR LF
// Writes out the buffer; failure is a fatal error end.
void RtFlush(RtOutFile& file);
// Flushes and closes (signal-safe: write and close only).
void RtCloseOut(RtOutFile& file);
// Flushes, syncs to disk and renames the temporary file over the target
// (in place: cuts the file to what was written and syncs it). On failure
// the temporary file is removed and the old file stays.
void RtCommit(RtOutFile& file);

// Appends the bytes to the named file (created when missing) in one
// write, so processes appending to the same file never mix their lines.
// False when it could not be done; never ends the program. Signal-safe.
bool RtAppend(const char* name, const void* bytes, size_t count);

// ---- Directories -------------------------------------------------------

enum RtPathKind { kRtPathNone, kRtPathFile, kRtPathDirectory };
// What is at a path (a file, a directory, or nothing the program can see).
RtPathKind RtPathKindOf(const char* path);

// Calls each(name, context) for every entry of dir; false when dir cannot
// be read.
bool RtListDirectory(const char* dir, void (*each)(const char* name, void* context), void* context);

// ---- Locking between processes ----------------------------------------

// Holds an exclusive lock on the named file (created when missing, opened
// read-only when it cannot be opened for writing: the lock works on
// either) until RtUnlock; -1 when it can be neither opened nor locked.
int RtLock(const char* name);
void RtUnlock(int lockHandle);

// The lock for rewriting `file`: on the lock file `lockName` beside the
// real file (beside the target when file is a symlink), as RtLock takes
// it. When there is no lock file and none can be made, the file itself is
// locked (onFile) and must then be rewritten in place, since a renamed
// replacement would escape that lock. fd -1: nothing could be locked.
struct RtFileLock {
  int fd = -1;
  bool onFile = false;
};
RtFileLock RtLockFor(const char* file, const char* lockName);
// A shared lock for reading `file`: on its lock file if that exists (none
// is ever created here), else on the file itself; -1 when neither exists.
int RtLockSharedFor(const char* file, const char* lockName);
