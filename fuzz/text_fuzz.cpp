// The text-file reader and the number and text helpers over any bytes. The
// first two bytes seed the order of line and number reads and the line
// capacities; the rest is the file.
//
// Checked: every read agrees with an unbuffered model of the line rules
// (no CR in a line, at most the capacity, an LF after a CR taken with it,
// SUB as the end) and every read before the end consumes something, so the
// reading ends; numbers agree with strtoll. Each line read is also given
// to ParseNumber and TextToInt32, cross-checked with strtoll/strtoul, and
// to NumberText and the case folding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "sys/textfile.h"
#include "text/text.h"

static RtFile File;

static bool IsHex(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// "$" and one to eight hexadecimal digits, after an optional sign.
static bool RefHex(const uint8_t* bytes, int count, int32_t& value) {
  int i = 0;
  bool negative = false;
  if (i < count && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  if (i >= count || bytes[i] != '$') return false;
  i++;
  int digits = count - i;
  if (digits < 1 || digits > 8) return false;
  for (int k = i; k < count; k++) {
    if (!IsHex(bytes[k])) return false;
  }
  char word[9] = {};
  memcpy(word, bytes + i, static_cast<size_t>(digits));
  uint32_t bits = static_cast<uint32_t>(strtoul(word, nullptr, 16));
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

// TextToInt32 on leading blanks and a number, against the two models.
static void CheckConversion(const uint8_t* bytes, int count) {
  int32_t value = 0;
  int errorPos = 0;
  bool ok = TextToInt32(bytes, count, value, errorPos);
  int start = 0;
  while (start < count && bytes[start] == ' ') start++;
  int32_t expected = 0;
  bool decimal = RefDecimal(bytes + start, static_cast<size_t>(count - start), expected);
  bool hex = !decimal && RefHex(bytes + start, count - start, expected);
  FUZZ_CHECK(ok == (decimal || hex));
  if (ok) {
    FUZZ_CHECK(value == expected);
  } else {
    FUZZ_CHECK(errorPos >= 1 && errorPos <= count + 1);
  }
}

static void CheckParseNumber(const uint8_t* bytes, int count) {
  Text text(bytes, count);
  int16_t value = 0;
  bool ok = ParseNumber(text, value);
  int trimmed = text.len;
  while (trimmed > 0 && text.ch[trimmed - 1] == ' ') trimmed--;
  int32_t wide = 0;
  int errorPos = 0;
  bool wideOk = TextToInt32(text.ch, trimmed, wide, errorPos);
  FUZZ_CHECK(ok == wideOk);
  if (ok) {
    FUZZ_CHECK(value == static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(wide) & 0xFFFFu)));
  } else {
    FUZZ_CHECK(value >= 1 && value <= trimmed + 1);
  }
  CheckConversion(text.ch, trimmed);
}

static void CheckNumberText(int32_t n) {
  Text20 t = NumberText(n);
  char expected[16];
  int length = snprintf(expected, sizeof expected, "%d", n);
  FUZZ_CHECK(t.len == length && memcmp(t.ch, expected, static_cast<size_t>(length)) == 0);
  int32_t back = 0;
  int errorPos = 0;
  FUZZ_CHECK(TextToInt32(t.ch, t.len, back, errorPos) && back == n);
}

static void CheckFolding(const uint8_t* bytes, int count) {
  Text text(bytes, count);
  Text up = UpCaseText(text);
  FUZZ_CHECK(up.len == text.len);
  for (int i = 0; i < text.len; i++) {
    uint8_t c = text.ch[i];
    uint8_t low = LowCaseChar(c);
    FUZZ_CHECK(up.ch[i] == UpCaseChar(c));
    // Folding twice changes nothing more.
    FUZZ_CHECK(UpCaseChar(up.ch[i]) == up.ch[i] && LowCaseChar(low) == low);
    if (c < 0x61) FUZZ_CHECK(up.ch[i] == c);
    if (c < 0x41) FUZZ_CHECK(low == c);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t seed = (static_cast<uint32_t>(data[0]) << 8 | data[1]) + 1;
  const uint8_t* body = data + 2;
  const size_t length = size - 2;
  RtOpenMemory(File, body, length);
  RefFile ref = RefOpen(body, length);

  static const int kCaps[] = {0, 1, 20, 30, 40, 80, 255};
  size_t steps = 0;
  for (;;) {
    bool eof = RtEof(File);
    FUZZ_CHECK(eof == RefEof(ref));
    FUZZ_CHECK(RtEof(File) == eof);  // asking twice changes nothing
    if (eof) break;
    FUZZ_CHECK(++steps <= length);  // every read takes at least one byte
    size_t before = ref.pos;
    uint32_t choice = FuzzNext(seed);
    if (choice % 4 == 0) {
      int32_t value = -1, expected = -2;
      bool ok = RtReadInt(File, value);
      bool refOk = RefReadInt(ref, expected);
      FUZZ_CHECK(ok == refOk);
      if (ok) {
        FUZZ_CHECK(value == expected);
        CheckNumberText(value);
      }
    } else {
      int cap = kCaps[(choice >> 2) % 7];
      uint8_t line[256], expected[256];
      memset(line, 0xEE, sizeof line);
      int n = RtReadLine(File, line, cap);
      int refN = RefReadLine(ref, expected, cap);
      FUZZ_CHECK(n >= 0 && n <= cap);
      FUZZ_CHECK(line[cap] == 0xEE || cap == 255);  // nothing stored past the capacity
      FUZZ_CHECK(n == refN && memcmp(line, expected, static_cast<size_t>(n)) == 0);
      FUZZ_CHECK(memchr(line, '\r', static_cast<size_t>(n)) == nullptr);
      CheckParseNumber(line, n);
      CheckFolding(line, n);
    }
    FUZZ_CHECK(ref.pos > before);
  }
  // The end stays the end.
  uint8_t line[8];
  int32_t value = 1;
  FUZZ_CHECK(RtReadLine(File, line, 8) == 0);
  FUZZ_CHECK(RtReadInt(File, value) && value == 0);

  // The whole input as a number text, too.
  CheckParseNumber(data, size < 255 ? static_cast<int>(size) : 255);
  CheckConversion(data, static_cast<int>(size < 4096 ? size : 4096));
  return 0;
}
