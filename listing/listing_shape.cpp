#include "listing/listing_shape.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "listing/byte_bits.h"
#include "listing/listing_dates.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Character classes as tables: this runs on every line of a listing, and a
// table costs one look-up where a chain of comparisons costs several.
struct CharTable {
  bool in[256] = {};
  constexpr explicit CharTable(const char* chars) {
    for (; *chars; ++chars) in[static_cast<unsigned char>(*chars)] = true;
  }
  constexpr bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
constexpr CharTable kFileTypes("-bcdDlnps");
constexpr CharTable kPermissions("rwxsStTlL-");
constexpr CharTable kBlankOrTab(" \t");

bool AllDigits(std::string_view t) {
  for (char c : t)
    if (!IsDigit(c)) return false;
  return !t.empty();
}

// The first `N` fields of a line, separated by blanks and tabs, as columns.
template <int N>
struct FieldsOf {
  const char* line;
  int count = 0;
  int begin[static_cast<std::size_t>(N)];
  int end[static_cast<std::size_t>(N)];

  std::string_view operator[](int i) const {
    return {line + begin[i], static_cast<std::size_t>(end[i] - begin[i])};
  }
};

// The separators of the 64 columns from `base`, bit i for column base + i:
// blanks, tabs, and every column from the line's end on. The line's bytes
// are read up to its end and no further.
uint64_t SeparatorMask(const char* line, std::size_t length, std::size_t base) {
  const char* from = line + base;
  char copy[64];
  const std::size_t have = length - base;  // base <= length
  if (have < 64) {
    std::memcpy(copy, from, have);
    std::memset(copy + have, ' ', 64 - have);
    from = copy;
  }
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part)
    mask |= static_cast<uint64_t>(MatchBits16<' ', '\t'>(from + 16 * part)) << (16 * part);
  return mask;
}

// Every line is split, so the fields are found 64 columns at a time from a
// mask of separators, not one character at a time: a field begins where a
// separator is followed by another character, and ends at the next separator.
// `length` is the line's strlen.
template <int N>
FieldsOf<N> SplitFieldsOf(const char* line, std::size_t length) {
  FieldsOf<N> f;
  f.line = line;
  // Most lines have all the fields asked for in their first 64 columns: taken
  // one after the other, with no test between them.
  uint64_t separators = SeparatorMask(line, length, 0);
  uint64_t firstStarts = ~separators & (separators << 1 | 1);
  uint64_t firstEnds = separators & ~(separators << 1 | 1);
  for (int i = 0; i < N; ++i) {
    f.begin[i] = std::countr_zero(firstStarts);
    f.end[i] = std::countr_zero(firstEnds);  // 64 once they run out
    firstStarts &= firstStarts - 1;
    firstEnds &= firstEnds - 1;
  }
  if (f.end[N - 1] < 64) {
    f.count = N;
    return f;
  }
  bool open = false;  // a field runs on from the block before
  for (std::size_t base = 0; base <= length && f.count < N; base += 64) {
    if (base > 0) separators = SeparatorMask(line, length, base);
    const uint64_t inField = ~separators;
    const uint64_t before = inField << 1 | (open ? 1u : 0u);
    uint64_t starts = inField & ~before;
    uint64_t ends = separators & before;
    const int column = static_cast<int>(base);
    if (open) {
      if (!ends) continue;  // it runs through the whole block
      f.end[f.count++] = column + std::countr_zero(ends);
      ends &= ends - 1;
      open = false;
    }
    // Each beginning has its end in the block, or the field runs on.
    for (; starts && f.count < N; starts &= starts - 1, ends &= ends - 1) {
      f.begin[f.count] = column + std::countr_zero(starts);
      if (!ends) {
        open = true;
        break;
      }
      f.end[f.count++] = column + std::countr_zero(ends);
    }
  }
  return f;
}

// Enough fields for either common shape.
using Fields = FieldsOf<8>;

// The column of the first character after field i, blanks and tabs skipped;
// -1 when nothing follows.
int NameAfter(const Fields& f, int i) {
  const char* p = f.line + f.end[i];
  while (kBlankOrTab(*p)) ++p;
  return *p ? static_cast<int>(p - f.line) : -1;
}

