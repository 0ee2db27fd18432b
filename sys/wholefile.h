// Files written whole and put in place at once: the data goes to a
// temporary file beside the target and is renamed over it, so a reader
// sees the old file or the new one, never a part. Not synced to disk
// (but by RtReplaceWholeDurable): the files made this way can be made
// again, and a sync would lengthen the time the game holds the table's
// lock. Nothing here ends the process: a
// failure leaves the old file as it was.
#pragma once
#include <cstddef>

// Replaces path with the bytes. A symbolic link is followed and its
// target replaced (a web root may link to the file); the new file keeps
// the old one's permissions, or gets 0666 less the umask. False on any
// failure (errno says why), with no temporary file left behind.
bool RtReplaceWhole(const char* path, const void* bytes, size_t count);

// Renames a file within one file system; false on failure.
bool RtMoveFile(const char* from, const char* to);
// Removes a file; false when it could not be removed.
bool RtRemoveFile(const char* path);

// As RtReplaceWhole, but durable: the data is synced before the rename
// and the directory after it, so a crash leaves the old file or the
// whole new one on disk. For state that mail depends on.
bool RtReplaceWholeDurable(const char* path, const void* bytes, size_t count);

// Several files replaced as one set: every temporary file is written
// first, and only when all are written are they renamed into place, in
// the order given. A failure while writing leaves every file as it was;
// only a failed rename (rare: the directory changed under us) leaves the
// set part new, and the caller must then write it again.
struct RtWholeFile {
  const char* path;
  const void* bytes;
  size_t count;
};
bool RtReplaceWholeSet(const RtWholeFile* files, int count);
