// The drop file a BBS writes for the door: DOOR32.SYS or DOOR.SYS, told
// apart by content (DOOR.SYS starts with a "COMn:" port), lines ending in
// CR LF or LF, a UTF-8 byte-order mark at the start skipped. Given a
// directory, the first of door32.sys, DOOR32.SYS, door.sys and DOOR.SYS
// found there is read. An unusable file gives the
// one line the entry prints; only a read error after the file opened ends
// the program (the runtime's fatal error end).
#pragma once
#include <cstddef>
#include <cstdint>

#include "sys/textfile.h"
#include "text/text.h"

enum DropKind : uint8_t { kDropDoor32, kDropDoorSys };
enum DropEmulation : uint8_t { kDropAscii, kDropAnsi, kDropAvatar };

struct DropInfo {
  char path[256] = {};       // the file that was read
  DropKind kind = kDropDoor32;
  bool local = false;        // comm type 0, or port COM0:
  int32_t handle = 0;        // DOOR32.SYS line 2 (only read when needed)
  Text30 name;               // the caller's alias or real name, trimmed
  Text30 bbs;                // DOOR32.SYS line 4, the BBS's name; empty from a DOOR.SYS
  int32_t secondsLeft = 0;   // 0: no limit
  DropEmulation emulation = kDropAnsi;
  int32_t node = 0;
};

constexpr size_t kDropErrorSize = 400;

// Reads the drop file at path (a file or a directory). handleGiven: the
// command line names the connection, so the file's handle is not needed.
// False with the error line in error.
bool DropRead(const char* path, bool handleGiven, DropInfo& out, char (&error)[kDropErrorSize]);
// The same for a file already open (or in memory) named `path`. The error
// line never holds a control byte: file content in it shows them as "?".
bool DropParse(RtFile& file, const char* path, bool handleGiven, DropInfo& out, char (&error)[kDropErrorSize]);

// The connection the drop file names when the command line gives none:
// 0 for a local game, 1 for a caller on standard input and output.
int16_t DropHandle(const DropInfo& info);
