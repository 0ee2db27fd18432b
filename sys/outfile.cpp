// Buffered output files, replacements committed whole, and appends.
#include "sys/outfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/decimal.h"
#include "sys/exit.h"
#include "sys/files.h"

void RtCreate(RtOutFile& file, const char* name) {
  file.len = 0;
  file.tempPath[0] = 0;
  RtCopyName(file.path, sizeof file.path, name);
  file.fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file.fd < 0) RtFatalOn(RtSystemError(), "create", name);
}

bool RtStartReplacement(RtOutFile& file, const char* realName, unsigned newMode) {
  file.len = 0;
  file.inPlace = false;
  RtCopyName(file.path, sizeof file.path, realName);
  struct stat old;
  bool exists = stat(file.path, &old) == 0;
  // The pid keeps two nodes writing at once (each under its own name) apart.
  snprintf(file.tempPath, sizeof file.tempPath, "%s.%ld.tmp", file.path, static_cast<long>(getpid()));
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  file.fd = open(file.tempPath, flags, static_cast<mode_t>(newMode));
  if (file.fd < 0 && errno == EEXIST && unlink(file.tempPath) == 0) {  // left by a node that died
    file.fd = open(file.tempPath, flags, static_cast<mode_t>(newMode));
  }
  if (file.fd < 0) {
    file.tempPath[0] = 0;
    return false;
  }
  if (exists) {
    // The replacement must look like the file it replaces; a group we are
    // not in cannot be kept, and then the mode still is.
    if (fchown(file.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    }
    if (fchmod(file.fd, old.st_mode & 07777) != 0) {
      int why = errno;
      RtDropReplacement(file);
      errno = why;
      return false;
    }
  }
  return true;
}

void RtCreateReplacing(RtOutFile& file, const char* name, bool inPlace) {
  char real[kRtPathMax];
  RtRealName(name, real);
  if (!inPlace && RtStartReplacement(file, real, 0644)) return;
  // No room for a temporary file (a directory the door may not write in):
  // the table is rewritten where it is, as it always was, under the lock.
  file.len = 0;
  file.tempPath[0] = 0;
  file.inPlace = true;
  RtCopyName(file.path, sizeof file.path, real);
  file.fd = open(file.path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file.fd < 0) RtFatalOn(RtSystemError(), "create", file.path);
}

// Signal-safe write of the buffer; the error code, 0 when all went out.
static int WriteOut(RtOutFile& file) {
  int done = 0;
  while (done < file.len) {
    ssize_t n = write(file.fd, file.buf + done, static_cast<size_t>(file.len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? RtSystemError() : 28;  // 28: no space left
    done += static_cast<int>(n);
  }
  file.len = 0;
  return 0;
}

// A failed write leaves no half-made replacement behind.
[[noreturn]] static void FailOut(RtOutFile& file, int code) {
  char name[sizeof file.path];
  RtCopyName(name, sizeof name, file.path);
  RtDropReplacement(file);
  RtFatalOn(code, "write", name);
}

void RtFlush(RtOutFile& file) {
  if (file.fd < 0) return;
  int err = WriteOut(file);
  if (err) FailOut(file, err);
}

void RtWrite(RtOutFile& file, const void* bytes, size_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    if (file.len == static_cast<int>(sizeof file.buf)) RtFlush(file);
    size_t room = sizeof file.buf - static_cast<size_t>(file.len);
    size_t take = count < room ? count : room;
    memcpy(file.buf + file.len, p, take);
    file.len += static_cast<int>(take);
    p += take;
    count -= take;
  }
}

void RtWriteText(RtOutFile& file, const char* text) { RtWrite(file, text, strlen(text)); }

void RtWriteInt(RtOutFile& file, int32_t value) {
  char digits[kRtDecimalMax];
  RtWrite(file, digits, static_cast<size_t>(RtDecimal(digits, value)));
}

void RtWriteLineEnd(RtOutFile& file) { RtWrite(file, "\r\n", 2); }

void RtCloseOut(RtOutFile& file) {
  if (file.fd < 0) return;
  int err = WriteOut(file);
  if (close(file.fd) != 0 && !err && errno != EINTR) err = RtSystemError();
  file.fd = -1;
  if (err) FailOut(file, err);
}

bool RtFinishReplacement(RtOutFile& file, bool sync) {
  int err = WriteOut(file);
  if (!err && sync && fsync(file.fd) != 0) err = RtSystemError();
  if (close(file.fd) != 0 && errno != EINTR && !err) err = RtSystemError();
  file.fd = -1;
  if (!err && rename(file.tempPath, file.path) != 0) err = RtSystemError();
  if (err) {
    // The failure, not the clean-up, tells the sysop why.
    unlink(file.tempPath);
    file.tempPath[0] = 0;
    errno = err;
    return false;
  }
  file.tempPath[0] = 0;
  return true;
}

void RtDropReplacement(RtOutFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (file.tempPath[0]) unlink(file.tempPath);
  file.tempPath[0] = 0;
}

void RtCommit(RtOutFile& file) {
  if (!file.inPlace) {
    if (!RtFinishReplacement(file, true)) RtFatalOn(errno, "write", file.path);
    return;
  }
  RtFlush(file);
  off_t end = lseek(file.fd, 0, SEEK_CUR);
  if (end < 0 || ftruncate(file.fd, end) != 0) FailOut(file, RtSystemError());
  if (fsync(file.fd) != 0) FailOut(file, RtSystemError());
  if (close(file.fd) != 0 && errno != EINTR) {
    file.fd = -1;
    FailOut(file, RtSystemError());
  }
  file.fd = -1;
}

bool RtAppend(const char* name, const void* bytes, size_t count) {
  // The umask decides: a flow file is shared with the mailer's group.
  int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, bytes, count);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(count);
}
