// Drop files: finding one, reading its lines and the fields the door uses.
#include "bbs/dropfile.h"
#include "sys/textfile.h"
#include "sys/dir.h"
#include "sys/path.h"

#include <cstdio>
#include <cstring>
#include <string>


constexpr int kMaxLines = 52;         // a long DOOR.SYS; later lines are not needed
constexpr int kDoor32Lines = 11;
constexpr int kDoorSysLines = 20;     // the last one read without fail (graphics)
constexpr int kDoorSysAliasLine = 36;
constexpr int32_t kMaxSeconds = 86400;  // more than a day is no limit

struct DropLines {
  Text line[kMaxLines];
  int count = 0;
};

// Blanks (and other control bytes) at both ends dropped.
static Text Trimmed(const Text& text) {
  int first = 0, last = text.len;
  while (first < last && text.ch[first] <= ' ') first++;
  while (last > first && text.ch[last - 1] <= ' ') last--;
  return Text(text.ch + first, last - first);
}

// Line n (1-based), trimmed; empty past the end.
static Text Field(const DropLines& lines, int n) {
  return n <= lines.count ? Trimmed(lines.line[n - 1]) : Text();
}

static void Fail(char (&error)[kDropErrorSize], const char* path, int line, const char* what) {
  if (line > 0) {
    snprintf(error, sizeof error, "Drop file %s line %d: %s", path, line, what);
  } else {
    snprintf(error, sizeof error, "Drop file %s: %s", path, what);
  }
}

// A decimal number field; false (with the error line) when it is none.
static bool NumberField(const DropLines& lines, int n, const char* path, int32_t& value,
                        char (&error)[kDropErrorSize]) {
  Text field = Field(lines, n);
  int errorPos = 0;
  if (!field.Empty() && TextToInt32(field.ch, field.len, value, errorPos)) return true;
  char shown[256];
  for (int i = 0; i < field.len; i++) {
    if (TextIsControl(field.ch[i])) field.ch[i] = '?';
  }
  TextToCString(field, shown);
  char what[300];
  snprintf(what, sizeof what, "\"%s\" is not a number", shown);
  Fail(error, path, n, what);
  return false;
}

// The caller's name: control bytes become blanks, cut to 30.
static Text30 NameField(const DropLines& lines, int n) {
  Text name = Field(lines, n);
  for (int i = 0; i < name.len; i++) {
    if (name.ch[i] < ' ') name.ch[i] = ' ';
  }
  return Text30(name);
}

static int32_t SecondsOrNoLimit(int64_t seconds) { return seconds > 0 && seconds <= kMaxSeconds ? static_cast<int32_t>(seconds) : 0; }

static bool ReadDoor32(const DropLines& lines, const char* path, bool handleGiven, DropInfo& out,
                       char (&error)[kDropErrorSize]) {
  if (lines.count < kDoor32Lines) {
    char what[80];
    snprintf(what, sizeof what, "%d lines, a DOOR32.SYS has %d", lines.count, kDoor32Lines);
    Fail(error, path, 0, what);
    return false;
  }
  int32_t commType, minutes, emulation, node;
  if (!NumberField(lines, 1, path, commType, error)) return false;
  if (commType < 0 || commType > 2) {
    char what[80];
    snprintf(what, sizeof what, "comm type %d is not 0, 1 or 2", commType);
    Fail(error, path, 1, what);
    return false;
  }
  out.local = commType == 0;
  // Several BBSes write a wrong handle: it is read only when it is used.
  if (!out.local && !handleGiven) {
    if (!NumberField(lines, 2, path, out.handle, error)) return false;
    if (out.handle <= 0 || out.handle > 32767) {
      char what[120];
      snprintf(what, sizeof what, "handle %d is no connection (give the handle on the command line)", out.handle);
      Fail(error, path, 2, what);
      return false;
    }
  }
  if (!NumberField(lines, 9, path, minutes, error)) return false;
  if (!NumberField(lines, 10, path, emulation, error)) return false;
  if (!NumberField(lines, 11, path, node, error)) return false;
  out.bbs = Field(lines, 4);
  out.name = NameField(lines, 7);
  if (out.name.Empty()) out.name = NameField(lines, 6);
  out.secondsLeft = SecondsOrNoLimit(static_cast<int64_t>(minutes) * 60);
  // 1 ANSI, 3 RIP and 4 Max Graphics all understand ANSI codes; so does
  // whatever a newer BBS may write beyond them.
  out.emulation = emulation == 0 ? kDropAscii : emulation == 2 ? kDropAvatar : kDropAnsi;
  out.node = node;
  return true;
}

