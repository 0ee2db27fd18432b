// The runtime's program end, files and locks on POSIX.
#include "sys/runtime.h"

#include "sys/os.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/os.h"

// ============================================================ program end

constexpr int kMaxExitProcs = 16;
static void (*gExitProcs[kMaxExitProcs])();
static int gExitProcCount = 0;
static std::atomic<bool> gExiting{false};
static std::atomic<int> gEndCode{0};
static std::atomic<bool> gEndFatal{false};

void RtAddExitProc(void (*proc)()) {
  if (gExitProcCount < kMaxExitProcs) gExitProcs[gExitProcCount++] = proc;
}

bool RtExiting() { return gExiting.load(); }

int RtEndCode() { return gEndCode.load(); }

bool RtEndFatal() { return gEndFatal.load(); }

static void RunExitProcs() {
  while (gExitProcCount > 0) {
    void (*proc)() = gExitProcs[--gExitProcCount];
    proc();
  }
}

void RtExit(int code) {
  gExiting.store(true);
  gEndCode.store(code);
  RunExitProcs();
  _exit(code);
}

// Plain decimal, signal-safe.
static int FormatInt(char* out, int32_t value) {
  char digits[12];
  int n = 0;
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  int len = 0;
  if (negative) out[len++] = '-';
  while (n > 0) out[len++] = digits[--n];
  return len;
}

constexpr int kReportWaitMs = 100;

void RtFatal(int code) {
  gExiting.store(true);
  gEndCode.store(code);
  gEndFatal.store(true);
  RunExitProcs();
  char line[40] = "Runtime error ";
  int len = static_cast<int>(strlen(line));
  len += FormatInt(line + len, code);
  line[len++] = '\r';
  line[len++] = '\n';
  // Standard output may be an operator's terminal that reads nothing: the
  // report is left out rather than the door kept from ending.
  if (OsWaitWritable(1, kReportWaitMs)) {
    ssize_t ignored = write(1, line, static_cast<size_t>(len));
    (void)ignored;
  }
  _exit(code & 0xFF);
}

static void OnNoMemory() { RtFatal(kRtErrorNoMemory); }

void RtInstallNewHandler() { std::set_new_handler(OnNoMemory); }

void RtResetForTest() {
  gExitProcCount = 0;
  gExiting.store(false);
  gEndCode.store(0);
  gEndFatal.store(false);
}

// The system's error code for a failed file operation (never 0).
static int SystemError() { return errno > 0 ? errno : 5; }

// ============================================================ reading

