// Files written whole and put in place at once: the data goes to a
// temporary file beside the target and is renamed over it, so a reader
// sees the old file or the new one, never a part. Not synced to disk unless
// asked: the game's files made this way can be made again, and a sync would
// lengthen the time it holds the table's lock. Nothing here ends the process: a
// failure leaves the old file as it was.
#pragma once
#include <cstddef>

// Replaces path with the bytes. A symbolic link is followed and its
// target replaced (a web root may link to the file); the new file keeps
// the old one's permissions, or gets 0666 less the umask. False on any
// failure (errno says why), with no temporary file left behind. With
// sync, the data reaches the disk before the rename (for state whose loss
// would open a door).
bool RtReplaceWhole(const char* path, const void* bytes, size_t count, bool sync = false);

// Makes a file that must not exist yet (O_EXCL), with the given mode, and
// writes the bytes; false when it exists or cannot be written (a partly
// written file is removed). For secrets that must never be overwritten.
bool RtCreateNew(const char* path, const void* bytes, size_t count, unsigned mode);
// Makes a directory (0777 less the umask); true when it exists afterwards.
bool RtMakeDirectory(const char* path);
// Renames a file within one file system; false on failure.
bool RtMoveFile(const char* from, const char* to);
// Removes a file; false when it could not be removed.
bool RtRemoveFile(const char* path);