// A field of digits only, and its value when 64 bits hold it. `line` is
// where the field's line begins.
bool SizeField(const char* line, std::string_view t, ShapeMatch& m) {
  if (t.empty()) return false;
  // Most sizes have at most 8 digits and 8 columns of the line up to their
  // end: one word read and converted at once.
  if (t.size() <= 8 && t.data() + t.size() - line >= 8) {
    if (!DigitsValue(LoadWord(t.data() + t.size() - 8), static_cast<unsigned>(t.size()), m.size)) return false;
    m.sizeKnown = true;
    return true;
  }
  uint64_t v = 0;
  for (char c : t) {
    unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    v = v * 10 + digit;  // wraps only beyond 19 digits, which are parsed again below
  }
  m.size = v;
  m.sizeKnown = t.size() <= 19 || ParseCount(t, m.size);
  return true;
}

// A short run of digits (a day, an hour, a year), already known to be digits.
int SmallNumber(std::string_view t) {
  int v = 0;
  for (char c : t) v = v * 10 + (c - '0');
  return v;
}

// Three letters as one number, "jan" as 0x6a616e.
constexpr uint32_t ThreeLetters(char a, char b, char c) {
  return static_cast<uint32_t>(static_cast<unsigned char>(a)) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b)) << 8 | static_cast<unsigned char>(c);
}

// The twelve month names in 32 places, one each, where a multiplication
// puts them: one look-up and one comparison per field.
constexpr uint32_t MonthSlot(uint32_t key) { return (key * 331520u) >> 27; }
struct MonthTable {
  uint32_t key[32] = {};
  uint8_t month[32] = {};
  constexpr MonthTable() {
    constexpr const char* kNames[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i) {
      uint32_t k = ThreeLetters(kNames[i][0], kNames[i][1], kNames[i][2]);
      key[MonthSlot(k)] = k;
      month[MonthSlot(k)] = static_cast<uint8_t>(i + 1);
    }
  }
};
constexpr MonthTable kMonthTable;
static_assert([] {
  int filled = 0;
  for (uint8_t m : kMonthTable.month) filled += m != 0;
  return filled == 12;
}(), "each month has a place of its own");

// Jan to Dec in any letter case: 1 to 12, or 0.
int MonthNumber(std::string_view t) {
  if (t.size() != 3) return 0;
  // Setting 0x20 lower-cases a letter and makes no other byte a letter.
  const uint32_t key = ThreeLetters(t[0], t[1], t[2]) | 0x202020u;
  const uint32_t slot = MonthSlot(key);
  return kMonthTable.key[slot] == key ? kMonthTable.month[slot] : 0;
}

// A digit's value, or 10 or more for any other character.
unsigned DigitValue(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c)) - static_cast<unsigned>('0'); }

// The day of "Dec 24": one or two digits; -1 otherwise.
int DayNumber(std::string_view t) {
  if (t.size() == 1) return DigitValue(t[0]) < 10 ? static_cast<int>(DigitValue(t[0])) : -1;
  if (t.size() != 2 || DigitValue(t[0]) > 9 || DigitValue(t[1]) > 9) return -1;
  return static_cast<int>(DigitValue(t[0]) * 10 + DigitValue(t[1]));
}

// "10:30", "9:05" or a year "1994" into the time; false for anything else.
bool UnixTimeOrYear(std::string_view t, EntryTime& time) {
  const std::size_t n = t.size();
  if (n < 4 || n > 5) return false;
  if (t[n - 3] == ':') {
    const unsigned h1 = n == 5 ? DigitValue(t[0]) : 0, h2 = DigitValue(t[n - 4]);
    const unsigned m1 = DigitValue(t[n - 2]), m2 = DigitValue(t[n - 1]);
    if ((h1 > 9) | (h2 > 9) | (m1 > 9) | (m2 > 9)) return false;
    time.hour = static_cast<int8_t>(h1 * 10 + h2);
    time.minute = static_cast<int8_t>(m1 * 10 + m2);
    return true;
  }
  if (n != 4) return false;
  unsigned year = 0;
  for (char c : t) {
    if (DigitValue(c) > 9) return false;
    year = year * 10 + DigitValue(c);
  }
  time.year = static_cast<uint16_t>(year);
  return true;
}

