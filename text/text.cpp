// Text helpers: numbers, filling and code page 437 case folding.
#include "text/text.h"

#include "sys/decimal.h"

static int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool TextToInt32(const uint8_t* bytes, int count, int32_t& value, int& errorPos) {
  int i = 0;
  value = 0;
  while (i < count && bytes[i] == ' ') i++;
  bool negative = false;
  if (i < count && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  int64_t v = 0;
  if (i < count && bytes[i] == '$') {
    i++;
    int digits = 0;
    while (i < count && HexDigit(bytes[i]) >= 0) {
      if (++digits > 8) {
        errorPos = i + 1;
        return false;
      }
      v = v * 16 + HexDigit(bytes[i++]);
    }
    if (digits == 0 || i < count) {
      errorPos = i + 1;
      return false;
    }
    uint32_t bits = static_cast<uint32_t>(v);
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
  }
  int digits = 0;
  while (i < count && bytes[i] >= '0' && bytes[i] <= '9') {
    v = v * 10 + (bytes[i] - '0');
    if (v > 2147483648LL || (!negative && v > 2147483647LL)) {
      errorPos = i + 1;
      return false;
    }
    digits++;
    i++;
  }
  if (digits == 0 || i < count) {
    errorPos = i + 1;
    return false;
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

bool ParseNumber(const Text& text, int16_t& value) {
  int len = text.len;
  while (len > 0 && text.ch[len - 1] == ' ') len--;
  int32_t v;
  int errorPos;
  if (!TextToInt32(text.ch, len, v, errorPos)) {
    value = static_cast<int16_t>(errorPos);
    return false;
  }
  value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
  return true;
}

Text20 NumberText(int32_t n) {
  char digits[kRtDecimalMax];
  int len = RtDecimal(digits, n);
  return Text20(reinterpret_cast<const uint8_t*>(digits), len);
}

Text PadText(const Text& text, uint8_t fill, int width) {
  Text t(text);
  while (t.len < width && t.len < 255) t.Append(fill);
  return t;
}

Text PadBlanks(const Text& text, int width) { return PadText(text, ' ', width); }

// Codes 0x81 to 0xA7: accents dropped, folded to the plain capital.
static const uint8_t kUpperTable[39] = {
    'U',  'E',  'A',  'A',  'A',  'A',  'C',  'E',   // 81-88
    'E',  'E',  'I',  'I',  'I',  'A',  'A',  'E',   // 89-90
    0x92, 0x92, 'O',  'O',  'O',  'U',  'U',  'Y',   // 91-98
    'O',  'U',  0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A',   // 99-A0
    'I',  'O',  'U',  'N',  'N',  'A',  'O',         // A1-A7
};

// Codes 0x80 to 0xA5: accents kept, only the capitals change.
static const uint8_t kLowerTable[38] = {
    0x87, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,  // 80-87
    0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x84, 0x86,  // 88-8F
    0x82, 0x91, 0x91, 0x93, 0x94, 0x95, 0x96, 0x97,  // 90-97
    0x98, 0x94, 0x81, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,  // 98-9F
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA4,              // A0-A5
};

uint8_t UpCaseChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  if (c >= 0x81 && c <= 0xA7) return kUpperTable[c - 0x81];
  return c;
}

uint8_t LowCaseChar(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  if (c >= 0x80 && c <= 0xA5) return kLowerTable[c - 0x80];
  return c;
}

Text UpCaseText(const Text& text) {
  Text t;
  t.len = text.len;
  for (int i = 0; i < text.len; i++) t.ch[i] = UpCaseChar(text.ch[i]);
  return t;
}
