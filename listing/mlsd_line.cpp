#include "listing/mlsd_line.h"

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

enum class Fact : uint8_t { Type, Size, Modify, Perm, Unique, Other };

// The facts kept, told apart by length and first letter before the whole
// name is compared: a listing has five facts a line.
Fact FactOf(std::string_view name) {
  if (name.size() == 4) {
    switch (Lower(name[0])) {
      case 't':
        return SameNoCase(name, "type") ? Fact::Type : Fact::Other;
      case 's':
        return SameNoCase(name, "size") ? Fact::Size : Fact::Other;
      case 'p':
        return SameNoCase(name, "perm") ? Fact::Perm : Fact::Other;
      default:
        return Fact::Other;
    }
  }
  if (name.size() == 6) {
    if (SameNoCase(name, "modify")) return Fact::Modify;
    if (SameNoCase(name, "unique")) return Fact::Unique;
  }
  return Fact::Other;
}

bool ParseDecimal(std::string_view digits, uint64_t& value) {
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, static_cast<unsigned>(c - '0'), &v))
      return false;
  }
  value = v;
  return true;
}

unsigned Digits(std::string_view t, std::size_t at, std::size_t n) {
  unsigned v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + static_cast<unsigned>(t[i] - '0');
  return v;
}

// YYYYMMDDHHMMSS, perhaps with a fraction of a second behind a ".".
void ParseModify(std::string_view value, MlsdEntry& e) {
  std::string_view whole = value.substr(0, value.find('.'));
  if (whole.size() != 14) return;
  for (char c : whole)
    if (c < '0' || c > '9') return;
  unsigned month = Digits(whole, 4, 2), day = Digits(whole, 6, 2);
  unsigned hour = Digits(whole, 8, 2), minute = Digits(whole, 10, 2), second = Digits(whole, 12, 2);
  // 60 is a leap second.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return;
  e.year = static_cast<uint16_t>(Digits(whole, 0, 4));
  e.month = static_cast<uint8_t>(month);
  e.day = static_cast<uint8_t>(day);
  e.hour = static_cast<uint8_t>(hour);
  e.minute = static_cast<uint8_t>(minute);
  e.second = static_cast<uint8_t>(second);
}

void ParseType(std::string_view value, MlsdEntry& e) {
  e.typeGiven = true;
  if (SameNoCase(value, "file")) {
    e.type = MlsdType::File;
  } else if (SameNoCase(value, "dir")) {
    e.type = MlsdType::Directory;
  } else if (SameNoCase(value, "cdir")) {
    e.type = MlsdType::CurrentDir;
  } else if (SameNoCase(value, "pdir")) {
    e.type = MlsdType::ParentDir;
  } else if (StartsNoCase(value, "OS.unix=slink") || StartsNoCase(value, "OS.unix=symlink")) {
    e.type = MlsdType::Link;
    std::size_t colon = value.find(':');
    if (colon != std::string_view::npos) e.linkTarget = value.substr(colon + 1);
  } else {
    e.type = MlsdType::Other;
  }
}

// One fact; false when it makes the line no entry.
bool TakeFact(std::string_view name, std::string_view value, MlsdEntry& entry) {
  switch (FactOf(name)) {
    case Fact::Type:
      ParseType(value, entry);
      break;
    case Fact::Size:
      if (!ParseDecimal(value, entry.size)) return false;
      entry.sizeKnown = true;
      break;
    case Fact::Modify:
      ParseModify(value, entry);
      break;
    case Fact::Perm:
      entry.perm = value;
      break;
    case Fact::Unique:
      entry.unique = value;
      break;
    case Fact::Other:
      break;
  }
  return true;
}

}  // namespace

// Every field as a fresh entry has it, one by one: a whole-record copy is
// a block fill that costs more than the line's parse.
void Clear(MlsdEntry& e) {
  e.type = MlsdType::File;
  e.typeGiven = e.sizeKnown = false;
  e.size = 0;
  e.year = 0;
  e.month = e.day = e.hour = e.minute = e.second = 0;
  e.perm = e.unique = e.linkTarget = e.name = {};
}

bool ParseMlsdLine(std::string_view line, MlsdEntry& entry) {
  Clear(entry);
  std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos || blank == 0 || blank + 1 >= line.size()) return false;
  std::string_view facts = line.substr(0, blank);
  bool sawFact = false;
  while (!facts.empty()) {
    std::size_t end = facts.find(';');
    std::string_view fact = facts.substr(0, end);
    facts = end == std::string_view::npos ? std::string_view() : facts.substr(end + 1);
    if (fact.empty()) continue;
    std::size_t eq = fact.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    sawFact = true;
    if (!TakeFact(fact.substr(0, eq), fact.substr(eq + 1), entry)) return false;
  }
  if (!sawFact) return false;
  entry.name = line.substr(blank + 1);
  return true;
}