bool IsModeField(const char* line, std::size_t length) {
  if (length < 10 || !kFileTypes(line[0])) return false;
  for (int i = 1; i < 10; ++i)
    if (!kPermissions(line[i])) return false;
  return true;
}

// Fields `first` to `last`, with the column before and the one after.
void MarkerSpan(ShapeMatch& m, const Fields& f, int first, int last) {
  m.markerColumn = f.begin[first] - 1;
  m.markerLength = f.end[last] - f.begin[first] + 2;
}

// f[0] is the mode, then links, owner, [group], size, month, day, time.
ShapeMatch UnixShape(const Fields& f) {
  std::string_view mode = f[0];
  if (mode.size() != 10 && !(mode.size() == 11 && (mode[10] == '+' || mode[10] == '.' || mode[10] == '@')))
    return {};
  if (f.count < 7 || !AllDigits(f[1])) return {};
  for (int month = 4; month <= 5 && month + 2 < f.count; ++month) {
    const int monthNumber = MonthNumber(f[month]);
    if (!monthNumber) continue;
    const int day = DayNumber(f[month + 1]);
    // Read straight into the match: a copy of a time written a byte at a time
    // stalls when it is read back whole.
    ShapeMatch m;
    if (day < 0 || !UnixTimeOrYear(f[month + 2], m.time) || !SizeField(f.line, f[month - 1], m)) continue;
    // The name is what follows the time's single separator, leading blanks and all.
    int c = f.line[f.end[month + 2]] != '\0' && f.line[f.end[month + 2] + 1] != '\0' ? f.end[month + 2] + 1 : -1;
    if (c < 0) {
      m.shape = ListingShape::NoName;
      return m;
    }
    m.shape = ListingShape::Unix;
    m.nameColumn = c;
    MarkerSpan(m, f, 2, month - 2);
    m.time.month = static_cast<uint8_t>(monthNumber);
    m.time.day = static_cast<uint8_t>(day);
    return m;
  }
  return {};
}

// 12-24-94, 12/24/1994, 2024-12-24.
bool IsDosDate(std::string_view t) {
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (char c : t) {
    if (IsDigit(c)) {
      ++parts[part];
    } else if ((c == '-' || c == '/' || c == '.') && part < 2 && parts[part] > 0) {
      ++part;
    } else {
      return false;
    }
  }
  if (part != 2) return false;
  bool yearLast = parts[0] <= 2 && parts[1] <= 2 && (parts[2] == 2 || parts[2] == 4);
  bool yearFirst = parts[0] == 4 && parts[1] <= 2 && parts[2] >= 1 && parts[2] <= 2;
  return yearLast || yearFirst;
}

bool IsAmPm(std::string_view t) {
  return t.size() == 2 && (LowerCase(t[0]) == 'a' || LowerCase(t[0]) == 'p') && LowerCase(t[1]) == 'm';
}

// 10:30, 10:30AM, 22:30:15.
bool IsDosTime(std::string_view t) {
  if (t.size() >= 2 && IsAmPm(t.substr(t.size() - 2))) t.remove_suffix(2);
  std::size_t digits = 0;
  while (digits < t.size() && IsDigit(t[digits])) ++digits;
  if (digits < 1 || digits > 2) return false;
  std::string_view groups = t.substr(digits);  // ":30" or ":30:15"
  if (groups.size() != 3 && groups.size() != 6) return false;
  for (std::size_t i = 0; i < groups.size(); i += 3)
    if (groups[i] != ':' || !IsDigit(groups[i + 1]) || !IsDigit(groups[i + 2])) return false;
  return true;
}

// The numbers of a date IsDosDate accepted, in their order.
void DateParts(std::string_view t, int (&parts)[3], int (&digits)[3]) {
  int part = 0;
  for (char c : t) {
    if (IsDigit(c)) {
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits[part];
    } else {
      ++part;
    }
  }
}

// Two-digit years as DOS and IIS write them: 70 to 99 are the 1900s.
uint16_t FullYear(int year, int digits) {
  if (digits > 2) return static_cast<uint16_t>(year);
  return static_cast<uint16_t>(year < 70 ? 2000 + year : 1900 + year);
}

