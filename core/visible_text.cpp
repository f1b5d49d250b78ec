/*
 * Decodes UTF-8 one character at a time and rebuilds text from the result for display or for a
 * local name. The display forms share one appender, which copies valid characters, spells out
 * control and bidirectional codes, and puts U+FFFD for each undecodable byte. The entry and line
 * variants first split off the separators that must survive and pass only the pieces between them
 * through it.
 */
#include "core/visible_text.h"

#include <cstdio>

namespace {

constexpr std::string_view kEntryColumns = "\t| ";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsBidiControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void AppendVisible(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = NextUtf8(text, at);
    // The decoder moves past a single byte on failure, so a broken sequence of three bytes can
    // yield three replacement characters.
    if (c == kInvalidUtf8) {
      out += kReplacement;
    } else if (IsControlOrBidi(c)) {
      // Written out in plain ASCII: a control picture (U+241B) is a blank
      // box in many list fonts.
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      out.append(text.substr(from, at - from));
    }
  }
}

}  // namespace

char32_t NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length;
  char32_t c;
  char32_t least;
  // C0 and C1 could only start overlong forms and F5 upward only values past U+10FFFF, so neither
  // counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    ++at;
    return kInvalidUtf8;
  }
  // The caller guarantees at < text.size(), so the subtraction cannot wrap, and the loop below
  // never reads past the end.
  if (text.size() - at < length) {
    ++at;
    return kInvalidUtf8;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kInvalidUtf8;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // The bytes E0 80 AF decode to 0x2F, below the 0x800 a three-byte form must reach, so this
  // overlong slash is refused.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kInvalidUtf8;
  }
  at += length;
  return c;
}

bool IsControlOrBidi(char32_t c) { return c < 0x20 || c == 0x7F || IsBidiControl(c); }

std::string ReplaceControlsAndBidi(std::string_view text, char substitute) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = NextUtf8(text, at);
    if (c != kInvalidUtf8 && IsControlOrBidi(c))
      out += substitute;
    else
      out.append(text.substr(from, at - from));
  }
  return out;
}

std::string VisibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendVisible(out, text);
  return out;
}

std::string VisibleEntryText(std::string_view entry) {
  const std::size_t columns = entry.find(kEntryColumns);
  if (columns == std::string_view::npos) return VisibleText(entry);
  std::string out;
  out.reserve(entry.size());
  AppendVisible(out, entry.substr(0, columns));
  out += kEntryColumns;
  AppendVisible(out, entry.substr(columns + kEntryColumns.size()));
  return out;
}

std::string VisibleLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  // The separators are ASCII and never occur inside a multi-byte sequence, so cutting here splits
  // no valid character.
  for (std::size_t at = text.find_first_of("\r\n\t"); at != std::string_view::npos;
       from = at + 1, at = text.find_first_of("\r\n\t", from)) {
    AppendVisible(out, text.substr(from, at - from));
    out += text[at];
  }
  AppendVisible(out, text.substr(from));
  return out;
}

std::size_t Utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[n] is the first byte left out; while it is a continuation byte the cut lies inside a
  // character. For 61 C3 A9 and limit 2, text[2] is A9, so n drops to 1 and only 61 is kept.
  std::size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}
