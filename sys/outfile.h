// Buffered output files: created, or replacing another only when
// committed; and single-write appends. A write failure is a fatal error
// end, but for RtAppend, which only reports it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sys/files.h"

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
// The replacement itself, for callers that must not end the program: a
// temporary file beside realName (a name no symlink stands for), with the
// old file's mode and group, or newMode less the umask for a new file.
// False (errno says why) when it cannot be made.
bool RtStartReplacement(RtOutFile& file, const char* realName, unsigned newMode);
// Writes out the buffer, syncs when asked and renames the temporary file
// over the target; false (errno says why) with the temporary file removed
// and the old file as it was.
bool RtFinishReplacement(RtOutFile& file, bool sync);
// Gives up a started replacement: the temporary file is removed.
void RtDropReplacement(RtOutFile& file);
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
// A new file is 0666 less the umask.
bool RtAppend(const char* name, const void* bytes, size_t count);
