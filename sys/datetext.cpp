// Days since 1970 to a civil date: years of 400 (146097 days) from
// 0000-03-01, so a leap day falls at the end of its year.
#include "sys/datetext.h"

#include <cstdio>

int OsUtcText(int64_t t, char (&out)[kOsUtcTextSize]) {
  const int64_t day = 86400;
  // Rounded down, and without t - 86399, which the lowest times overflow.
  const bool before = t % day < 0;
  const int64_t days = t / day - before, secs = t % day + (before ? day : 0);
  const int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
  return std::snprintf(out, sizeof out, "%04lld-%02lld-%02lld %02lld:%02lld UTC", static_cast<long long>(y),
                       static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(secs / 3600),
                       static_cast<long long>(secs % 3600 / 60));
}
