// Whole-file replacement by a temporary file and a rename.
#include "sys/wholefile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "sys/fileops.h"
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

// The replacement of path started and written, not yet renamed; false
// (errno says why) with nothing left behind.
static bool Written(const char* path, const void* bytes, size_t count, bool sync, RtOutFile& out) {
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
  if (!RtStartReplacement(out, target, 0666)) return false;
  bool ok = WriteAll(out.fd, static_cast<const char*>(bytes), count) && (!sync || fsync(out.fd) == 0);
  if (close(out.fd) != 0 && errno != EINTR) ok = false;
  out.fd = -1;
  if (!ok) {
    int why = errno;
    RtDropReplacement(out);
    errno = why;
  }
  return ok;
}

static bool Renamed(RtOutFile& out) {
  if (rename(out.tempPath, out.path) == 0) {
    out.tempPath[0] = 0;
    return true;
  }
  int why = errno;
  RtDropReplacement(out);
  errno = why;
  return false;
}

bool RtReplaceWhole(const char* path, const void* bytes, size_t count) {
  // Not synced: what is written here can be made again, and a sync would
  // lengthen the time the game holds the table's lock.
  RtOutFile out;
  return Written(path, bytes, count, false, out) && Renamed(out);
}

bool RtReplaceWholeDurable(const char* path, const void* bytes, size_t count) {
  RtOutFile out;
  if (!Written(path, bytes, count, true, out) || !Renamed(out)) return false;
  return RtSyncDirectoryOf(out.path);
}

bool RtReplaceWholeSet(const RtWholeFile* files, int count) {
  std::vector<RtOutFile> outs(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    if (Written(files[i].path, files[i].bytes, files[i].count, false, outs[static_cast<size_t>(i)])) continue;
    int why = errno;
    for (int j = 0; j < i; j++) RtDropReplacement(outs[static_cast<size_t>(j)]);
    errno = why;
    return false;
  }
  bool ok = true;
  for (RtOutFile& out : outs) ok = ok && Renamed(out);
  if (!ok) {
    int why = errno;
    for (RtOutFile& out : outs) RtDropReplacement(out);
    errno = why;
  }
  return ok;
}

bool RtMoveFile(const char* from, const char* to) { return rename(from, to) == 0; }

bool RtRemoveFile(const char* path) { return unlink(path) == 0; }
