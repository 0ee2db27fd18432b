// Whole-file replacement by a temporary file and a rename.
#include "sys/wholefile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/files.h"
#include "sys/outfile.h"

static bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool RtReplaceWhole(const char* path, const void* bytes, size_t count, bool sync) {
  char target[kRtPathMax];
  RtCopyName(target, sizeof target, path);
  struct stat st;
  bool exists = lstat(path, &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (!realpath(path, resolved)) return false;  // a dangling link: nothing to replace
    RtCopyName(target, sizeof target, resolved);
    exists = stat(resolved, &st) == 0;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // Not synced unless asked: what the game writes here can be made again,
  // and a sync would lengthen the time it holds the table's lock.
  RtOutFile out;
  if (!RtStartReplacement(out, target, 0666)) return false;
  if (!WriteAll(out.fd, static_cast<const char*>(bytes), count)) {
    int why = errno;
    RtDropReplacement(out);
    errno = why;
    return false;
  }
  return RtFinishReplacement(out, sync);
}

bool RtCreateNew(const char* path, const void* bytes, size_t count, unsigned mode) {
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  // The umask may have taken bits the caller asked for; never adds any.
  bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, static_cast<const char*>(bytes), count);
  if (close(fd) != 0 && errno != EINTR) ok = false;
  if (!ok) unlink(path);
  return ok;
}

bool RtMakeDirectory(const char* path) {
  if (mkdir(path, 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool RtMoveFile(const char* from, const char* to) { return rename(from, to) == 0; }

bool RtRemoveFile(const char* path) { return unlink(path) == 0; }
