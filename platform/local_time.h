// Calendar times in UTC and in the local time zone. The UTC side is pure
// arithmetic; the local side asks the C library once per hour of UTC that a
// caller converts, since a listing of 100,000 entries would otherwise pay
// for 100,000 time-zone look-ups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct CivilTime {
  int year = 1970;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 1970 of a date and time in UTC (proleptic Gregorian; no
// check that the day exists: the 31st of April is the 1st of May).
int64_t UtcSeconds(const CivilTime& utc);
// The date and time in UTC of seconds since 1970.
CivilTime UtcCivil(int64_t seconds);

// The local date and time of seconds since 1970, as localtime_r gives it.
CivilTime LocalCivil(int64_t seconds);

// LocalCivil with the zone's offset remembered per day of UTC. One lives
// as long as one batch of conversions (a listing), so a change of TZ
// between batches is seen.
class LocalTimeCache {
 public:
  LocalTimeCache() : slots_(kSlots) {}
  CivilTime convert(int64_t seconds);

 private:
  // A listing's times spread over a few years at most.
  static constexpr std::size_t kSlots = 2048;
  // A steady day's local times fall on two local dates at most, kept
  // broken down: most conversions cost a few additions.
  struct Slot {
    int64_t day = INT64_MIN;
    int64_t offset = 0;
    int64_t firstLocalDay = 0;
    CivilTime dates[2];
    bool steady = false;  // one offset for the whole day
  };
  std::vector<Slot> slots_;
};

}  // namespace platform
