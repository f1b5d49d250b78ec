#include "listing/listing_shape.h"

#include <cstring>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

struct Token {
  const char* text;
  int length;
};

bool AllDigits(Token t) {
  if (t.length == 0) return false;
  for (int i = 0; i < t.length; ++i)
    if (!IsDigit(t.text[i])) return false;
  return true;
}

// Splits up to `max` fields separated by blanks and tabs, starting at `p`.
int SplitFields(const char* p, Token* fields, int max) {
  int n = 0;
  while (n < max) {
    while (IsBlankOrTab(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !IsBlankOrTab(*p)) ++p;
    fields[n++] = {start, static_cast<int>(p - start)};
  }
  return n;
}

// The column of the first character after a field, blanks and tabs skipped;
// -1 when nothing follows.
int NameAfter(const char* line, Token field) {
  const char* p = field.text + field.length;
  while (IsBlankOrTab(*p)) ++p;
  return *p ? static_cast<int>(p - line) : -1;
}

bool IsMonthName(Token t) {
  static constexpr const char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
  if (t.length != 3) return false;
  char m[3];
  for (int i = 0; i < 3; ++i) m[i] = static_cast<char>(t.text[i] | 0x20);
  for (int i = 0; i < 36; i += 3)
    if (std::memcmp(m, kMonths + i, 3) == 0) return true;
  return false;
}

bool IsDay(Token t) { return t.length <= 2 && AllDigits(t); }

// "10:30", "9:05" or a year "1994".
bool IsTimeOrYear(Token t) {
  if (t.length == 4 && AllDigits(t)) return true;
  int colon = t.length - 3;
  if (colon < 1 || colon > 2 || t.text[colon] != ':') return false;
  return AllDigits({t.text, colon}) && AllDigits({t.text + colon + 1, 2});
}

bool IsModeField(const char* line) {
  if (!std::strchr("-bcdDlnps", line[0]) || line[0] == '\0') return false;
  for (int i = 1; i < 10; ++i)
    if (line[i] == '\0' || !std::strchr("rwxsStTlL-", line[i])) return false;
  return true;
}

int UnixNameColumn(const char* line) {
  if (!IsModeField(line)) return -1;
  const char* p = line + 10;
  if (*p == '+' || *p == '.' || *p == '@') ++p;
  if (!IsBlankOrTab(*p)) return -1;
  // links, owner, [group], size, month, day, time: the month is field 3 or 4.
  Token f[7];
  int n = SplitFields(p, f, 7);
  if (n < 6 || !AllDigits(f[0])) return -1;
  for (int month = 3; month <= 4 && month + 2 < n; ++month) {
    if (AllDigits(f[month - 1]) && IsMonthName(f[month]) && IsDay(f[month + 1]) &&
        IsTimeOrYear(f[month + 2]))
      return NameAfter(line, f[month + 2]);
  }
  return -1;
}

// 12-24-94, 12/24/1994, 2024-12-24.
bool IsDosDate(Token t) {
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (int i = 0; i < t.length; ++i) {
    char c = t.text[i];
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

// 10:30, 10:30AM, 22:30:15.
bool IsDosTime(Token t) {
  int len = t.length;
  if (len >= 2) {
    char a = static_cast<char>(t.text[len - 2] | 0x20), m = static_cast<char>(t.text[len - 1] | 0x20);
    if ((a == 'a' || a == 'p') && m == 'm') len -= 2;
  }
  int i = 0, digits = 0;
  while (i < len && IsDigit(t.text[i])) ++i, ++digits;
  if (digits < 1 || digits > 2) return false;
  for (int group = 0; group < 2 && i < len; ++group) {
    if (t.text[i] != ':' || i + 3 > len || !IsDigit(t.text[i + 1]) || !IsDigit(t.text[i + 2])) return false;
    i += 3;
  }
  return i == len && len > digits;
}

bool IsAmPm(Token t) {
  return t.length == 2 && ((t.text[0] | 0x20) == 'a' || (t.text[0] | 0x20) == 'p') && (t.text[1] | 0x20) == 'm';
}

bool IsDosSize(Token t) {
  if (t.length == 5 && std::memcmp(t.text, "<DIR>", 5) == 0) return true;
  if (t.length == 0 || !IsDigit(t.text[0])) return false;
  for (int i = 0; i < t.length; ++i)
    if (!IsDigit(t.text[i]) && t.text[i] != ',') return false;
  return true;
}

int DosNameColumn(const char* line) {
  if (!IsDigit(line[0])) return -1;
  Token f[4];
  int n = SplitFields(line, f, 4);
  if (n < 3 || !IsDosDate(f[0]) || !IsDosTime(f[1])) return -1;
  int size = 2;
  if (IsAmPm(f[2])) ++size;  // "10:30 AM"
  if (size >= n || !IsDosSize(f[size])) return -1;
  return NameAfter(line, f[size]);
}

}  // namespace

ShapeMatch FindListingShape(const char* line) {
  if (int c = UnixNameColumn(line); c >= 0) return {ListingShape::Unix, c};
  if (int c = DosNameColumn(line); c >= 0) return {ListingShape::Dos, c};
  return {};
}
