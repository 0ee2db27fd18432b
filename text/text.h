// Length-prefixed 8-bit texts (code page 437) and the text helpers:
// number conversion, filling to a width, case folding and the one rule
// for text from outside (a file, another BBS) that goes to a terminal. A text holds at
// most its capacity; anything longer is cut on assignment.
#pragma once
#include <cstdint>
#include <cstring>

#include "text/codes.h"

template <int Cap>
struct TextN {
  static_assert(Cap > 0 && Cap <= 255);
  uint8_t len = 0;
  uint8_t ch[Cap];  // only ch[0 .. len-1] are meaningful

  TextN() = default;
  TextN(const char* s) { Assign(reinterpret_cast<const uint8_t*>(s), static_cast<int>(strlen(s))); }
  TextN(const uint8_t* bytes, int count) { Assign(bytes, count); }
  TextN(const TextN& other) { Assign(other.ch, other.len); }
  template <int C2>
  TextN(const TextN<C2>& other) { Assign(other.ch, other.len); }
  TextN& operator=(const TextN& other) {
    Assign(other.ch, other.len);
    return *this;
  }
  template <int C2>
  TextN& operator=(const TextN<C2>& other) {
    Assign(other.ch, other.len);
    return *this;
  }

  static constexpr int Capacity() { return Cap; }
  int Length() const { return len; }
  bool Empty() const { return len == 0; }
  const uint8_t* Data() const { return ch; }
  // 0-based.
  uint8_t operator[](int i) const { return ch[i]; }

  void Assign(const uint8_t* bytes, int count) {
    if (count > Cap) count = Cap;
    if (count < 0) count = 0;
    memmove(ch, bytes, static_cast<size_t>(count));
    len = static_cast<uint8_t>(count);
  }
  // Appends what fits; the rest is cut.
  void Append(const uint8_t* bytes, int count) {
    int room = Cap - len;
    if (count > room) count = room;
    if (count <= 0) return;
    memmove(ch + len, bytes, static_cast<size_t>(count));
    len = static_cast<uint8_t>(len + count);
  }
  template <int C2>
  void Append(const TextN<C2>& other) { Append(other.ch, other.len); }
  void Append(const char* s) { Append(reinterpret_cast<const uint8_t*>(s), static_cast<int>(strlen(s))); }
  void Append(uint8_t c) { Append(&c, 1); }
  void Clear() { len = 0; }
};

using Text = TextN<255>;
using Text20 = TextN<20>;
using Text30 = TextN<30>;
using Text40 = TextN<40>;
using Text50 = TextN<50>;
using Text80 = TextN<80>;

template <int A, int B>
bool operator==(const TextN<A>& a, const TextN<B>& b) {
  return a.len == b.len && memcmp(a.ch, b.ch, a.len) == 0;
}
template <int A>
bool operator==(const TextN<A>& a, const char* s) {
  size_t n = strlen(s);
  return n == a.len && memcmp(a.ch, s, n) == 0;
}

// Concatenation into a full-size text (cut at 255).
template <int A, int B>
Text operator+(const TextN<A>& a, const TextN<B>& b) {
  Text t(a);
  t.Append(b);
  return t;
}

// The text as a NUL-terminated string (file names).
template <int C>
void TextToCString(const TextN<C>& text, char (&out)[256]) {
  memcpy(out, text.ch, text.len);
  out[text.len] = 0;
}

// Converts an optionally signed decimal or "$"-hexadecimal number in 32
// bits (leading blanks skipped, the whole rest must belong to the number).
// On failure errorPos is the 1-based position where conversion stopped.
bool TextToInt32(const uint8_t* bytes, int count, int32_t& value, int& errorPos);

// A number text (blanks at the end dropped) as a 16-bit value (low 16 bits
// kept). False with the error position in value when it is no number.
bool ParseNumber(const Text& text, int16_t& value);
Text20 NumberText(int32_t n);
Text PadText(const Text& text, uint8_t fill, int width);
Text PadBlanks(const Text& text, int width);
uint8_t UpCaseChar(uint8_t c);
Text UpCaseText(const Text& text);
uint8_t LowCaseChar(uint8_t c);
// The bytes a terminal acts on rather than draws: 0x00-0x1F and DEL.
constexpr bool TextIsControl(uint8_t c) { return c < 0x20 || c == kDel; }
template <int C>
bool TextHasControl(const TextN<C>& text) {
  for (int i = 0; i < text.len; i++) {
    if (TextIsControl(text.ch[i])) return true;
  }
  return false;
}
// Text from outside made printable for a screen or a file: every control
// byte becomes a blank, so a name stays one name on one line.
template <int C>
TextN<C> TextPrintable(const TextN<C>& text) {
  TextN<C> t(text);
  for (int i = 0; i < t.len; i++) {
    if (TextIsControl(t.ch[i])) t.ch[i] = ' ';
  }
  return t;
}
