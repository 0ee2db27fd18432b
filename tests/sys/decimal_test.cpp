// Decimal text by hand: signs, zero fill and the ends of the 64-bit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "sys/decimal.h"

TEST(RtDecimal, Values) {
  struct Case {
    int64_t value;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, "0"},
      {7, 1, "7"},
      {10, 1, "10"},
      {-305, 1, "-305"},
      {0, 2, "00"},
      {7, 2, "07"},
      {59, 2, "59"},
      {123, 2, "123"},  // a width is the least, never a cut
      {2026, 4, "2026"},
      {-7, 3, "-007"},
      {2147483647, 1, "2147483647"},
      {INT64_MAX, 1, "9223372036854775807"},
      {INT64_MIN, 1, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    char out[kRtDecimalMax + 8];
    memset(out, '#', sizeof out);
    int len = RtDecimal(out, c.value, c.width);
    EXPECT_EQ(std::string(out, static_cast<size_t>(len)), c.text) << c.value << " width " << c.width;
    EXPECT_EQ(out[len], '#') << "nothing written past the text";
  }
}
