#include "listing/listing_shape.h"

#include <string_view>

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
// What ends a field: a blank, a tab, or the line's terminating zero.
constexpr CharTable kFieldEnd = [] {
  CharTable t(" \t");
  t.in[0] = true;
  return t;
}();

bool AllDigits(std::string_view t) {
  for (char c : t)
    if (!IsDigit(c)) return false;
  return !t.empty();
}

// Enough fields for either shape.
constexpr int kMaxFields = 8;

// The first fields of a line, separated by blanks and tabs, as columns.
struct Fields {
  const char* line;
  int count = 0;
  int begin[kMaxFields];
  int end[kMaxFields];

  std::string_view operator[](int i) const {
    return {line + begin[i], static_cast<std::size_t>(end[i] - begin[i])};
  }
};

// The line ends with a zero at `length`, which stops both scans.
Fields SplitFields(const char* line) {
  Fields f;
  f.line = line;
  const char* p = line;
  while (f.count < kMaxFields) {
    while (kBlankOrTab(*p)) ++p;
    if (*p == '\0') break;
    f.begin[f.count] = static_cast<int>(p - line);
    while (!kFieldEnd(*p)) ++p;
    f.end[f.count++] = static_cast<int>(p - line);
  }
  return f;
}

// The column of the first character after field i, blanks and tabs skipped;
// -1 when nothing follows.
int NameAfter(const Fields& f, int i) {
  const char* p = f.line + f.end[i];
  while (kBlankOrTab(*p)) ++p;
  return *p ? static_cast<int>(p - f.line) : -1;
}

// A run of digits as a number; false when it has no digit, something else,
// or more than 64 bits hold.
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

// A field of digits only, and its value when 64 bits hold it.
bool SizeField(std::string_view t, ShapeMatch& m) {
  if (t.empty()) return false;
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

// Jan to Dec in any letter case: 1 to 12, or 0.
int MonthNumber(std::string_view t) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  if (t.size() != 3) return 0;
  char a = LowerCase(t[0]), b = LowerCase(t[1]), c = LowerCase(t[2]);
  for (int i = 0; i < 12; ++i)
    if (c == kMonths[i][2] && b == kMonths[i][1] && a == kMonths[i][0]) return i + 1;
  return 0;
}

// "Dec 24 10:30" or "Dec 24 1994", already matched.
EntryTime UnixTime(int month, std::string_view day, std::string_view timeOrYear) {
  EntryTime t;
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(SmallNumber(day));
  std::size_t colon = timeOrYear.find(':');
  if (colon == std::string_view::npos) {
    t.year = static_cast<uint16_t>(SmallNumber(timeOrYear));
  } else {
    t.hour = static_cast<int8_t>(SmallNumber(timeOrYear.substr(0, colon)));
    t.minute = static_cast<int8_t>(SmallNumber(timeOrYear.substr(colon + 1)));
  }
  return t;
}

bool IsDay(std::string_view t) { return t.size() <= 2 && AllDigits(t); }

// "10:30", "9:05" or a year "1994".
bool IsTimeOrYear(std::string_view t) {
  if (t.size() == 4 && AllDigits(t)) return true;
  std::size_t colon = t.find(':');
  return (t.size() == 4 || t.size() == 5) && colon == t.size() - 3 && AllDigits(t.substr(0, colon)) &&
         AllDigits(t.substr(colon + 1));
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
    int monthNumber = MonthNumber(f[month]);
    if (!monthNumber || !IsDay(f[month + 1]) || !IsTimeOrYear(f[month + 2])) continue;
    ShapeMatch m;
    if (!SizeField(f[month - 1], m)) continue;
    int c = NameAfter(f, month + 2);
    if (c < 0) return {};
    m.shape = ListingShape::Unix;
    m.nameColumn = c;
    MarkerSpan(m, f, 2, month - 2);
    m.time = UnixTime(monthNumber, f[month + 1], f[month + 2]);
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
  if (c < 0) return {};
  ShapeMatch m;
  m.shape = ListingShape::Dos;
  m.nameColumn = c;
  MarkerSpan(m, f, size, size);
  if (f[size] != "<DIR>") m.sizeKnown = DosSizeValue(f[size], m.size);
  m.time = DosTime(f[0], f[1], size == 3 ? f[2] : std::string_view());
  return m;
}

}  // namespace

ShapeMatch FindListingShape(const char* line, std::size_t length) {
  bool unix = IsModeField(line, length);
  if (!unix && !IsDigit(line[0])) return {};
  Fields f = SplitFields(line);
  return unix ? UnixShape(f) : DosShape(f);
}
