#include "listing/listing_shape.h"

#include <bit>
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
};

bool CountDigits(const char* text, int length) {
  bool digits = length > 0;
  for (int i = 0; i < length; ++i) digits &= IsDigit(text[i]);
  return digits;
}

// Enough fields for either shape and the first field after them.
constexpr int kMaxFields = 8;

// The first fields of a line, separated by blanks and tabs, as columns; a
// field's other properties are only worked out for the few that are asked.
struct Fields {
  const char* line;
  int count = 0;
  int begin[kMaxFields];
  int end[kMaxFields];
  uint64_t separators = 0;  // which of the first 64 columns are blanks, tabs or past the end
  uint64_t digits = 0;      // which hold a digit
  uint64_t letterI = 0;     // and which an "I" or "i", which every directory marker holds
  // The column after each run of digits that begins a field: a field is all
  // digits when its end is one of them.
  uint64_t digitRunEnds = 0;

  Token operator[](int i) const { return {line + begin[i], end[i] - begin[i]}; }
  // Whether field i is nothing but digits.
  bool allDigits(int i) const {
    int e = end[i];
    if (e >= 64) return CountDigits(line + begin[i], e - begin[i]);
    return digitRunEnds >> e & 1;
  }
  // Whether the characters of field i are digits where `pattern` (bit k for
  // the field's character k) has a bit.
  bool digitsAt(int i, uint64_t pattern) const {
    int b = begin[i], e = end[i];
    if (e >= 64) {
      for (int k = 0; k < e - b; ++k)
        if ((pattern >> k & 1) && !IsDigit(line[b + k])) return false;
      return true;
    }
    return ((digits >> b) & pattern) == pattern;
  }
};

// The fields from column 0 found one character at a time.
void SplitFieldsSlowly(Fields& f) {
  const char* p = f.line;
  f.count = 0;
  while (f.count < kMaxFields) {
    while (IsBlankOrTab(*p)) ++p;
    if (!*p) break;
    f.begin[f.count] = static_cast<int>(p - f.line);
    while (*p && !kFieldEnd(*p)) ++p;
    f.end[f.count++] = static_cast<int>(p - f.line);
  }
}

struct ColumnMasks {
  uint64_t separators;  // blank, tab, or past the end
  uint64_t digits;
  uint64_t letterI;  // "I" or "i"
};

#ifdef __SSE2__
// Adds the 16 columns from `column` on, read at `text`.
void MaskChunk(ColumnMasks& masks, const char* text, int column) {
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i digit0 = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9);
  const __m128i lowerCase = _mm_set1_epi8(0x20), letterI = _mm_set1_epi8('i');
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  __m128i sep = _mm_or_si128(_mm_cmpeq_epi8(c, blank), _mm_cmpeq_epi8(c, tab));
  __m128i d = _mm_sub_epi8(c, digit0);
  __m128i dig = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
  __m128i ii = _mm_cmpeq_epi8(_mm_or_si128(c, lowerCase), letterI);
  masks.separators |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(sep))) << column;
  masks.digits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(dig))) << column;
  masks.letterI |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(ii))) << column;
}
#endif

// Bit i of each mask describes column i of the first 64; `length` is at most
// 64 and the line holds no zero byte before it.
ColumnMasks MaskColumns(const char* line, std::size_t length) {
  ColumnMasks masks{0, 0, 0};
#ifdef __SSE2__
  if (length < 16) {
    alignas(16) char copy[16] = {};
    std::memcpy(copy, line, length);
    MaskChunk(masks, copy, 0);
  } else {
    // Whole chunks where they fit, then the last 16 characters: nothing is
    // read past the line's end, and a column read twice gives the same bits.
    int whole = static_cast<int>(length / 16);
    for (int i = 0; i < whole; ++i) MaskChunk(masks, line + 16 * i, 16 * i);
    if (length % 16) MaskChunk(masks, line + length - 16, static_cast<int>(length) - 16);
  }
#else
  for (std::size_t i = 0; i < length; ++i) {
    char c = line[i];
    masks.separators |= static_cast<uint64_t>(c == ' ' || c == '\t') << i;
    masks.digits |= static_cast<uint64_t>(IsDigit(c)) << i;
    masks.letterI |= static_cast<uint64_t>((c | 0x20) == 'i') << i;
  }
#endif
  // Past the end counts as a separator.
  if (length < 64) masks.separators |= ~0ULL << length;
  return masks;
}

