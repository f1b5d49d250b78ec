#include "listing/mlsd_line.h"

#include <bit>
#include <cstring>

#include "listing/byte_bits.h"
#include "listing/listing_shape.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Fact names and type values are not case-sensitive (RFC 3659, 7.1).
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameNoCase(text.substr(0, prefix.size()), prefix);
}

// The words a line is made of, compared four bytes at a time. Setting bit 5
// of each byte folds A-Z onto a-z, and only a letter's own two cases fold
// onto a letter, so for words of letters this is the caseless comparison.
uint32_t Word4(const char* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w | 0x20202020u;
}

constexpr uint32_t WordOf(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) |
          static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
          static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
          static_cast<uint32_t>(static_cast<unsigned char>(s[3])) << 24) |
         0x20202020u;
}

enum class Fact : uint8_t { Type, Size, Modify, Perm, Unique, Other };

// The facts kept, told apart by length before the name is compared: a
// listing has five facts a line.
Fact FactOf(const char* name, std::size_t length) {
  if (length == 4) {
    const uint32_t w = Word4(name);
    if (w == WordOf("type")) return Fact::Type;
    if (w == WordOf("size")) return Fact::Size;
    if (w == WordOf("perm")) return Fact::Perm;
    return Fact::Other;
  }
  if (length == 6) {
    // Bytes 0-3 and 2-5 make the whole name.
    const uint32_t head = Word4(name), tail = Word4(name + 2);
    if (head == WordOf("modi") && tail == WordOf("dify")) return Fact::Modify;
    if (head == WordOf("uniq") && tail == WordOf("ique")) return Fact::Unique;
  }
  return Fact::Other;
}

// YYYYMMDDHHMMSS, perhaps with a fraction of a second behind a ".". The
// fact's name stands before it, so its first eight and its last eight
// digits are read as two words.
void ParseModify(std::string_view value, MlsdEntry& e) {
  if (value.size() < 14 || (value.size() > 14 && value[14] != '.')) return;
  uint64_t date, time;  // YYYYMMDD and DDHHMMSS, in pairs of digits
  if (!DigitPairs(LoadWord(value.data()), date) || !DigitPairs(LoadWord(value.data() + 6), time)) return;
  const unsigned month = DigitPair(date, 2), day = DigitPair(date, 3);
  const unsigned hour = DigitPair(time, 1), minute = DigitPair(time, 2), second = DigitPair(time, 3);
  // 60 is a leap second.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return;
  EntryTime& t = e.record.time;
  t.year = static_cast<uint16_t>(DigitPair(date, 0) * 100 + DigitPair(date, 1));
  t.month = static_cast<uint8_t>(month);
  t.day = static_cast<uint8_t>(day);
  t.hour = static_cast<int8_t>(hour);
  t.minute = static_cast<int8_t>(minute);
  t.second = static_cast<int8_t>(second);
  t.utc = true;
}

void ParseType(std::string_view value, MlsdEntry& e) {
  const char* v = value.data();
  if (value.size() == 4) {
    const uint32_t w = Word4(v);
    if (w == WordOf("file")) {
      e.type = MlsdType::File;
      return;
    }
    if (w == WordOf("cdir")) {
      e.type = MlsdType::CurrentDir;
      return;
    }
    if (w == WordOf("pdir")) {
      e.type = MlsdType::ParentDir;
      return;
    }
  } else if (value.size() == 3 && (v[0] | 0x20) == 'd' && (v[1] | 0x20) == 'i' && (v[2] | 0x20) == 'r') {
    e.type = MlsdType::Directory;
    return;
  }
  if (StartsNoCase(value, "OS.unix=slink") || StartsNoCase(value, "OS.unix=symlink")) {
    e.type = MlsdType::Link;
    std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) e.record.linkTarget = value.substr(colon + 1);
  } else {
    e.type = MlsdType::Other;
  }
}

