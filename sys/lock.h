// Locks between processes that share a directory: whole-file flock, a
// termination signal ending any wait. Every lock is an RtFileLock, held
// until RtUnlock.
#pragma once

// fd -1: nothing could be locked. onFile: the lock is on the file itself
// (no lock file could be made), which must then be rewritten in place,
// since a renamed replacement would escape that lock.
struct RtFileLock {
  int fd = -1;
  bool onFile = false;
};

// An exclusive lock on the named file (created when missing, opened
// read-only when it cannot be opened for writing: the lock works on
// either).
RtFileLock RtLock(const char* name);
// The lock for rewriting `file`: on the lock file `lockName` beside the
// real file (beside the target when file is a symlink), as RtLock takes
// it; on the file itself when there is no lock file and none can be made.
RtFileLock RtLockFor(const char* file, const char* lockName);
// A shared lock for reading `file`: on its lock file if that exists (none
// is ever created here), else on the file itself; fd -1 when neither
// exists.
RtFileLock RtLockSharedFor(const char* file, const char* lockName);
// Releases the lock (nothing when none is held) and marks it released.
void RtUnlock(RtFileLock& lock);