// The fields of a line from column 0. Listing lines hold their fields in the
// first 64 columns, where a mask of the separators finds them without a
// branch per character; longer fields take the slow way.
Fields SplitFields(const char* line, std::size_t lineLength) {
  Fields f;
  f.line = line;
  std::size_t length = lineLength < 64 ? lineLength : 64;
  ColumnMasks masks = MaskColumns(line, length);
  f.separators = masks.separators;
  f.digits = masks.digits;
  f.letterI = masks.letterI;
  uint64_t separators = masks.separators;
  uint64_t starts = ~separators & ((separators << 1) | 1);
  uint64_t ends = separators & ~(separators << 1);
  // Adding a run's lowest bit carries through the run to the column after it.
  f.digitRunEnds = (f.digits + (starts & f.digits)) & ~f.digits;
  // Starts and ends alternate, each end after its start (column 0 is no
  // separator here); a start without an end is a field that runs past column 63.
  int n = 0;
  for (; starts && n < kMaxFields; ++n) {
    if (!ends) {
      SplitFieldsSlowly(f);
      return f;
    }
    f.begin[n] = __builtin_ctzll(starts);
    f.end[n] = __builtin_ctzll(ends);
    starts &= starts - 1;
    ends &= ends - 1;
  }
  f.count = n;
  if (n < kMaxFields && length == 64) SplitFieldsSlowly(f);
  return f;
}

// The column of the first character after field i, blanks and tabs skipped;
// -1 when nothing follows.
int NameAfter(const Fields& f, int i) {
  int e = f.end[i];
  // Past the end counts as a separator, so a character found is one of the line's.
  if (e < 64)
    if (uint64_t after = ~f.separators & (~0ULL << e)) return __builtin_ctzll(after);
  const char* p = f.line + e;
  while (IsBlankOrTab(*p)) ++p;
  return *p ? static_cast<int>(p - f.line) : -1;
}

constexpr uint32_t MonthKey(uint32_t first, uint32_t second, uint32_t third) {
  return (first | 0x20) | (second | 0x20) << 8 | (third | 0x20) << 16;
}
constexpr uint32_t MonthKey(const char* m) {
  return MonthKey(static_cast<unsigned char>(m[0]), static_cast<unsigned char>(m[1]), static_cast<unsigned char>(m[2]));
}
// The twelve keys fall into distinct slots of 32 under this multiplier, so a
// month name is one multiplication and one comparison.
constexpr uint32_t MonthSlot(uint32_t key) { return (key * 0x80bu) >> 27; }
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
  // The three letters in one load: a separator or the line's end follows them.
  uint32_t word;
  std::memcpy(&word, t.text, sizeof word);
  uint32_t key = (word | 0x202020u) & 0xffffffu;
  if constexpr (std::endian::native != std::endian::little) key = MonthKey(t.text);
  return kMonths.slot[MonthSlot(key)] == key;
}

bool IsDay(const Fields& f, int i) { return f[i].length <= 2 && f.allDigits(i); }

// "10:30", "9:05" or a year "1994".
bool IsTimeOrYear(const Fields& f, int i) {
  Token t = f[i];
  if (t.length == 4 && f.allDigits(i)) return true;
  int colon = t.length - 3;
  if (colon < 1 || colon > 2 || t.text[colon] != ':') return false;
  return f.digitsAt(i, ((1u << t.length) - 1) & ~(1u << colon));
}

bool IsModeField(const char* line, std::size_t length) {
  if (length < 10) return false;
  bool mode = kFileTypes(line[0]);
  for (int i = 1; i < 10; ++i) mode &= kPermissions(line[i]);
  return mode;
}

// Fields `first` to `last`, with the column before and the one after; nothing
// when no column there holds the "I" or "i" of a marker.
void MarkerSpan(ShapeMatch& m, const Fields& f, int first, int last) {
  m.markerColumn = f.begin[first] - 1;
  m.markerLength = f.end[last] - f.begin[first] + 2;
  int end = m.markerColumn + m.markerLength;
  if (end < 64 && (f.letterI & (((1ULL << m.markerLength) - 1) << m.markerColumn)) == 0) m.markerLength = 0;
}

// f[0] is the mode, then links, owner, [group], size, month, day, time.
ShapeMatch UnixShape(const Fields& f) {
  const char* line = f.line;
  int n = f.count;
  if (f[0].length != 10 && !(f[0].length == 11 && (line[10] == '+' || line[10] == '.' || line[10] == '@')))
    return {};
  if (n < 7 || !f.allDigits(1)) return {};
  for (int month = 4; month <= 5 && month + 2 < n; ++month) {
    if (f.allDigits(month - 1) && IsMonthName(f[month]) && IsDay(f, month + 1) && IsTimeOrYear(f, month + 2)) {
      int c = NameAfter(f, month + 2);
      if (c < 0) return {};
      ShapeMatch m{ListingShape::Unix, c};
      MarkerSpan(m, f, 2, month - 2);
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

ShapeMatch DosShape(const Fields& f) {
  int n = f.count;
  if (n < 3 || !IsDosDate(f[0]) || !IsDosTime(f[1])) return {};
  int size = 2;
  if (IsAmPm(f[2])) ++size;  // "10:30 AM"
  if (size >= n || !IsDosSize(f[size])) return {};
  int c = NameAfter(f, size);
  if (c < 0) return {};
  ShapeMatch m{ListingShape::Dos, c};
  MarkerSpan(m, f, size, size);
  return m;
}

}  // namespace

ShapeMatch FindListingShape(const char* line, std::size_t length) {
  bool unix = IsModeField(line, length);
  if (!unix && !IsDigit(line[0])) return {};
  Fields f = SplitFields(line, length);
  return unix ? UnixShape(f) : DosShape(f);
}