// An accepted DOS date and time; "PM" glued to the time or in the next field.
EntryTime DosTime(std::string_view date, std::string_view time, std::string_view amPm) {
  int parts[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  DateParts(date, parts, digits);
  EntryTime t;
  if (digits[0] == 4) {
    t.year = FullYear(parts[0], 4);
    t.month = static_cast<uint8_t>(parts[1]);
    t.day = static_cast<uint8_t>(parts[2]);
  } else {
    t.month = static_cast<uint8_t>(parts[0]);
    t.day = static_cast<uint8_t>(parts[1]);
    t.year = FullYear(parts[2], digits[2]);
  }
  if (time.size() >= 2 && IsAmPm(time.substr(time.size() - 2))) {
    amPm = time.substr(time.size() - 2);
    time.remove_suffix(2);
  }
  std::size_t colon = time.find(':');
  int hour = SmallNumber(time.substr(0, colon));
  if (!amPm.empty()) {
    bool pm = LowerCase(amPm[0]) == 'p';
    if (hour == 12) hour = 0;
    if (pm) hour += 12;
  }
  t.hour = static_cast<int8_t>(hour);
  t.minute = static_cast<int8_t>(SmallNumber(time.substr(colon + 1, 2)));
  // Months and days out of range are no date at all.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || hour > 23 || t.minute > 59) t = EntryTime{};
  return t;
}

// "1,234" (the size column of some NT servers) as a count.
bool DosSizeValue(std::string_view t, uint64_t& value) {
  char digits[32];
  std::size_t n = 0;
  for (char c : t) {
    if (c == ',') continue;
    if (n == sizeof digits) return false;
    digits[n++] = c;
  }
  return ParseCount({digits, n}, value);
}

bool IsDosSize(std::string_view t) {
  if (t == "<DIR>") return true;
  if (t.empty() || !IsDigit(t[0])) return false;
  for (char c : t)
    if (!IsDigit(c) && c != ',') return false;
  return true;
}

ShapeMatch DosShape(const Fields& f) {
  if (f.count < 3 || !IsDosDate(f[0]) || !IsDosTime(f[1])) return {};
  int size = 2;
  if (IsAmPm(f[2])) ++size;  // "10:30 AM"
  if (size >= f.count || !IsDosSize(f[size])) return {};
  int c = NameAfter(f, size);
  ShapeMatch m;
  if (c < 0) {
    m.shape = ListingShape::NoName;
    return m;
  }
  m.shape = ListingShape::Dos;
  m.nameColumn = c;
  MarkerSpan(m, f, size, size);
  if (f[size] != "<DIR>") m.sizeKnown = DosSizeValue(f[size], m.size);
  m.time = DosTime(f[0], f[1], size == 3 ? f[2] : std::string_view());
  return m;
}

}  // namespace

