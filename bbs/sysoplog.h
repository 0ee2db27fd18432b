// The sysop's log "Tazvik.Log" in the door directory: one line when the
// door starts (who, on which connection, with what terminal and time) and
// one when it ends (why, the exit code, the score), in the log's one form
// of line (text/logline.h), so doors on several nodes sharing the
// directory never mix their lines. A log that cannot be written is
// skipped: it never ends the door.
#pragma once
#include <cstdint>

#include "bbs/dropfile.h"
#include "door/door.h"
#include "text/text.h"

struct LogStartInfo {
  const DropInfo* drop = nullptr;  // nullptr: started without a drop file
  int16_t handle = 0;
  DoorTermMode termMode = kDoorAnsi;
};

// Writes the start line and registers the exit procedure that writes the
// end line; call it before DoorOpen, so the end line comes last.
void LogStart(const LogStartInfo& info);
// The end line: the exit procedure.
void LogEnd();
// A line of its own (a drop file the door cannot use, a bulletin it could
// not write): stamp, node and pid as far as known, then the text.
void LogNote(const char* text);
// The lines as they would be written (tests).
int LogFormatStart(const LogStartInfo& info, char* out, int size);
int LogFormatNote(const char* text, char* out, int size);
// Tests: forgets the node and pid of an earlier start line.
void LogForgetForTest();
