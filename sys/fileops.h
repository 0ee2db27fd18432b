// Small steps on files that other programs share with us (a mailer, a
// second copy of ourselves): a file made only when it is not there yet,
// telling a taken name from a failure; its age; a second name for it;
// reading it whole without waiting; syncing it. Every failure is a return
// value; nothing here ends the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum RtExclusiveResult { kRtExclusiveMade, kRtExclusiveExists, kRtExclusiveFailed };
// Creates path with O_CREAT|O_EXCL, with mode less the umask (0666 for a
// lock a mailer in the same group may remove, 0600 for a secret), and
// writes the bytes into it: of two processes racing for the same name
// exactly one gets kRtExclusiveMade, and nothing there is ever
// overwritten. Failed (errno says why): it could not be made or not
// written whole, and a part written is removed again.
RtExclusiveResult RtCreateExclusive(const char* path, const void* bytes, size_t count, unsigned mode);

// Seconds since the file was last modified by the wall clock (OsUnixTime,
// the manual one in tests), 0 for a future time; -1 when there is nothing
// at path.
int64_t RtFileAgeSeconds(const char* path);

// A second name for an existing file on the same file system (link(2));
// false when it cannot be made (the name exists, another file system).
bool RtLinkFile(const char* existing, const char* name);

// Reads a regular file whole, up to limit bytes (a longer file gives its
// first limit). Opened so that it never blocks (a FIFO or a device of the
// same name is not a regular file and is never read): false when path is
// not a regular file or cannot be read.
bool RtReadRegular(const char* path, size_t limit, std::vector<uint8_t>& out);

// Durable steps, for files whose loss would lose or double mail: the
// file's data, and the directory that names it, written to disk.
bool RtSyncFile(const char* path);
bool RtSyncDirectoryOf(const char* path);
// Everything written on the file system that holds path, at once: for
// many files written together, where a sync each would take longest.
bool RtSyncFileSystemOf(const char* path);
