// The SAUCE record: golden bytes for its fixed fields, texts cut to their
// field and kept printable, and the date as the record takes it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "text/sauce.h"

namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }
std::string Nuls(size_t n) { return std::string(n, '\0'); }

TEST(Sauce, RecordHasItsFixedLayout) {
  struct Case {
    const char* what;
    SauceInfo info;
    uint32_t size;
    std::string bytes;
  };
  SauceInfo fame;
  fame.title = "Tazvik hall of fame";
  fame.group = "Alpha\x01" "BBS";  // a control byte from a drop file
  memcpy(fame.date, "20261218", 9);
  SauceInfo longTitle;
  longTitle.title = "League SNAKE, season 4 - the standings after round 12";
  longTitle.author = "An author whose name is too long";
  memcpy(longTitle.date, "19991231", 9);
  longTitle.columns = 132;
  longTitle.rows = 50;
  const Case cases[] = {
      {"hall of fame", fame, 0x1234,
       std::string("\x1a" "SAUCE00") + "Tazvik hall of fame" + Blanks(16) + Blanks(20) + "Alpha BBS" + Blanks(11) +
           "20261218" + std::string("\x34\x12\x00\x00", 4) + "\x01\x01" + std::string("\x50\x00\x19\x00", 4) +
           Nuls(4) + Nuls(2) + "IBM VGA" + Nuls(15)},
      {"fields cut, other sizes", longTitle, 0x01020304,
       std::string("\x1a" "SAUCE00") + "League SNAKE, season 4 - the standi" + "An author whose name" + Blanks(20) +
           "19991231" + "\x04\x03\x02\x01" + "\x01\x01" + std::string("\x84\x00\x32\x00", 4) + Nuls(4) + Nuls(2) +
           "IBM VGA" + Nuls(15)},
  };
  for (const Case& c : cases) {
    std::string record = SauceRecord(c.info, c.size);
    EXPECT_EQ(record.size(), 1u + kSauceSize) << c.what;
    EXPECT_EQ(record, c.bytes) << c.what;
  }
}

TEST(Sauce, AppendedAfterTheArtWithTodaysDate) {
  char today[9];
  SauceToday(today);
  for (int i = 0; i < 8; i++) EXPECT_TRUE(isdigit(static_cast<unsigned char>(today[i]))) << today;
  EXPECT_GE(std::string(today), "2026");
  const std::string art = "\x1b[2JHello";
  std::string ans = SauceAppend(art, "T", "G");
  ASSERT_EQ(ans.size(), art.size() + 1 + kSauceSize);
  EXPECT_EQ(ans.substr(0, art.size()), art);
  EXPECT_EQ(ans.substr(art.size() + 83, 8), today);
  EXPECT_EQ(ans.substr(art.size() + 91, 4), std::string("\x09\x00\x00\x00", 4));  // the art's size
}

}  // namespace
