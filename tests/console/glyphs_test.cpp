// Code page 437 glyphs: the console's table (used to draw the local view
// and to read typed UTF-8 keys) against the tests' own table, and the
// tests' table against the C library's IBM437 converter, so that neither
// can drift alone.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "console/glyphs.h"
#include "tests/support/harness.h"

namespace {

// The C library's UTF-8 for one IBM437 byte; empty when it has none.
std::string Iconv437(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = 1, outLeft = sizeof out;
  size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return "";
  return std::string(out, sizeof out - outLeft);
}

TEST(Cp437, TestTableAgreesWithTheCLibrary) {
  // Printable ASCII and the upper half; 0xFF is the no-break space there,
  // a plain blank on our screens.
  for (int b = 0x20; b <= 0xFE; b++) {
    if (b == 0x7F) continue;  // a control code for the converter
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(b)), Iconv437(static_cast<uint8_t>(b))) << "byte " << b;
  }
  EXPECT_EQ(Iconv437(0xFF), "\u00a0");
}

TEST(Cp437, ConsoleDrawsEveryByteAsThePcGlyph) {
  for (int b = 0; b < 256; b++) {
    EXPECT_EQ(std::string(kConsoleGlyphs[b]), Cp437ToUtf8(static_cast<uint8_t>(b))) << "byte " << b;
  }
}

TEST(Cp437, ControlBytesShowTheirPcGlyphs) {
  const struct {
    uint8_t byte;
    const char* glyph;
  } cases[] = {{0x00, " "}, {0x01, "☺"}, {0x07, "•"}, {0x0D, "♪"}, {0x1A, "→"}, {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}};
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(c.byte), c.glyph) << int(c.byte);
}

}  // namespace
