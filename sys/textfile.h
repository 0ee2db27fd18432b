// Text files read line by line with the game's line rules (a line ends
// at CR, SUB ends the file), from a file or from memory, and raw blocks.
// A read error after the open is a fatal error end.
#pragma once
#include <cstddef>
#include <cstdint>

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