bool RtOpenRead(RtFile& file, const char* name) {
  file = RtFile{};
  file.fd = open(name, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return false;
  // A directory of that name opens here but cannot be read: it is absent.
  struct stat st;
  if (fstat(file.fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(file.fd);
    file.fd = -1;
    return false;
  }
  return true;
}

void RtOpenMemory(RtFile& file, const uint8_t* data, size_t count) {
  file = RtFile{};
  file.mem = data;
  file.memLen = count;
}

// Refills the buffer; false at the physical end.
static bool Fill(RtFile& file) {
  if (file.pos < file.len) return true;
  file.pos = 0;
  file.len = 0;
  if (file.mem) {
    size_t left = file.memLen - file.memPos;
    size_t take = left < sizeof file.buf ? left : sizeof file.buf;
    memcpy(file.buf, file.mem + file.memPos, take);
    file.memPos += take;
    file.len = static_cast<int>(take);
    return take > 0;
  }
  if (file.fd < 0) return false;
  ssize_t got;
  do {
    got = read(file.fd, file.buf, sizeof file.buf);
  } while (got < 0 && errno == EINTR);
  if (got < 0) RtFatal(SystemError());
  file.len = static_cast<int>(got);
  return got > 0;
}

// Next byte of a text file without taking it; -1 at the end (SUB included).
static int Peek(RtFile& file) {
  if (file.ended) return -1;
  if (!Fill(file)) {
    file.ended = true;
    return -1;
  }
  uint8_t b = file.buf[file.pos];
  if (b == kRtSub) {
    file.ended = true;
    return -1;
  }
  return b;
}

bool RtEof(RtFile& file) { return Peek(file) < 0; }

int RtReadLine(RtFile& file, uint8_t* out, int cap) {
  int n = 0;
  for (;;) {
    int b = Peek(file);
    if (b < 0) return n;
    file.pos++;
    if (b == '\r') {
      if (Peek(file) == '\n') file.pos++;
      return n;
    }
    if (n < cap) out[n++] = static_cast<uint8_t>(b);
  }
}

int RtReadLineAnyEnd(RtFile& file, uint8_t* out, int cap) {
  int n = 0;
  for (;;) {
    int b = Peek(file);
    if (b < 0) return n;
    file.pos++;
    if (b == '\n') return n;
    if (b == '\r') {
      if (Peek(file) == '\n') file.pos++;
      return n;
    }
    if (n < cap) out[n++] = static_cast<uint8_t>(b);
  }
}

bool RtReadInt(RtFile& file, int32_t& value) {
  value = 0;
  int b = Peek(file);
  while (b >= 0 && b <= 0x20) {
    file.pos++;
    b = Peek(file);
  }
  if (b < 0) return true;
  bool negative = false;
  bool any = false;
  bool valid = true;
  int64_t v = 0;
  if (b == '+' || b == '-') {
    negative = b == '-';
    file.pos++;
    b = Peek(file);
  }
  while (b > 0x20) {
    if (b >= '0' && b <= '9' && valid) {
      v = v * 10 + (b - '0');
      if (v > 2147483648LL) valid = false;
      any = true;
    } else {
      valid = false;
    }
    file.pos++;
    b = Peek(file);
  }
  // The rest of the line belongs to the number.
  uint8_t skip[1];
  RtReadLine(file, skip, 0);
  if (!any || !valid || (!negative && v > 2147483647LL)) return false;
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

int RtReadBlock(RtFile& file, uint8_t* out, int max) {
  int n = 0;
  while (n < max) {
    if (!Fill(file)) break;
    int take = file.len - file.pos;
    if (take > max - n) take = max - n;
    memcpy(out + n, file.buf + file.pos, static_cast<size_t>(take));
    file.pos += take;
    n += take;
  }
  return n;
}

void RtClose(RtFile& file) {
  if (file.fd >= 0 && close(file.fd) != 0 && errno != EINTR) RtFatal(SystemError());
  file.fd = -1;
}

// ============================================================ writing

static void CopyName(char* dest, size_t size, const char* name) {
  size_t n = strlen(name);
  if (n >= size) n = size - 1;
  memcpy(dest, name, n);
  dest[n] = 0;
}

void RtCreate(RtOutFile& file, const char* name) {
  file.len = 0;
  file.tempPath[0] = 0;
  CopyName(file.path, sizeof file.path, name);
  file.fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file.fd < 0) RtFatal(SystemError());
}

// Where a file really is: the whole resolved target of a symlink, else
// the name as given.
static void RealName(const char* name, char* out) {
  struct stat st;
  char resolved[PATH_MAX];
  if (lstat(name, &st) == 0 && S_ISLNK(st.st_mode) && realpath(name, resolved)) {
    CopyName(out, kRtPathMax, resolved);
  } else {
    CopyName(out, kRtPathMax, name);
  }
}

// The file `name` in the directory of `real`.
static void Beside(const char* real, const char* name, char* out) {
  const char* slash = strrchr(real, '/');
  if (!slash) {
    CopyName(out, kRtPathMax, name);
  } else {
    snprintf(out, kRtPathMax, "%.*s/%s", static_cast<int>(slash - real), real, name);
  }
}

void RtCreateReplacing(RtOutFile& file, const char* name, bool inPlace) {
  file.len = 0;
  file.tempPath[0] = 0;
  file.inPlace = false;
  RealName(name, file.path);
  struct stat old;
  bool exists = stat(file.path, &old) == 0;
  if (!inPlace) {
    snprintf(file.tempPath, sizeof file.tempPath, "%s.%ld.tmp", file.path, static_cast<long>(getpid()));
    file.fd = open(file.tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file.fd < 0 && errno == EEXIST && unlink(file.tempPath) == 0) {  // left by a node that died
      file.fd = open(file.tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    }
    if (file.fd >= 0) {
      if (exists) {
        // The replacement must look like the file it replaces; a group we
        // are not in cannot be kept, and then the mode still is.
        if (fchown(file.fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
        if (fchmod(file.fd, old.st_mode & 0777) != 0) {
        }
      }
      return;
    }
    file.tempPath[0] = 0;
  }
  // No room for a temporary file (a directory the door may not write in):
  // the table is rewritten where it is, as it always was, under the lock.
  file.inPlace = true;
  file.fd = open(file.path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file.fd < 0) RtFatal(SystemError());
}

// Signal-safe write of the buffer; the error code, 0 when all went out.
static int WriteOut(RtOutFile& file) {
  int done = 0;
  while (done < file.len) {
    ssize_t n = write(file.fd, file.buf + done, static_cast<size_t>(file.len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? SystemError() : 28;  // 28: no space left
    done += static_cast<int>(n);
  }
  file.len = 0;
  return 0;
}

// A failed write leaves no half-made replacement behind.
[[noreturn]] static void FailOut(RtOutFile& file, int code) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (file.tempPath[0]) unlink(file.tempPath);
  file.tempPath[0] = 0;
  RtFatal(code);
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
  char digits[12];
  RtWrite(file, digits, static_cast<size_t>(FormatInt(digits, value)));
}

void RtWriteLineEnd(RtOutFile& file) { RtWrite(file, "\r\n", 2); }

void RtCloseOut(RtOutFile& file) {
  if (file.fd < 0) return;
  int err = WriteOut(file);
  if (close(file.fd) != 0 && !err && errno != EINTR) err = SystemError();
  file.fd = -1;
  if (err) FailOut(file, err);
}

void RtCommit(RtOutFile& file) {
  RtFlush(file);
  if (file.inPlace) {
    off_t end = lseek(file.fd, 0, SEEK_CUR);
    if (end < 0 || ftruncate(file.fd, end) != 0) FailOut(file, SystemError());
  }
  if (fsync(file.fd) != 0) FailOut(file, SystemError());
  if (close(file.fd) != 0 && errno != EINTR) {
    file.fd = -1;
    FailOut(file, SystemError());
  }
  file.fd = -1;
  if (file.inPlace) return;
  if (rename(file.tempPath, file.path) != 0) FailOut(file, SystemError());
  file.tempPath[0] = 0;
}

bool RtAppend(const char* name, const void* bytes, size_t count) {
  int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = write(fd, bytes, count);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n == static_cast<ssize_t>(count);
}

// ============================================================ directories

RtPathKind RtPathKindOf(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return kRtPathNone;
  return S_ISDIR(st.st_mode) ? kRtPathDirectory : kRtPathFile;
}

bool RtListDirectory(const char* dir, void (*each)(const char* name, void* context), void* context) {
  DIR* d = opendir(dir);
  if (!d) return false;
  while (dirent* e = readdir(d)) each(e->d_name, context);
  closedir(d);
  return true;
}

// ============================================================ locking

// Waits for the lock; false when the file system offers none. A
// termination signal ends the program from this wait.
static bool Flock(int fd, int how) {
  while (flock(fd, how) != 0) {
    if (errno != EINTR) return false;
    OsEndIfSignalled();
  }
  return true;
}

int RtLock(const char* name) {
  int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Another user's lock file may be read-only to us.
  if (fd < 0) fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!Flock(fd, LOCK_EX)) {
    close(fd);
    return -1;
  }
  return fd;
}

void RtUnlock(int lockHandle) {
  if (lockHandle >= 0) close(lockHandle);
}

RtFileLock RtLockFor(const char* file, const char* lockName) {
  char real[kRtPathMax], lockPath[kRtPathMax];
  RealName(file, real);
  Beside(real, lockName, lockPath);
  RtFileLock lock;
  lock.fd = RtLock(lockPath);
  if (lock.fd >= 0) return lock;
  lock.onFile = true;
  lock.fd = open(real, O_RDONLY | O_CLOEXEC);
  if (lock.fd >= 0 && !Flock(lock.fd, LOCK_EX)) {
    close(lock.fd);
    lock.fd = -1;
  }
  return lock;
}

int RtLockSharedFor(const char* file, const char* lockName) {
  char real[kRtPathMax], lockPath[kRtPathMax];
  RealName(file, real);
  Beside(real, lockName, lockPath);
  int fd = open(lockPath, O_RDONLY | O_CLOEXEC);
  // Without a lock file a writer locks the file itself.
  if (fd < 0) fd = open(real, O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && !Flock(fd, LOCK_SH)) {
    close(fd);
    fd = -1;
  }
  return fd;
}
