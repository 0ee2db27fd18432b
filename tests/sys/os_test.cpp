// The manual clock stands for a moment of wall time: every clock reads
// it (the monotonic one, the time of day, the Unix time, the stamps and
// the ages of files) and the program's waits move them all together.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "sys/fileops.h"
#include "sys/os.h"
#include "tests/support/harness.h"

namespace {

struct Reading {
  int64_t unix;
  std::string stamp;
  int h, m, s, c;
};

Reading Read() {
  Reading r{};
  r.unix = OsUnixTime();
  char stamp[20];
  OsLocalStamp(stamp);
  r.stamp = stamp;
  OsTimeOfDay(r.h, r.m, r.s, r.c);
  return r;
}

TEST(ManualClock, WallTimeFollowsItAndMovesWithTheWaits) {
  constexpr int64_t kMarch1 = ManualClock::kStartDayMs;  // 2024-03-01 00:00 UTC
  constexpr int64_t kMarch1Unix = kMarch1 / 1000;
  const struct {
    int64_t startMs;
    int32_t sleepMs;
    int64_t unix;
    const char* stamp;
    int h, m, s, c;
  } cases[] = {
      {ManualClock::kStartMs, 0, kMarch1Unix + 36000, "2024-03-01 10:00:00", 10, 0, 0, 0},
      {ManualClock::kStartMs, 1234, kMarch1Unix + 36001, "2024-03-01 10:00:01", 10, 0, 1, 23},
      // Over midnight; a leap day.
      {ManualClock::kStartMs - 36000000 - 5, 15, kMarch1Unix, "2024-03-01 00:00:00", 0, 0, 0, 1},
      {ManualClock::kStartMs - 36000000 - 86400000 + 999, 0, kMarch1Unix - 86400, "2024-02-29 00:00:00", 0, 0, 0, 99},
  };
  // Whatever the machine's zone: the manual clock's local time is UTC.
  const std::string zoneBefore = getenv("TZ") ? getenv("TZ") : "";
  for (const char* zone : {"UTC0", "XYZ-5:30"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.stamp) + " TZ=" + zone);
      ManualClock clock(c.startMs);
      OsSleep(c.sleepMs);
      Reading r = Read();
      EXPECT_EQ(OsMonotonicMs(), c.startMs + c.sleepMs);
      EXPECT_EQ(r.unix, c.unix);
      EXPECT_EQ(r.stamp, c.stamp);
      EXPECT_EQ(r.h * 1000000 + r.m * 10000 + r.s * 100 + r.c, c.h * 1000000 + c.m * 10000 + c.s * 100 + c.c);
    }
  }
  if (zoneBefore.empty()) {
    unsetenv("TZ");
  } else {
    setenv("TZ", zoneBefore.c_str(), 1);
  }
  tzset();
}

TEST(ManualClock, RealClocksComeBackAfterIt) {
  { ManualClock clock; }
  int64_t before = static_cast<int64_t>(time(nullptr));
  int64_t unix = OsUnixTime();
  EXPECT_GE(unix, before);
  EXPECT_LE(unix, static_cast<int64_t>(time(nullptr)));
}

// Whoever borrows the clock can tell which one is in use, and where it
// stands, to give it back as it was.
TEST(ManualClock, IsToldWithWhereItStands) {
  int64_t ms = -1;
  EXPECT_FALSE(OsClockIsManual(ms));
  ManualClock clock;
  OsSleep(1500);
  ASSERT_TRUE(OsClockIsManual(ms));
  EXPECT_EQ(ms, clock.startMs + 1500);
}

// A file's age is the wall clock's reading less its modification time:
// on the manual clock, an hour passes for the file in no time at all.
TEST(ManualClock, FileAgesFollowIt) {
  TempDir dir;
  dir.Write("lock.bsy", "1\n");
  const std::string path = dir.path + "/lock.bsy";
  ManualClock clock;
  auto touch = [&](int64_t unix) {
    timespec times[2] = {{static_cast<time_t>(unix), 0}, {static_cast<time_t>(unix), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  touch(OsUnixTime() - 300);
  EXPECT_EQ(RtFileAgeSeconds(path.c_str()), 300);
  OsSleep(3600 * 1000);
  EXPECT_EQ(RtFileAgeSeconds(path.c_str()), 3900);
  touch(OsUnixTime() + 60);
  EXPECT_EQ(RtFileAgeSeconds(path.c_str()), 0) << "a time ahead of the clock is no age";
  EXPECT_EQ(RtFileAgeSeconds((dir.path + "/none.bsy").c_str()), -1);
}

}  // namespace