// One fact; false when it makes the line no entry.
bool TakeFact(const char* line, const char* name, std::size_t nameLength, std::string_view value,
              MlsdEntry& entry) {
  switch (FactOf(name, nameLength)) {
    case Fact::Type:
      ParseType(value, entry);
      break;
    case Fact::Size:
      if (!ParseCountIn(line, value, entry.record.size)) return false;
      entry.record.sizeKnown = true;
      break;
    case Fact::Modify:
      ParseModify(value, entry);
      break;
    case Fact::Perm:
      entry.record.perm = value;
      break;
    case Fact::Unique:
      entry.record.unique = value;
      break;
    case Fact::Other:
      break;
  }
  return true;
}

// Every field as a fresh entry has it, one by one: a whole-record copy is
// a block fill that costs more than the line's parse.
void Clear(MlsdEntry& e) {
  e.type = MlsdType::File;
  DirEntry& r = e.record;
  r.kind = EntryKind::File;
  r.sizeKnown = r.sizeApproximate = false;
  r.size = 0;
  r.time.year = 0;
  r.time.month = r.time.day = 0;
  r.time.hour = r.time.minute = r.time.second = -1;
  r.time.utc = false;
  // Each view on its own: a chained assignment reads the first one's fresh
  // stores back whole, which waits for them.
  r.name = {};
  r.linkTarget = {};
  r.unique = {};
  r.perm = {};
}

}  // namespace

bool ParseMlsdLine(std::string_view line, MlsdEntry& entry) {
  Clear(entry);
  const char* p = line.data();
  const std::size_t n = line.size();
  // The facts in one pass over masks of their separators, 32 bytes at a
  // time: a fact ends at ";" and the facts at the first blank. The facts are
  // short, and a search call for each separator cost more than the facts.
  constexpr std::size_t kBlock = 64;
  bool sawFact = false;
  std::size_t at = 0;                       // where the fact being read begins
  std::size_t eq = std::string_view::npos;  // its first "="
  for (std::size_t base = 0; base < n; base += kBlock) {
    // A line's last few bytes are read as the end of its last 32, so that
    // nothing is copied; only a line shorter than that is.
    const char* from = p + base;
    unsigned shift = 0;
    char copy[kBlock];
    if (n - base < kBlock) {
      if (n >= kBlock) {
        shift = static_cast<unsigned>(kBlock - (n - base));
        from = p + n - kBlock;
      } else {
        std::memcpy(copy, p, n);
        std::memset(copy + n, 'x', kBlock - n);
        from = copy;
      }
    }
    const uint64_t equals = (MatchBits16<'='>(from) | uint64_t{MatchBits16<'='>(from + 16)} << 16 |
                             uint64_t{MatchBits16<'='>(from + 32)} << 32 | uint64_t{MatchBits16<'='>(from + 48)} << 48) >>
                            shift;
    uint64_t stops = (MatchBits16<';', ' '>(from) | uint64_t{MatchBits16<';', ' '>(from + 16)} << 16 |
                      uint64_t{MatchBits16<';', ' '>(from + 32)} << 32 | uint64_t{MatchBits16<';', ' '>(from + 48)} << 48) >>
                     shift;
    uint64_t open = ~0ull;  // the columns of this block from the open fact's start on
    for (; stops; stops &= stops - 1) {
      const int bit = std::countr_zero(stops);
      const std::size_t pos = base + static_cast<std::size_t>(bit);
      const uint64_t inFact = equals & open & ((1ull << bit) - 1);
      if (eq == std::string_view::npos && inFact) eq = base + static_cast<std::size_t>(std::countr_zero(inFact));
      const bool blank = p[pos] == ' ';
      // No facts before the blank, or no name after it.
      if (blank && (pos == 0 || pos + 1 >= n)) return false;
      if (pos > at) {
        if (eq == std::string_view::npos || eq == at) return false;
        sawFact = true;
        if (!TakeFact(p, p + at, eq - at, std::string_view(p + eq + 1, pos - eq - 1), entry)) return false;
      }
      if (blank) {
        if (!sawFact) return false;
        entry.record.name = line.substr(pos + 1);
        return true;
      }
      at = pos + 1;
      eq = std::string_view::npos;
      open = (~0ull << bit) << 1;
    }
    const uint64_t rest = equals & open;
    if (eq == std::string_view::npos && rest) eq = base + static_cast<std::size_t>(std::countr_zero(rest));
  }
  return false;  // no blank
}
