// Text files read line by line with the game's line rules, and raw blocks.
#include "sys/textfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sys/exit.h"
#include "sys/files.h"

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
  if (got < 0) RtFatal(RtSystemError());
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
  if (file.fd >= 0 && close(file.fd) != 0 && errno != EINTR) RtFatal(RtSystemError());
  file.fd = -1;
}
