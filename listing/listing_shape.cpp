#include "listing/listing_shape.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// Character classes as tables: this runs on every line of a listing.
struct CharTable {
  bool in[256] = {};
  constexpr explicit CharTable(const char* chars) {
    for (; *chars; ++chars) in[static_cast<unsigned char>(*chars)] = true;
  }
  constexpr bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
constexpr CharTable kFileTypes("-bcdDlnps");
constexpr CharTable kPermissions("rwxsStTlL-");
constexpr CharTable kFieldEnd(" \t");

struct Token {
  const char* text;
  int length;
  bool digits;  // nothing but digits
};

bool CountDigits(const char* text, int length) {
  bool digits = length > 0;
  for (int i = 0; i < length; ++i) digits &= IsDigit(text[i]);
  return digits;
}

bool AllDigits(Token t) { return t.digits; }

// Splits up to `max` fields separated by blanks and tabs, starting at `p`.
int SplitFieldsSlowly(const char* p, Token* fields, int max) {
  int n = 0;
  while (n < max) {
    while (IsBlankOrTab(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !kFieldEnd(*p)) ++p;
    int length = static_cast<int>(p - start);
    fields[n++] = {start, length, CountDigits(start, length)};
  }
  return n;
}

struct ColumnMasks {
  uint64_t separators;  // blank, tab, or past the end
  uint64_t digits;
  uint64_t letterI;  // "I" or "i", which every directory marker holds
};

// Bit i of each mask describes column i of the first 64.
ColumnMasks MaskColumns(const char* line, std::size_t length) {
  alignas(16) char copy[64];
  const char* window = line;
  if (length < 64) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, line, length);
    window = copy;
  }
  ColumnMasks masks{0, 0, 0};
#ifdef __SSE2__
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), zero = _mm_setzero_si128();
  const __m128i digit0 = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
  const __m128i lowerCase = _mm_set1_epi8(0x20), letterI = _mm_set1_epi8('i');
  for (int i = 0; i < 4; ++i) {
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16 * i));
    __m128i sep = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, blank), _mm_cmpeq_epi8(c, tab)), _mm_cmpeq_epi8(c, zero));
    __m128i d = _mm_sub_epi8(c, digit0);
    __m128i dig = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
    __m128i ii = _mm_cmpeq_epi8(_mm_or_si128(c, lowerCase), letterI);
    masks.separators |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(sep))) << (16 * i);
    masks.digits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(dig))) << (16 * i);
    masks.letterI |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(ii))) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    char c = window[i];
    masks.separators |= static_cast<uint64_t>(c == ' ' || c == '\t' || c == '\0') << i;
    masks.digits |= static_cast<uint64_t>(IsDigit(c)) << i;
    masks.letterI |= static_cast<uint64_t>((c | 0x20) == 'i') << i;
  }
#endif
  return masks;
}

// The fields of a line from column 0. Listing lines hold their fields in the
// first 64 columns, where a mask of the separators finds them without a
// branch per character; longer fields take the slow way. `letterI` gets the
// columns of the first 64 that hold an "I" or "i".
int SplitFields(const char* line, std::size_t lineLength, Token* fields, int max, uint64_t& letterI) {
  std::size_t length = lineLength < 64 ? lineLength : 64;
  ColumnMasks masks = MaskColumns(line, length);
  letterI = masks.letterI;
  uint64_t separators = masks.separators;
  uint64_t starts = ~separators & ((separators << 1) | 1);
  uint64_t ends = separators & ~(separators << 1);
  // Starts and ends alternate, each end after its start (column 0 is no
  // separator here); a start without an end is a field that runs past column 63.
  int n = 0;
  for (; starts && n < max; ++n) {
    if (!ends) return SplitFieldsSlowly(line, fields, max);
    int start = __builtin_ctzll(starts);
    int end = __builtin_ctzll(ends);
    starts &= starts - 1;
    ends &= ends - 1;
    uint64_t all = (1ULL << (end - start)) - 1;
    fields[n] = {line + start, end - start, ((masks.digits >> start) & all) == all};
  }
  if (n < max && length == 64) return SplitFieldsSlowly(line, fields, max);
  return n;
}

// The column of the first character after a field, blanks and tabs skipped;
// -1 when nothing follows.
int NameAfter(const char* line, Token field) {
  const char* p = field.text + field.length;
  while (IsBlankOrTab(*p)) ++p;
  return *p ? static_cast<int>(p - line) : -1;
}

