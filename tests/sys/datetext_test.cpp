// UTC dates by hand: the table's moments are known dates (leap days kept
// and skipped, year ends, past 2038 and 9999, both ends of 64 bits), and
// every day of twelve centuries agrees with the C library's calendar.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "sys/datetext.h"

TEST(OsUtcText, KnownDates) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01 00:00 UTC"},
      {59, "1970-01-01 00:00 UTC"},  // seconds are dropped, never rounded
      {-1, "1969-12-31 23:59 UTC"},
      {-2203891201, "1900-02-28 23:59 UTC"},  // 1900 has no leap day
      {-2203891200, "1900-03-01 00:00 UTC"},
      {951782400, "2000-02-29 00:00 UTC"},  // 2000 has one
      {978307199, "2000-12-31 23:59 UTC"},
      {978307200, "2001-01-01 00:00 UTC"},
      {2147483647, "2038-01-19 03:14 UTC"},  // the last second of 32 bits
      {2147483648, "2038-01-19 03:14 UTC"},
      {4294967295, "2106-02-07 06:28 UTC"},
      {4107499200, "2100-02-28 12:00 UTC"},
      {4107542400, "2100-03-01 00:00 UTC"},
      {13574586600, "2400-02-29 06:30 UTC"},
      {253402300799, "9999-12-31 23:59 UTC"},
      {253402300800, "10000-01-01 00:00 UTC"},
      {-62135596800, "0001-01-01 00:00 UTC"},
      {-62167219201, "-001-12-31 23:59 UTC"},
      {INT64_MAX, "292277026596-12-04 15:30 UTC"},
      {INT64_MIN, "-292277022657-01-27 08:29 UTC"},
  };
  for (const Case& c : cases) {
    char out[kOsUtcTextSize];
    memset(out, '#', sizeof out);
    const int len = OsUtcText(c.seconds, out);
    EXPECT_EQ(std::string(out), c.text) << c.seconds;
    EXPECT_EQ(len, static_cast<int>(strlen(c.text))) << c.seconds;
  }
}

TEST(OsUtcText, AgreesWithTheCLibraryOverTwelveCenturies) {
  const int64_t from = -11676096000;  // 1600-01-01
  const int64_t to = 26223868800;     // 2801-01-01
  int checked = 0;
  for (int64_t t = from, i = 0; t < to; t += 86400, i++) {
    const int64_t at = t + (i * 3727) % 86400;  // a different time of day each day
    const time_t tt = static_cast<time_t>(at);
    tm utc{};
    ASSERT_NE(gmtime_r(&tt, &utc), nullptr) << at;
    char want[64];
    strftime(want, sizeof want, "%Y-%m-%d %H:%M UTC", &utc);
    char got[kOsUtcTextSize];
    OsUtcText(at, got);
    ASSERT_STREQ(got, want) << at;
    checked++;
  }
  EXPECT_EQ(checked, (to - from) / 86400);
}

// The stamp of the SAUCE dates and the records' times comes from the same
// calendar: 19 characters whatever the year, its last four digits kept.
TEST(OsUtcStamp, KnownMoments) {
  const struct {
    int64_t seconds;
    const char* stamp;
  } cases[] = {
      {0, "1970-01-01 00:00:00"},
      {951782399, "2000-02-28 23:59:59"},
      {951868800, "2000-03-01 00:00:00"},
      {4107542399, "2100-02-28 23:59:59"},
      {253402300799, "9999-12-31 23:59:59"},
      {253402300800, "0000-01-01 00:00:00"},  // year 10000
      {-62167219200, "0000-01-01 00:00:00"},  // year 0
      {-1, "1969-12-31 23:59:59"},
  };
  for (const auto& c : cases) {
    char out[20];
    memset(out, '#', sizeof out);
    OsUtcStamp(c.seconds, out);
    EXPECT_STREQ(out, c.stamp) << c.seconds;
  }
}
