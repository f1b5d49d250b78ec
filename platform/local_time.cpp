#include "platform/local_time.h"

#include <ctime>

namespace platform {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;
// Days of a 400-year cycle of the Gregorian calendar.
constexpr int64_t kDaysPerEra = 146097;
// Days from 0000-03-01 to 1970-01-01: years are counted from March, so that
// the leap day ends a year.
constexpr int64_t kEpochShift = 719468;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

int64_t DaysFromCivil(int64_t year, int month, int day) {
  if (month <= 2) --year;
  const int64_t era = FloorDiv(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
  const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kEpochShift;
}

CivilTime CivilFromSeconds(int64_t seconds) {
  const int64_t days = FloorDiv(seconds, kSecondsPerDay);
  const int64_t inDay = seconds - days * kSecondsPerDay;
  const int64_t shifted = days + kEpochShift;
  const int64_t era = FloorDiv(shifted, kDaysPerEra);
  const int64_t dayOfEra = shifted - era * kDaysPerEra;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  t.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(inDay / kSecondsPerHour);
  t.minute = static_cast<int>(inDay % kSecondsPerHour / 60);
  t.second = static_cast<int>(inDay % 60);
  return t;
}

// The zone's offset from UTC at a moment, in seconds east.
int64_t OffsetAt(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!::localtime_r(&t, &local)) return 0;
  return local.tm_gmtoff;
}

}  // namespace

int64_t UtcSeconds(const CivilTime& utc) {
  return DaysFromCivil(utc.year, utc.month, utc.day) * kSecondsPerDay + utc.hour * kSecondsPerHour +
         utc.minute * 60 + utc.second;
}

CivilTime UtcCivil(int64_t seconds) { return CivilFromSeconds(seconds); }

CivilTime LocalCivil(int64_t seconds) { return CivilFromSeconds(seconds + OffsetAt(seconds)); }

CivilTime LocalTimeCache::convert(const CivilTime& utc) {
  const int64_t inDay = int64_t{utc.hour} * kSecondsPerHour + utc.minute * 60 + utc.second;
  // A leap second, or fields out of their ranges, go the long way.
  if (inDay < 0 || inDay >= kSecondsPerDay || utc.year < 0 || utc.year > 0xFFFF || utc.month < 1 || utc.month > 12 ||
      utc.day < 1 || utc.day > 31)
    return LocalCivil(UtcSeconds(utc));
  const uint32_t date = static_cast<uint32_t>(utc.year) << 9 | static_cast<uint32_t>(utc.month) << 5 |
                        static_cast<uint32_t>(utc.day);
  Slot& slot = slots_[date % kSlots];
  if (slot.date != date) {
    // A day on which the offset changes (summer time begins or ends) shows
    // two offsets at its ends; its times are asked one by one.
    const int64_t start = DaysFromCivil(utc.year, utc.month, utc.day) * kSecondsPerDay;
    const int64_t offset = OffsetAt(start);
    slot.date = date;
    slot.steady = OffsetAt(start + kSecondsPerDay - 1) == offset && offset > -kSecondsPerDay &&
                  offset < kSecondsPerDay;
    const int64_t firstLocalDay = FloorDiv(start + offset, kSecondsPerDay);
    slot.offset = static_cast<int32_t>(offset);
    slot.firstLocalStart = static_cast<int32_t>(firstLocalDay * kSecondsPerDay - start);
    slot.dates[0] = CivilFromSeconds(firstLocalDay * kSecondsPerDay);
    slot.dates[1] = CivilFromSeconds((firstLocalDay + 1) * kSecondsPerDay);
  }
  if (!slot.steady) return LocalCivil(UtcSeconds(utc));
  // Seconds into the first local date: under two days, as the offset is under one.
  int64_t local = inDay + slot.offset - slot.firstLocalStart;
  const bool second = local >= kSecondsPerDay;
  if (second) local -= kSecondsPerDay;
  CivilTime t = slot.dates[second];
  t.hour = static_cast<int>(local / kSecondsPerHour);
  t.minute = static_cast<int>(local % kSecondsPerHour / 60);
  t.second = static_cast<int>(local % 60);
  return t;
}

}  // namespace platform
