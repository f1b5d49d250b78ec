// Calendar times in UTC and in the local time zone. The UTC side is pure
// arithmetic; the local side asks the C library once per UTC date that a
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

// The local date and time of a date and time in UTC, as LocalCivil gives
// it, with the zone's offset remembered per UTC date: a listing's times are
// given as UTC dates, and most of them share a few. One lives as long as one
// batch of conversions (a listing), so a change of TZ between batches is seen.
class LocalTimeCache {
 public:
  LocalTimeCache() : slots_(kSlots) {}
  CivilTime convert(const CivilTime& utc);

 private:
  // A listing's times spread over a few years at most.
  static constexpr std::size_t kSlots = 2048;
  // A steady day's local times fall on two local dates at most, kept
  // broken down: most conversions cost a few additions.
  struct Slot {
    uint32_t date = UINT32_MAX;  // the UTC date, packed
    int32_t offset = 0;          // seconds east, from the UTC day's start
    int32_t firstLocalStart = 0; // where the first local date begins, in seconds of the UTC day
    bool steady = false;         // one offset for the whole day
    CivilTime dates[2];
  };
  std::vector<Slot> slots_;
};

}  // namespace platform
