// Digests as text and back, and the order they are kept by.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "sys/digest.h"

namespace {

TEST(Digest, HexReadsBackAsWritten) {
  Digest d;
  DigestOf("Tazvik", 6, d);
  char hex[kDigestHexLength + 1];
  DigestHex(d, hex);
  Digest back;
  ASSERT_TRUE(DigestParseHex(hex, strlen(hex), back));
  EXPECT_TRUE(back == d);
  std::string upper(hex);
  for (char& c : upper) c = static_cast<char>(toupper(c));
  ASSERT_TRUE(DigestParseHex(upper.data(), upper.size(), back));
  EXPECT_TRUE(back == d);
}

TEST(Digest, AnythingButSixtyFourHexDigitsIsRefused) {
  const std::string good(64, 'a');
  struct Case {
    const char* label;
    std::string text;
  } cases[] = {
      {"one digit short", good.substr(1)},
      {"one digit more", good + "a"},
      {"a letter past f", good.substr(1) + "g"},
      {"a blank", good.substr(1) + " "},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    Digest d;
    EXPECT_FALSE(DigestParseHex(c.text.data(), c.text.size(), d)) << c.label;
  }
}

TEST(Digest, OrderedByteByByte) {
  Digest low, high;
  high.bytes[kDigestBytes - 1] = 1;
  EXPECT_TRUE(low < high);
  EXPECT_FALSE(high < low);
  EXPECT_FALSE(low < low);
  low.bytes[0] = 2;
  EXPECT_TRUE(high < low) << "the first byte decides";
}

}  // namespace
