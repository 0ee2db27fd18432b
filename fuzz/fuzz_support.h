// Shared by the fuzz targets: a failed invariant aborts (so libFuzzer keeps
// the input), and a plain model of the text-file line rules to compare the
// runtime's buffered reader against.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define FUZZ_CHECK(cond)                                                          \
  do {                                                                            \
    if (!(cond)) {                                                                \
      fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      abort();                                                                    \
    }                                                                             \
  } while (0)

// A text file in memory, read without any buffering: the file ends at its
// physical end or at the first SUB.
struct RefFile {
  const uint8_t* data;
  size_t end;
  size_t pos;
};

inline RefFile RefOpen(const uint8_t* data, size_t size) {
  const void* sub = memchr(data, 0x1A, size);
  size_t end = sub != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(sub) - data) : size;
  return RefFile{data, end, 0};
}

inline bool RefEof(const RefFile& f) { return f.pos >= f.end; }

// The rest of the line, its end included (CR, and an LF right after it).
inline void RefSkipLine(RefFile& f) {
  while (f.pos < f.end) {
    uint8_t b = f.data[f.pos++];
    if (b == '\r') {
      if (f.pos < f.end && f.data[f.pos] == '\n') f.pos++;
      return;
    }
  }
}

inline int RefReadLine(RefFile& f, uint8_t* out, int cap) {
  int n = 0;
  while (f.pos < f.end) {
    uint8_t b = f.data[f.pos++];
    if (b == '\r') {
      if (f.pos < f.end && f.data[f.pos] == '\n') f.pos++;
      break;
    }
    if (n < cap) out[n++] = b;
  }
  return n;
}

// True when the bytes are an optional sign and decimal digits, the value
// then from strtoll (false as well when it leaves 32 bits).
inline bool RefDecimal(const uint8_t* bytes, size_t count, int32_t& value) {
  size_t i = 0;
  if (i < count && (bytes[i] == '+' || bytes[i] == '-')) i++;
  if (i == count) return false;
  for (size_t k = i; k < count; k++) {
    if (bytes[k] < '0' || bytes[k] > '9') return false;
  }
  std::string word(reinterpret_cast<const char*>(bytes), count);
  errno = 0;
  long long v = strtoll(word.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Blanks, controls and line ends skipped, one word read, the rest of its
// line skipped. At the end before any word: 0 and true.
inline bool RefReadInt(RefFile& f, int32_t& value) {
  value = 0;
  while (f.pos < f.end && f.data[f.pos] <= 0x20) f.pos++;
  if (f.pos >= f.end) return true;
  size_t start = f.pos;
  while (f.pos < f.end && f.data[f.pos] > 0x20) f.pos++;
  size_t length = f.pos - start;
  RefSkipLine(f);
  return RefDecimal(f.data + start, length, value);
}

// A small deterministic generator for choices made from an input's seed.
inline uint32_t FuzzNext(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}
