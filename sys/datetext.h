// Dates for people to read, worked out by hand rather than by the C
// library: a time from another BBS's clock may be anything in 64 bits, and
// gmtime stops where its int of years does. The proleptic Gregorian
// calendar, days counted to a civil date; no clock, no time zone. The one
// UTC calendar of the programs: the status lines, the SAUCE dates and the
// records' times all come from it.
#pragma once
#include <cstdint>

// Room for the longest: a 12-digit year with its sign, and the NUL.
constexpr int kOsUtcTextSize = 40;

// A moment in UTC, taken apart.
struct OsUtcDate {
  int64_t year;  // 0 is 1 BC, as the proleptic calendar counts
  int month, day, hour, minute, second;
};
OsUtcDate OsUtcDateOf(int64_t seconds);

// Seconds since 1970 as "YYYY-MM-DD HH:MM UTC" (a year of more digits as
// it is, one before year 0 with its sign) and a NUL; returns the length.
int OsUtcText(int64_t seconds, char (&out)[kOsUtcTextSize]);
// The same moment as "YYYY-MM-DD HH:MM:SS" (19 characters and a NUL), the
// year kept to its last four digits so that the stamp keeps its width.
void OsUtcStamp(int64_t seconds, char out[20]);
