// Decimal text of whole numbers.
#include "sys/decimal.h"

int RtDecimal(char* out, int64_t value, int width) {
  char digits[kRtDecimalMax];
  int n = 0;
  // Unsigned: the most negative number has no positive twin.
  uint64_t u = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u > 0);
  int len = 0;
  if (value < 0) out[len++] = '-';
  for (int pad = width - n; pad > 0; pad--) out[len++] = '0';
  while (n > 0) out[len++] = digits[--n];
  return len;
}
