// Local keyboard: reading and decoding keys. (placeholder)
#include <unistd.h>

#include "console/console.h"

int ConsoleDecodeKey(const uint8_t* bytes, size_t count, bool, size_t& used, uint8_t out[2]) {
  if (count == 0) return 0;
  used = 1;
  out[0] = bytes[0];
  return 1;
}

int ConsoleReadKey() {
  uint8_t b;
  return read(0, &b, 1) == 1 ? b : -1;
}
void ConsoleBeginInput() {}