namespace {

// The wider Unix shapes, tried when the common one does not fit: other
// mode letters, Netware rights, missing link count, owner or group, sizes
// with units or glued to the group, device numbers, and dates in other
// languages, numeric or CJK. The date is found first; the size is the field
// before it, the name what follows its single separator.
using WideFields = FieldsOf<16>;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A mode's type: a letter, "-", or another mark ("?" where ls knows no type).
bool IsTypeCharacter(char c) { return IsLetter(c) || (c > ' ' && c < 0x7F && !IsDigit(c)); }

bool AllLetters(std::string_view t) {
  for (char c : t)
    if (!IsLetter(c)) return false;
  return !t.empty();
}

// "-rw-r--r--", "crw-rw-rw-", Plan 9's "a-rw-r--r--" and "--rw-r--r--", any
// type letter: nine permission characters after one or two type characters.
bool IsWideMode(std::string_view t) {
  while (!t.empty() && (t.back() == '+' || t.back() == '.' || t.back() == '@')) t.remove_suffix(1);
  if (t.size() != 10 && t.size() != 11) return false;
  for (std::size_t i = 0; i + 9 < t.size(); ++i)
    if (!IsTypeCharacter(t[i])) return false;
  for (std::size_t i = t.size() - 9; i < t.size(); ++i)
    if (!kPermissions(t[i]) && t[i] != 'a') return false;
  return true;
}

// Netware: "d [RWCEAFMS]" or "- [R----F--]".
bool IsNetwareRights(const WideFields& f) {
  return f.count > 1 && (f[0] == "d" || f[0] == "-") && f[1].size() >= 3 && f[1].front() == '[' &&
         f[1].back() == ']';
}

int Number(std::string_view t, std::size_t from, std::size_t to) {
  int v = 0;
  for (std::size_t i = from; i < to; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

// A day "24", "24." or "9".
int DayOf(std::string_view t) {
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  if (t.empty() || t.size() > 2 || !AllDigits(t)) return 0;
  int d = Number(t, 0, t.size());
  return d >= 1 && d <= 31 ? d : 0;
}

// "10:30", "9:05", "10:30:15" into the time; false otherwise.
bool TimeOf(std::string_view t, EntryTime& time) {
  std::size_t colon = t.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 || t.size() < colon + 3) return false;
  std::string_view rest = t.substr(colon + 1);
  if (rest.size() != 2 && !(rest.size() == 5 && rest[2] == ':')) return false;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (i != 2 && !IsDigit(rest[i])) return false;
  if (!AllDigits(t.substr(0, colon))) return false;
  int h = Number(t, 0, colon), m = Number(rest, 0, 2);
  if (h > 23 || m > 59) return false;
  time.hour = static_cast<int8_t>(h);
  time.minute = static_cast<int8_t>(m);
  return true;
}

bool YearOf(std::string_view t, EntryTime& time) {
  if (t.size() != 4 || !AllDigits(t)) return false;
  time.year = static_cast<uint16_t>(Number(t, 0, 4));
  return true;
}

bool TimeOrYearOf(std::string_view t, EntryTime& time) { return TimeOf(t, time) || YearOf(t, time); }

// The numbers of "2005-06-07", "1999/10/12", "24-04-2003", "2004.07.15",
// "09-26" and "01-jun-99", with their digit counts (a month name counts 0).
struct NumericDate {
  int parts = 0;
  int value[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int month = 0;  // from a name
};

bool SplitNumericDate(std::string_view t, NumericDate& d) {
  std::size_t start = 0;
  char separator = 0;
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && t[i] != '-' && t[i] != '/' && t[i] != '.') continue;
    if (d.parts == 3) return false;
    if (i < t.size()) {
      if (separator && t[i] != separator) return false;
      separator = t[i];
    }
    std::string_view part = t.substr(start, i - start);
    if (part.empty()) return i == t.size() && separator == '.' && d.parts == 3;  // "2004.07.15."
    if (AllDigits(part) && part.size() <= 4) {
      d.value[d.parts] = Number(part, 0, part.size());
      d.digits[d.parts] = static_cast<int>(part.size());
    } else if (int m = MonthFromWord(part); m && d.parts == 1) {
      d.month = m;
    } else {
      return false;
    }
    ++d.parts;
    start = i + 1;
  }
  return d.parts >= 2 && separator != 0;
}

uint16_t WholeYear(int year, int digits) {
  if (digits >= 4) return static_cast<uint16_t>(year);
  if (digits == 3) return static_cast<uint16_t>(1900 + year);
  return static_cast<uint16_t>(year < 70 ? 2000 + year : 1900 + year);
}

bool SetDate(EntryTime& t, int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  t.year = static_cast<uint16_t>(year);
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  return true;
}

bool NumericDateOf(std::string_view t, EntryTime& time) {
  NumericDate d;
  if (!SplitNumericDate(t, d)) return false;
  if (d.month) return d.parts == 3 && SetDate(time, WholeYear(d.value[2], d.digits[2]), d.month, d.value[0]);
  if (d.parts == 2) return d.digits[0] <= 2 && d.digits[1] <= 2 && SetDate(time, 0, d.value[0], d.value[1]);
  if (d.digits[0] == 4) return SetDate(time, d.value[0], d.value[1], d.value[2]);
  if (d.digits[2] != 4 && d.digits[2] != 2) return false;
  int year = WholeYear(d.value[2], d.digits[2]);
  // Day first where the first number cannot be a month, or where dots part them.
  if (d.value[0] > 12 || t.find('.') != std::string_view::npos) return SetDate(time, year, d.value[1], d.value[0]);
  return SetDate(time, year, d.value[0], d.value[1]);
}

// A date beginning at field i: how many fields it takes (0 when none begins there).
int DateAt(const WideFields& f, int i, EntryTime& time) {
  auto has = [&](int k) { return i + k < f.count; };
  EntryTime t;
  // "Dec 24 10:30", "Okt. 24 2004", "Jul 29 02:27 2014".
  if (int m = MonthFromWord(f[i]); m && has(2)) {
    if (int day = DayOf(f[i + 1]); day && TimeOrYearOf(f[i + 2], t) && SetDate(t, t.year, m, day)) {
      int used = 3;
      if (t.year == 0 && has(3) && YearOf(f[i + 3], t)) ++used;
      time = t;
      return used;
    }
  }
  // "19. Sep 13:24", "01 oct 2004", "29 Jul 02:27 2014".
  if (int day = DayOf(f[i]); day && has(2)) {
    if (int m = MonthFromWord(f[i + 1]); m && TimeOrYearOf(f[i + 2], t) && SetDate(t, t.year, m, day)) {
      int used = 3;
      if (t.year == 0 && has(3) && YearOf(f[i + 3], t)) ++used;
      time = t;
      return used;
    }
  }
  // Numeric dates, a time or a year after them when there is one.
  if (NumericDateOf(f[i], t)) {
    int used = 1;
    if (has(1) && (TimeOf(f[i + 1], t) || (t.year == 0 && YearOf(f[i + 1], t)))) ++used;
    time = t;
    return used;
  }
  // CJK: numbers with year, month and day marks, in one field or several.
  int used = 0;
  int year = 0, month = 0, day = 0;
  for (int k = i; k < f.count && k < i + 4; ++k) {
    std::string_view field = f[k];
    bool any = false;
    while (!field.empty()) {
      int n = 0;
      DateMark mark = DateMark::None;
      std::size_t length = 0;
      if (!MarkedNumber(field, n, mark, length)) break;
      (mark == DateMark::Year ? year : mark == DateMark::Month ? month : day) = n;
      field.remove_prefix(length);
      any = true;
    }
    if (!any || !field.empty()) break;
    used = k - i + 1;
  }
  if (used && month && day && SetDate(t, year, month, day)) {
    if (i + used < f.count && (TimeOf(f[i + used], t) || (year == 0 && YearOf(f[i + used], t)))) ++used;
    time = t;
    return used;
  }
  return 0;
}

// The field before the date, as a size: digits, "33.5k", a size glued to the
// group ("staff1234"), or a device's "major, minor" (no size).
bool SizeBefore(const WideFields& f, int i, ShapeMatch& m) {
  std::string_view t = f[i];
  if (AllDigits(t)) {
    m.sizeKnown = ParseCount(t, m.size);
    // "1, 3": a device's numbers.
    if (i > 1 && f[i - 1].size() >= 2 && f[i - 1].back() == ',' && AllDigits(f[i - 1].substr(0, f[i - 1].size() - 1)))
      m.sizeKnown = false;
    return true;
  }
  if (std::size_t comma = t.find(','); comma != std::string_view::npos && comma > 0 &&
                                        AllDigits(t.substr(0, comma)) && AllDigits(t.substr(comma + 1)))
    return true;  // "1,3"
  // A unit: "33.5k", "61.8M", "2G".
  if (t.size() >= 2 && IsDigit(t[0])) {
    static constexpr std::string_view kUnits = "kKmMgGtT";
    std::size_t unit = kUnits.find(t.back());
    std::string_view number = t.substr(0, t.size() - 1);
    std::size_t dot = number.find('.');
    std::string_view whole = number.substr(0, dot);
    std::string_view tenths = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    if (unit != std::string_view::npos && AllDigits(whole) && whole.size() <= 12 &&
        (dot == std::string_view::npos || AllDigits(tenths))) {
      static constexpr uint64_t kScale[] = {1ull << 10, 1ull << 20, 1ull << 30, 1ull << 40};
      uint64_t scale = kScale[unit / 2];
      uint64_t value = static_cast<uint64_t>(Number(whole, 0, whole.size() > 9 ? 9 : whole.size())) * scale;
      if (!tenths.empty() && tenths.size() <= 3) value += static_cast<uint64_t>(tenths[0] - '0') * scale / 10;
      m.size = value;
      m.sizeKnown = m.sizeApproximate = true;
      return true;
    }
  }
  // Glued to the group: letters, then the size's digits.
  std::size_t digits = t.size();
  while (digits > 0 && IsDigit(t[digits - 1])) --digits;
  if (digits > 0 && digits < t.size() && IsLetter(t[digits - 1])) {
    m.sizeKnown = ParseCount(t.substr(digits), m.size);
    return true;
  }
  return false;
}

ShapeMatch WideUnixShape(const char* line, std::size_t length) {
  WideFields f = SplitFieldsOf<16>(line, length);
  if (f.count < 3) return {};
  bool netware = IsNetwareRights(f);
  if (!netware && !IsWideMode(f[0])) return {};
  ShapeMatch m;
  m.type = f[0][0] == '-' && f[0].size() == 11 ? f[0][1] : f[0][0];  // Plan 9 puts the type second
  if (m.type == 'D') m.type = 'd';
  for (int i = netware ? 2 : 1; i < f.count; ++i) {
    EntryTime time;
    int used = DateAt(f, i, time);
    if (used == 0) continue;
    ShapeMatch sized = m;
    if (i < 2 || !SizeBefore(f, i - 1, sized)) continue;
    sized.time = time;
    const int last = i + used - 1;
    // The name is what follows the date's single separator.
    const char* after = line + f.end[last];
    if (*after == '\0' || after[1] == '\0') {
      sized.shape = ListingShape::NoName;
      return sized;
    }
    sized.shape = ListingShape::Unix;
    sized.nameColumn = f.end[last] + 1;
    sized.markerColumn = f.begin[1] - 1;
    sized.markerLength = f.end[i - 1] - f.begin[1] + 2;
    return sized;
  }
  return {};
}

// OS/2: size, attributes ("A", "DIR", none), "04-23-103" (years since
// 1900 in three digits), "10:43", then the name, blanks and all.
ShapeMatch Os2Shape(const char* line, std::size_t length) {
  WideFields f = SplitFieldsOf<16>(line, length);
  if (f.count < 3 || !AllDigits(f[0])) return {};
  int i = 1;
  while (i < f.count && i <= 3 && f[i].size() <= 3 && IsLetter(f[i][0]) && AllLetters(f[i])) ++i;
  if (i + 1 >= f.count) return {};
  NumericDate d;
  if (!SplitNumericDate(f[i], d) || d.parts != 3 || d.month || d.digits[0] > 2 || d.digits[1] > 2 ||
      d.digits[2] < 2 || d.digits[2] > 4)
    return {};
  ShapeMatch m;
  if (!SetDate(m.time, WholeYear(d.value[2], d.digits[2]), d.value[0], d.value[1]) || !TimeOf(f[i + 1], m.time))
    return {};
  m.sizeKnown = ParseCount(f[0], m.size);
  const char* after = line + f.end[i + 1];
  while (kBlankOrTab(*after)) ++after;
  if (*after == '\0') {
    m.shape = ListingShape::NoName;
    return m;
  }
  m.shape = ListingShape::Dos;
  m.nameColumn = static_cast<int>(after - f.line);
  m.markerColumn = f.end[0];
  m.markerLength = f.begin[i] - f.end[0] + 1;
  return m;
}

}  // namespace

bool ParseCount(std::string_view t, uint64_t& value) {
  if (t.empty()) return false;
  uint64_t v = 0;
  for (char c : t) {
    if (!IsDigit(c)) return false;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<uint64_t>(c - '0'), &v))
      return false;
  }
  value = v;
  return true;
}

ShapeMatch FindListingShape(const char* line, std::size_t length) {
  if (line[0] == ' ') {
    const char* p = line;
    while (*p == ' ') ++p;
    if (!IsDigit(*p)) return {};
    ShapeMatch m = Os2Shape(line, length);
    return m;
  }
  bool unix = IsModeField(line, length);
  if (!unix && !IsDigit(line[0])) {
    if (IsTypeCharacter(line[0])) return WideUnixShape(line, length);
    return {};
  }
  Fields f = SplitFieldsOf<8>(line, length);
  if (!unix) {
    ShapeMatch m = DosShape(f);
    return m.shape == ListingShape::None ? Os2Shape(line, length) : m;
  }
  ShapeMatch m = UnixShape(f);
  if (m.shape == ListingShape::None) return WideUnixShape(line, length);
  m.type = line[0];
  return m;
}
