// Tazvik.Log's lines: stamped, masked, one write each.
#include "text/logline.h"

#include <cstdint>
#include <cstring>

#include "sys/os.h"
#include "sys/outfile.h"
#include "text/text.h"

namespace {

struct LineOut {
  char* out;
  size_t room;  // bytes before the CR LF and NUL
  size_t len = 0;
  void Put(const char* bytes, size_t count) {
    for (size_t i = 0; i < count && len < room; i++) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      out[len++] = TextIsControl(b) ? '?' : static_cast<char>(b);
    }
  }
};

}  // namespace

int LogLineFormat(const char* who, const char* what, size_t count, char* out, size_t size) {
  char stamp[20];
  OsLocalStamp(stamp);
  LineOut line{out, size - 3};
  line.Put(stamp, strlen(stamp));
  line.Put(" ", 1);
  line.Put(who, strlen(who));
  line.Put(" ", 1);
  line.Put(what, count);
  out[line.len++] = '\r';
  out[line.len++] = '\n';
  out[line.len] = 0;
  return static_cast<int>(line.len);
}

bool LogLineAppend(const char* path, const char* who, const char* what, size_t count, char* out, size_t size) {
  const int len = LogLineFormat(who, what, count, out, size);
  return RtAppend(path, out, static_cast<size_t>(len));
}
