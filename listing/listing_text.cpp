#include "listing/listing_text.h"

#include <cstring>
#include <string_view>

#include "listing/byte_bits.h"

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view kDirMarkers[] = {" DIR ", " dir ", " Dir ", "<DIR>", "<DIRECTORY>", "<dir>"};

}  // namespace

char* LastWord(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  char* after = nullptr;
  if (void* blank = memrchr(text, ' ', n)) {
    after = static_cast<char*>(blank) + 1;
  } else if (void* tab = memrchr(text, '\t', n)) {
    after = static_cast<char*>(tab) + 1;
  } else {
    return text;
  }
  while (IsBlankOrTab(*after)) ++after;
  return after;
}

void EndBeforeWord(char* line, char* word) {
  if (word > line) word[-1] = '\0';
}

char* NextField(char* position) {
  while (*position && !IsBlankOrTab(*position)) ++position;
  while (IsBlankOrTab(*position)) ++position;
  return position;
}

char* RemoveBlanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  while (*text == ' ') ++text;
  char* out = text;
  for (char* in = text; *in; ++in)
    if (*in != ' ') *out++ = *in;
  *out = '\0';
  return text;
}

std::size_t SqueezeInfoSized(char* text, std::size_t length) {
  // The look-ahead is at the unconverted next character, as when each
  // deletion shifts the rest of the text left: a blank before a tab stays.
  std::size_t out = 0;
  for (std::size_t in = 0; in < length; ++in) {
    char c = text[in] == '\t' ? ' ' : text[in];
    if ((c == ' ' && text[in + 1] == ' ') || c == '-' || c == ':') continue;
    text[out++] = c;
  }
  text[out] = '\0';
  return out;
}

char* SqueezeInfo(char* text) {
  SqueezeInfoSized(text, std::strlen(text));
  return text;
}

bool HasDirMarker(const char* text) { return HasDirMarker(text, std::strlen(text)); }

namespace {

// Whether one of the markers begins two characters before column i.
bool MarkerAround(const char* text, std::size_t length, std::size_t i) {
  std::string_view rest(text + i - 2, length - (i - 2));
  for (std::string_view marker : kDirMarkers)
    if (rest.starts_with(marker)) return true;
  return false;
}

// Bit k set where byte k of the word is "I" or "i" (a letter's case is its 0x20 bit).
unsigned LetterIBits(uint64_t w) { return ByteBits(ZeroBytes((w | Repeated(0x20)) ^ Repeated('i'))); }

}  // namespace

bool HasDirMarker(const char* text, std::size_t length) {
  // Every marker has an "I" or "i" as its third character; most texts have
  // none, and eight characters at a time say so.
  if (length < 10) {
    for (std::size_t i = 2; i < length; ++i)
      if ((text[i] == 'I' || text[i] == 'i') && MarkerAround(text, length, i)) return true;
    return false;
  }
  for (std::size_t i = 2; i < length; i += 8) {
    // The last word ends where the text does, its columns before i already seen.
    const std::size_t at = i + 8 <= length ? i : length - 8;
    unsigned bits = LetterIBits(LoadWord(text + at)) & (0xFFu << (i - at));
    for (; bits; bits &= bits - 1)
      if (MarkerAround(text, length, at + static_cast<std::size_t>(std::countr_zero(bits)))) return true;
  }
  return false;
}

bool RemoveTrailingSlash(char* text) {
  size_t n = std::strlen(text);
  if (n == 0 || (text[n - 1] != '/' && text[n - 1] != '\\')) return false;
  text[n - 1] = '\0';
  return true;
}

bool StartsWith(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text)
    if (*text != *prefix) return false;
  return true;
}

char* TextFrom(char* line, std::size_t column) { return line + strnlen(line, column); }

void EndAt(char* line, std::size_t column) {
  if (strnlen(line, column) == column) line[column] = '\0';
}

void EndAtFirstBlank(char* line) {
  if (char* blank = std::strchr(line, ' ')) *blank = '\0';
}

char* RemoveTrailingBlanks(char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  return text;
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

std::size_t RightAligned(uint64_t value, std::size_t width, char* out) {
  char digits[20];
  char* first = digits + sizeof digits;
  while (value >= 100) {
    first -= 2;
    std::memcpy(first, kDigitPairs + value % 100 * 2, 2);
    value /= 100;
  }
  if (value >= 10) {
    first -= 2;
    std::memcpy(first, kDigitPairs + value * 2, 2);
  } else {
    *--first = static_cast<char>('0' + value);
  }
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - first);
  const std::size_t pad = n < width ? width - n : 0;
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, first, n);
  return pad + n;
}

char* PutTwoDigits(char* out, unsigned value) {
  std::memcpy(out, kDigitPairs + value % 100 * 2, 2);
  return out + 2;
}
