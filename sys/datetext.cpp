// Days since 1970 to a civil date: years of 400 (146097 days) from
// 0000-03-01, so a leap day falls at the end of its year.
#include "sys/datetext.h"

#include <cstdio>
#include <cstring>

#include "sys/decimal.h"

OsUtcDate OsUtcDateOf(int64_t t) {
  const int64_t day = 86400;
  // Rounded down, and without t - 86399, which the lowest times overflow.
  const bool before = t % day < 0;
  const int64_t days = t / day - before, secs = t % day + (before ? day : 0);
  const int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  OsUtcDate date;
  date.year = yoe + era * 400 + (m <= 2);
  date.month = static_cast<int>(m);
  date.day = static_cast<int>(d);
  date.hour = static_cast<int>(secs / 3600);
  date.minute = static_cast<int>(secs % 3600 / 60);
  date.second = static_cast<int>(secs % 60);
  return date;
}

int OsUtcText(int64_t t, char (&out)[kOsUtcTextSize]) {
  const OsUtcDate d = OsUtcDateOf(t);
  return std::snprintf(out, sizeof out, "%04lld-%02d-%02d %02d:%02d UTC", static_cast<long long>(d.year), d.month,
                       d.day, d.hour, d.minute);
}

void OsUtcStamp(int64_t seconds, char out[20]) {
  const OsUtcDate d = OsUtcDateOf(seconds);
  memcpy(out, "0000-00-00 00:00:00", 20);
  RtDecimal(out, (d.year % 10000 + 10000) % 10000, 4);
  RtDecimal(out + 5, d.month, 2);
  RtDecimal(out + 8, d.day, 2);
  RtDecimal(out + 11, d.hour, 2);
  RtDecimal(out + 14, d.minute, 2);
  RtDecimal(out + 17, d.second, 2);
}