constexpr uint32_t MonthKey(const char* m) {
  return (static_cast<uint32_t>(m[0] | 0x20) << 16) | (static_cast<uint32_t>(m[1] | 0x20) << 8) |
         static_cast<uint32_t>(m[2] | 0x20);
}
// The twelve keys fall into distinct slots of 32 under this multiplier, so a
// month name is one multiplication and one comparison.
constexpr uint32_t MonthSlot(uint32_t key) { return (key * 0x50f00u) >> 27; }
struct MonthTable {
  uint32_t slot[32] = {};
  bool distinct = true;
  constexpr MonthTable() {
    for (const char* m : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}) {
      uint32_t key = MonthKey(m);
      if (slot[MonthSlot(key)] != 0) distinct = false;
      slot[MonthSlot(key)] = key;
    }
  }
};
constexpr MonthTable kMonths;
static_assert(kMonths.distinct);

// Jan to Dec in any letter case.
bool IsMonthName(Token t) {
  if (t.length != 3) return false;
  uint32_t key = MonthKey(t.text);
  return kMonths.slot[MonthSlot(key)] == key;
}

bool IsDay(Token t) { return t.length <= 2 && t.digits; }

// "10:30", "9:05" or a year "1994".
bool IsTimeOrYear(Token t) {
  if (t.length == 4 && t.digits) return true;
  int colon = t.length - 3;
  if (colon < 1 || colon > 2 || t.text[colon] != ':') return false;
  return CountDigits(t.text, colon) && CountDigits(t.text + colon + 1, 2);
}

bool IsModeField(const char* line) {
  if (!kFileTypes(line[0])) return false;
  // A zero byte is no permission, so the loop stops at a short line's end.
  for (int i = 1; i < 10; ++i)
    if (!kPermissions(line[i])) return false;
  return true;
}

// The fields from one before `first` to one after `last`; nothing when no
// column there holds the "I" or "i" of a marker.
void MarkerSpan(ShapeMatch& m, const char* line, Token first, Token last, uint64_t letterI) {
  m.markerColumn = static_cast<int>(first.text - line) - 1;
  m.markerLength = static_cast<int>(last.text + last.length - first.text) + 2;
  int end = m.markerColumn + m.markerLength;
  if (end < 64 && (letterI & (((1ULL << m.markerLength) - 1) << m.markerColumn)) == 0) m.markerLength = 0;
}

// f[0] is the mode, then links, owner, [group], size, month, day, time.
ShapeMatch UnixShape(const char* line, const Token* f, int n, uint64_t letterI) {
  if (f[0].length != 10 && !(f[0].length == 11 && (line[10] == '+' || line[10] == '.' || line[10] == '@')))
    return {};
  if (n < 7 || !AllDigits(f[1])) return {};
  for (int month = 4; month <= 5 && month + 2 < n; ++month) {
    if (AllDigits(f[month - 1]) && IsMonthName(f[month]) && IsDay(f[month + 1]) && IsTimeOrYear(f[month + 2])) {
      int c = NameAfter(line, f[month + 2]);
      if (c < 0) return {};
      ShapeMatch m{ListingShape::Unix, c};
      MarkerSpan(m, line, f[2], f[month - 2], letterI);
      return m;
    }
  }
  return {};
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

ShapeMatch DosShape(const char* line, const Token* f, int n, uint64_t letterI) {
  if (n < 3 || !IsDosDate(f[0]) || !IsDosTime(f[1])) return {};
  int size = 2;
  if (IsAmPm(f[2])) ++size;  // "10:30 AM"
  if (size >= n || !IsDosSize(f[size])) return {};
  int c = NameAfter(line, f[size]);
  if (c < 0) return {};
  ShapeMatch m{ListingShape::Dos, c};
  MarkerSpan(m, line, f[size], f[size], letterI);
  return m;
}

}  // namespace

ShapeMatch FindListingShape(const char* line, std::size_t length) {
  bool unix = IsModeField(line);
  if (!unix && !IsDigit(line[0])) return {};
  // Enough fields for either shape and the first field after them.
  Token f[8];
  uint64_t letterI;
  int n = SplitFields(line, length, f, 8, letterI);
  return unix ? UnixShape(line, f, n, letterI) : DosShape(line, f, n, letterI);
}
