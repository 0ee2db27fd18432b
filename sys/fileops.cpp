// File steps shared with other programs.
#include "sys/fileops.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

RtExclusiveResult RtCreateExclusive(const char* path, const void* bytes, size_t count) {
  int fd;
  do {
    // The umask decides: a mailer in the same group may have to remove it.
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? kRtExclusiveExists : kRtExclusiveFailed;
  const char* at = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = write(fd, at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the file is made: a short content does not undo that
    at += n;
    count -= static_cast<size_t>(n);
  }
  close(fd);
  return kRtExclusiveMade;
}

int64_t RtFileAgeSeconds(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return -1;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  int64_t age = static_cast<int64_t>(now.tv_sec) - static_cast<int64_t>(st.st_mtim.tv_sec);
  return age < 0 ? 0 : age;
}

int64_t RtFileSize(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool RtLinkFile(const char* existing, const char* name) { return link(existing, name) == 0; }

bool RtMakeDirectories(const char* path, int mode) {
  struct stat st;
  if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return true;  // the usual case: one call
  std::string p = path;
  for (size_t i = 1; i <= p.size(); i++) {
    if (i < p.size() && p[i] != '/') continue;
    std::string part = p.substr(0, i);
    if (mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
  }
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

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

bool RtSyncDirectoryOf(const char* path) {
  std::string dir = path;
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
  return SyncOpened(dir.c_str(), O_RDONLY | O_DIRECTORY);
}

bool RtRemoveDirectory(const char* path) { return rmdir(path) == 0; }
