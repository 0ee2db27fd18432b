// The local mirror over any byte stream. The first byte is the largest
// write (0: 255), the second seeds varying write lengths (0: all writes
// the largest size), its high bit also lets the bell sound; the rest is the
// stream.
//
// Checked: the cursor stays in the window after every write; the picture
// and the parse state (the mirror's saved record) do not depend on how
// the stream was split: in the writes the input asks for, one byte at a
// time, and (for short streams) in two writes cut at every point all give
// what the stream in the largest writes gives. A pending code ends within
// four plain letters (an AVATAR command is complete by its fourth byte, a
// repeat by its second, a literal by its first, and a letter is always an
// escape sequence's final byte); after that the mirror obeys a cursor and a
// colour code again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "door/mirror.h"
#include "fuzz/fuzz_support.h"

struct MirrorPicture {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];
  int column;
  int row;
  uint8_t attr;
  uint32_t scrolls;
  MirrorSaved parse;
};

static void Reset() {
  ConsoleResetForTest();
  MirrorReset();
}

static void CheckAfterWrite() {
  FUZZ_CHECK(ConsoleWhereX() >= 1 && ConsoleWhereX() <= kConsoleColumns);
  FUZZ_CHECK(ConsoleWhereY() >= 1 && ConsoleWhereY() <= kConsoleRows);
}

static void Capture(MirrorPicture& p) {
  for (int r = 1; r <= kConsoleRows; r++) {
    for (int c = 1; c <= kConsoleColumns; c++) p.cells[r - 1][c - 1] = ConsoleCellAt(c, r);
  }
  p.column = ConsoleWhereX();
  p.row = ConsoleWhereY();
  p.attr = ConsoleCurrentAttr();
  p.scrolls = ConsoleScrolls();
  p.parse = MirrorSave();
}

static bool SamePicture(const MirrorPicture& a, const MirrorPicture& b) {
  for (int r = 0; r < kConsoleRows; r++) {
    for (int c = 0; c < kConsoleColumns; c++) {
      if (a.cells[r][c].ch != b.cells[r][c].ch || a.cells[r][c].attr != b.cells[r][c].attr) return false;
    }
  }
  return a.column == b.column && a.row == b.row && a.attr == b.attr && a.scrolls == b.scrolls &&
         a.parse == b.parse;
}

static void Feed(const char* s) { MirrorWrite(Text(s)); }

// The stream from a fresh start in writes of the lengths `cut` gives.
template <typename Cut>
static void FeedStream(const uint8_t* stream, size_t length, Cut cut) {
  Reset();
  size_t at = 0;
  while (at < length) {
    size_t n = cut(at);
    if (n > length - at) n = length - at;
    MirrorWrite(Text(stream + at, static_cast<int>(n)));
    at += n;
    CheckAfterWrite();
  }
}

// Short streams are also cut in two at every point.
static constexpr size_t kEveryCutUpTo = 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t largest = data[0] == 0 ? 255 : data[0];
  const uint32_t seed = data[1];
  const uint8_t* stream = data + 2;
  const size_t length = size - 2;
  static MirrorPicture whole, split;

  // The stream in the largest writes a text holds.
  FeedStream(stream, length, [](size_t) { return size_t{255}; });
  Capture(whole);

  // In the writes the input asks for.
  uint32_t state = seed;
  FeedStream(stream, length, [&](size_t) {
    return seed == 0 ? largest : FuzzNext(state) % largest + 1;
  });
  Capture(split);
  FUZZ_CHECK(SamePicture(whole, split));

  // In two writes, cut anywhere.
  if (length <= kEveryCutUpTo) {
    for (size_t k = 1; k < length; k++) {
      FeedStream(stream, length, [k](size_t at) { return at == 0 ? k : size_t{255}; });
      Capture(split);
      FUZZ_CHECK(SamePicture(whole, split));
    }
  }

  // One byte per write, which leaves the mirror where the checks below go on.
  FeedStream(stream, length, [](size_t) { return size_t{1}; });
  Capture(split);
  FUZZ_CHECK(SamePicture(whole, split));

  // Whatever is pending ends within four letters.
  int letters = 0;
  while (MirrorMidCode()) {
    FUZZ_CHECK(letters < 4);
    Feed("A");
    letters++;
    CheckAfterWrite();
  }

  // And the mirror follows codes again.
  Feed("\x1b[5;7H");
  FUZZ_CHECK(!MirrorMidCode());
  FUZZ_CHECK(ConsoleWhereX() == 7 && ConsoleWhereY() == 5);
  Feed("\x1b[0;37;40m");
  FUZZ_CHECK(ConsoleCurrentAttr() == 0x07);
  Feed("\x16\x08\x0c\x03");
  FUZZ_CHECK(ConsoleWhereX() == 3 && ConsoleWhereY() == 12);
  return 0;
}
