// Locks between processes that share a directory: whole-file flock, a
// termination signal ending any wait.
#pragma once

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