static bool ReadDoorSys(const DropLines& lines, const char* path, DropInfo& out, char (&error)[kDropErrorSize]) {
  if (lines.count < kDoorSysLines) {
    char what[80];
    snprintf(what, sizeof what, "%d lines, a DOOR.SYS has at least %d", lines.count, kDoorSysLines);
    Fail(error, path, 0, what);
    return false;
  }
  Text port = UpCaseText(Field(lines, 1));
  out.local = port == "COM0:" || port == "COM0";
  int32_t node, left;
  if (!NumberField(lines, 4, path, node, error)) return false;
  if (!Field(lines, 18).Empty()) {
    if (!NumberField(lines, 18, path, left, error)) return false;
    out.secondsLeft = SecondsOrNoLimit(left);
  } else {
    if (!NumberField(lines, 19, path, left, error)) return false;
    out.secondsLeft = SecondsOrNoLimit(static_cast<int64_t>(left) * 60);
  }
  Text graphics = UpCaseText(Field(lines, 20));
  out.emulation = graphics == "NG" || graphics == "7E" ? kDropAscii : kDropAnsi;
  out.node = node;
  if (lines.count >= kDoorSysAliasLine) out.name = NameField(lines, kDoorSysAliasLine);
  if (out.name.Empty()) out.name = NameField(lines, 10);
  return true;
}

// The file to read: path itself, or the first known name in a directory.
static bool FindFile(const char* path, char (&file)[256], char (&error)[kDropErrorSize]) {
  if (RtPathKindOf(path) != kRtPathDirectory) {
    if (strlen(path) >= sizeof file) {
      Fail(error, path, 0, "cannot be read");
      return false;
    }
    snprintf(file, sizeof file, "%s", path);
    return true;
  }
  static const char* const kNames[] = {"door32.sys", "DOOR32.SYS", "door.sys", "DOOR.SYS"};
  for (const char* name : kNames) {
    const std::string joined = RtPathJoin(path, name);
    if (joined.size() >= sizeof file) break;
    snprintf(file, sizeof file, "%s", joined.c_str());
    if (RtPathKindOf(file) == kRtPathFile) return true;
  }
  Fail(error, path, 0, "no door32.sys, DOOR32.SYS, door.sys or DOOR.SYS in this directory");
  return false;
}

bool DropParse(RtFile& file, const char* path, bool handleGiven, DropInfo& out, char (&error)[kDropErrorSize]) {
  static DropLines lines;  // 13 KB: kept off the stack
  lines.count = 0;
  while (lines.count < kMaxLines && !RtEof(file)) {
    Text& line = lines.line[lines.count++];
    line.len = static_cast<uint8_t>(RtReadLineAnyEnd(file, line.ch, line.Capacity()));
  }
  // Editors on other systems may start the file with a UTF-8 byte-order mark.
  Text& top = lines.line[0];
  if (lines.count > 0 && top.len >= 3 && top.ch[0] == 0xEF && top.ch[1] == 0xBB && top.ch[2] == 0xBF) {
    top = Text(top.ch + 3, top.len - 3);
  }
  Text first = UpCaseText(Field(lines, 1));
  if (first.len >= 3 && memcmp(first.ch, "COM", 3) == 0) {
    out.kind = kDropDoorSys;
    return ReadDoorSys(lines, path, out, error);
  }
  out.kind = kDropDoor32;
  return ReadDoor32(lines, path, handleGiven, out, error);
}

bool DropRead(const char* path, bool handleGiven, DropInfo& out, char (&error)[kDropErrorSize]) {
  out = DropInfo{};
  error[0] = 0;
  if (!FindFile(path, out.path, error)) return false;
  RtFile file;
  if (!RtOpenRead(file, out.path)) {
    Fail(error, out.path, 0, "cannot be read");
    return false;
  }
  bool ok = DropParse(file, out.path, handleGiven, out, error);
  RtClose(file);
  return ok;
}

int16_t DropHandle(const DropInfo& info) {
  if (info.local) return 0;
  if (info.kind == kDropDoorSys) return 1;
  return static_cast<int16_t>(info.handle);
}
