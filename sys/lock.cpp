// Locks between processes that share a directory.
#include "sys/lock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/files.h"
#include "sys/signals.h"

// Waits for the lock; false when the file system offers none. A
// termination signal ends the program from this wait.
static bool Flock(int fd, int how) {
  while (flock(fd, how) != 0) {
    if (errno != EINTR) return false;
    OsEndIfSignalled();
  }
  return true;
}

// The open descriptor once locked; -1 (closed) when it cannot be.
static int Locked(int fd, int how) {
  if (fd < 0 || Flock(fd, how)) return fd;
  close(fd);
  return -1;
}

// An exclusive lock on the named file; -1 when it cannot be had.
static int LockNamed(const char* name) {
  int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Another user's lock file may be read-only to us.
  if (fd < 0) fd = open(name, O_RDONLY | O_CLOEXEC);
  return Locked(fd, LOCK_EX);
}

RtFileLock RtLock(const char* name) {
  RtFileLock lock;
  lock.fd = LockNamed(name);
  return lock;
}

void RtUnlock(RtFileLock& lock) {
  if (lock.fd >= 0) close(lock.fd);
  lock = RtFileLock{};
}

RtFileLock RtLockFor(const char* file, const char* lockName) {
  char real[kRtPathMax], lockPath[kRtPathMax];
  RtRealName(file, real);
  RtBeside(real, lockName, lockPath);
  RtFileLock lock;
  lock.fd = LockNamed(lockPath);
  if (lock.fd >= 0) return lock;
  lock.onFile = true;
  lock.fd = Locked(open(real, O_RDONLY | O_CLOEXEC), LOCK_EX);
  return lock;
}

RtFileLock RtLockSharedFor(const char* file, const char* lockName) {
  char real[kRtPathMax], lockPath[kRtPathMax];
  RtRealName(file, real);
  RtBeside(real, lockName, lockPath);
  RtFileLock lock;
  lock.fd = open(lockPath, O_RDONLY | O_CLOEXEC);
  // Without a lock file a writer locks the file itself.
  if (lock.fd < 0) {
    lock.onFile = true;
    lock.fd = open(real, O_RDONLY | O_CLOEXEC);
  }
  lock.fd = Locked(lock.fd, LOCK_SH);
  return lock;
}
