// File steps shared with other programs.
#include "sys/fileops.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/os.h"
#include "sys/path.h"

RtExclusiveResult RtCreateExclusive(const char* path, const void* bytes, size_t count, unsigned mode) {
  int fd;
  do {
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? kRtExclusiveExists : kRtExclusiveFailed;
  const char* at = static_cast<const char*>(bytes);
  bool whole = true;
  while (count > 0) {
    ssize_t n = write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      whole = false;
      break;
    }
    at += n;
    count -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 && errno != EINTR) whole = false;
  if (whole) return kRtExclusiveMade;
  int why = errno;
  unlink(path);
  errno = why;
  return kRtExclusiveFailed;
}

int64_t RtFileAgeSeconds(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  int64_t age = OsUnixTime() - static_cast<int64_t>(st.st_mtim.tv_sec);
  return age < 0 ? 0 : age;
}

bool RtLinkFile(const char* existing, const char* name) { return link(existing, name) == 0; }

bool RtReadRegular(const char* path, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  int fd;
  do {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  uint8_t block[65536];
  while (ok && out.size() < limit) {
    size_t want = limit - out.size() < sizeof block ? limit - out.size() : sizeof block;
    ssize_t n = read(fd, block, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.insert(out.end(), block, block + n);
  }
  close(fd);
  if (!ok) out.clear();
  return ok;
}

static bool SyncOpened(const char* path, int flags) {
  int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

bool RtSyncFile(const char* path) { return SyncOpened(path, O_RDONLY | O_NONBLOCK); }

bool RtSyncDirectoryOf(const char* path) { return SyncOpened(RtDirOf(path).c_str(), O_RDONLY | O_DIRECTORY); }

bool RtSyncFileSystemOf(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = syncfs(fd) == 0;
  close(fd);
  return ok;
}
