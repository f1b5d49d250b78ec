// Calendar arithmetic against the C library: UTC both ways over four
// centuries and before 1970, and the cached local conversion equal to
// localtime_r through whole years of summer-time changes in several zones.
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/time_zone.h"

namespace {

using platform::CivilTime;

CivilTime FromTm(const std::tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

bool Same(const CivilTime& a, const CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

TEST(LocalTime, UtcArithmeticAgreesWithTheCLibrary) {
  // From 1600 (before the epoch, a leap century) to 2400, about every 11 days and odd hours.
  for (int64_t t = -11676096000; t < 13569465600; t += 11 * 86400 + 3607) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm utc{};
    ASSERT_TRUE(::gmtime_r(&tt, &utc));
    const CivilTime civil = platform::UtcCivil(t);
    ASSERT_TRUE(Same(civil, FromTm(utc))) << t;
    ASSERT_EQ(platform::UtcSeconds(civil), t);
  }
  // Leap days and the ends of years.
  EXPECT_EQ(platform::UtcSeconds({2000, 2, 29, 0, 0, 0}), 951782400);
  EXPECT_EQ(platform::UtcSeconds({1969, 12, 31, 23, 59, 59}), -1);
  EXPECT_TRUE(Same(platform::UtcCivil(4107542399), {2100, 2, 28, 23, 59, 59}));
  EXPECT_TRUE(Same(platform::UtcCivil(4107542400), {2100, 3, 1, 0, 0, 0}));
}

TEST(LocalTime, TheCachedConversionIsLocaltimeInEveryZoneAndAcrossEveryChange) {
  // A zone changing at the half hour (Lord Howe), one south of the equator,
  // one with a negative offset, and one with none.
  const char* zones[] = {kCentralEurope, kUsEastern, "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3",
                         "UTC0"};
  for (const char* z : zones) {
    SCOPED_TRACE(z);
    ScopedTimeZone zone(z);
    platform::LocalTimeCache cache;
    // 2026 in steps of 7 minutes 13 seconds: every change of the year is
    // crossed, and the cache's days are met out of order too.
    for (int64_t t = 1767225600; t < 1798761600; t += 433) {
      const int64_t at = (t % 2 == 0) ? t : 1798761600 - (t - 1767225600);
      std::time_t tt = static_cast<std::time_t>(at);
      std::tm local{};
      ASSERT_TRUE(::localtime_r(&tt, &local));
      ASSERT_TRUE(Same(cache.convert(platform::UtcCivil(at)), FromTm(local))) << at;
      ASSERT_TRUE(Same(platform::LocalCivil(at), FromTm(local))) << at;
    }
    // A leap second, a day past its month's end and a midnight: as the
    // seconds they stand for.
    for (const CivilTime& utc : {CivilTime{2026, 6, 30, 23, 59, 60}, CivilTime{2026, 2, 31, 12, 0, 0},
                                 CivilTime{2026, 12, 31, 0, 0, 0}})
      EXPECT_TRUE(Same(cache.convert(utc), platform::LocalCivil(platform::UtcSeconds(utc))));
  }
}

}  // namespace
