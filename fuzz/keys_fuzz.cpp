// The local key decoder over any terminal bytes, decoded to the end as the
// reader does: an unfinished sequence at the end is decoded once more as
// final.
//
// Checked: a key is 1 or 2 codes, an extended key 0 and a nonzero scan
// code, a plain key never 0 (it would read as the start of an extended
// one); every decoded or swallowed key consumes at least one byte and no
// more than it was given (each call's bytes end where a heap block ends,
// so a read past them is an AddressSanitizer report); only a final call may
// have to settle an unfinished sequence; and giving the decoder more bytes
// never changes a key it could already decode from fewer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "console/console.h"
#include "fuzz/fuzz_support.h"

struct Decoded {
  int n;
  size_t used;
  uint8_t out[2];
};

// One heap block of the input's size; each call gets its bytes at the
// block's very end, so a read past count is a read past the block.
static uint8_t* Block = nullptr;
static size_t BlockSize = 0;

static Decoded Decode(const uint8_t* bytes, size_t count, bool final) {
  uint8_t* at = Block + BlockSize - count;
  if (count > 0) memmove(at, bytes, count);
  Decoded d{};
  d.out[0] = 0xEE;
  d.out[1] = 0xEE;
  d.n = ConsoleDecodeKey(at, count, final, d.used, d.out);
  FUZZ_CHECK(d.n >= -1 && d.n <= 2);
  if (d.n != 0) FUZZ_CHECK(d.used >= 1 && d.used <= count);
  if (d.n == 1) FUZZ_CHECK(d.out[0] != 0);
  if (d.n == 2) FUZZ_CHECK(d.out[0] == 0 && d.out[1] != 0);
  return d;
}

static bool SameKey(const Decoded& a, const Decoded& b) {
  if (a.n != b.n || a.used != b.used) return false;
  if (a.n >= 1 && a.out[0] != b.out[0]) return false;
  if (a.n == 2 && a.out[1] != b.out[1]) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> block(new uint8_t[size + 1]);
  Block = block.get();
  BlockSize = size + 1;
  // Nothing to decode is nothing, final or not.
  FUZZ_CHECK(Decode(data, 0, false).n == 0);

  size_t at = 0;
  while (at < size) {
    size_t left = size - at;
    Decoded d = Decode(data + at, left, false);
    if (d.n == 0) {
      // All there is: the key must be settled now.
      d = Decode(data + at, left, true);
      FUZZ_CHECK(d.n != 0);
    } else {
      // Fewer bytes give the same key or ask for more, never another key.
      size_t probe = d.used + 8 < left ? d.used + 8 : left;
      for (size_t k = 1; k < probe; k++) {
        Decoded shorter = Decode(data + at, k, false);
        if (shorter.n != 0) FUZZ_CHECK(SameKey(shorter, d));
      }
    }
    at += d.used;
  }
  FUZZ_CHECK(at == size);
  return 0;
}
