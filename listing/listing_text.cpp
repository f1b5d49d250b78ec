#include "listing/listing_text.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

#ifdef __SSE2__
// Squeezes the 16 characters at `in`, whose next character is readable too,
// into `out`, keeping only the first `count`; returns how many were written.
// The look-ahead is at the unconverted next character, as when each deletion
// shifts the rest of the text left: a blank before a tab stays.
std::size_t SqueezeBlock(const char* in, char* out, unsigned count) {
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i dash = _mm_set1_epi8('-'), colon = _mm_set1_epi8(':');
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1));
  __m128i isBlank = _mm_or_si128(_mm_cmpeq_epi8(c, blank), _mm_cmpeq_epi8(c, tab));
  __m128i drop = _mm_or_si128(_mm_and_si128(isBlank, _mm_cmpeq_epi8(next, blank)),
                              _mm_or_si128(_mm_cmpeq_epi8(c, dash), _mm_cmpeq_epi8(c, colon)));
  alignas(16) char converted[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(converted),
                  _mm_or_si128(_mm_andnot_si128(isBlank, c), _mm_and_si128(isBlank, blank)));
  // One step per kept character, and no branch that depends on what it is.
  unsigned keep = ~static_cast<unsigned>(_mm_movemask_epi8(drop)) & ((1u << count) - 1);
  std::size_t n = 0;
  for (; keep; keep &= keep - 1) out[n++] = converted[__builtin_ctz(keep)];
  return n;
}
#endif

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
#ifdef __SSE2__
  // In place: a block is read whole before its characters are written, and
  // they go no further right than where they were.
  std::size_t in = 0, out = 0;
  for (; in + 16 <= length; in += 16) out += SqueezeBlock(text + in, text + out, 16);
  if (in < length) {
    alignas(16) char tail[32] = {};
    std::memcpy(tail, text + in, length - in);
    out += SqueezeBlock(tail, text + out, static_cast<unsigned>(length - in));
  }
  text[out] = '\0';
  return out;
#else
  // The look-ahead is at the unconverted next character, as when each
  // deletion shifts the rest of the text left: a blank before a tab stays.
  char* out = text;
  for (char* in = text; *in; ++in) {
    char c = *in == '\t' ? ' ' : *in;
    if ((c == ' ' && in[1] == ' ') || c == '-' || c == ':') continue;
    *out++ = c;
  }
  *out = '\0';
  return static_cast<std::size_t>(out - text);
#endif
}

char* SqueezeInfo(char* text) {
  SqueezeInfoSized(text, std::strlen(text));
  return text;
}

bool HasDirMarker(const char* text) { return HasDirMarker(text, std::strlen(text)); }

bool HasDirMarker(const char* text, std::size_t length) {
  // Every marker holds "IR" or "ir" with a character before it. A long text
  // is searched for the "I" and "i" with memchr; a short one, the few
  // columns a listing shape leaves, costs less in one plain pass.
  const char* end = text + length;
  auto at = [end](const char* p, char c) { return p < end && *p == c; };
  auto upper = [&](const char* p) {
    return at(p + 1, 'R') && p[-1] == 'D' &&
           ((p[-2] == ' ' && at(p + 2, ' ')) ||
            (p[-2] == '<' && (at(p + 2, '>') || (end - (p + 2) >= 7 && std::memcmp(p + 2, "ECTORY>", 7) == 0))));
  };
  auto lower = [&](const char* p) {
    return at(p + 1, 'r') && ((p[-2] == ' ' && (p[-1] == 'd' || p[-1] == 'D') && at(p + 2, ' ')) ||
                              (p[-2] == '<' && p[-1] == 'd' && at(p + 2, '>')));
  };
  if (length < 3) return false;
  if (length <= 32) {
    for (const char* p = text + 2; p < end; ++p)
      if ((*p == 'I' && upper(p)) || (*p == 'i' && lower(p))) return true;
    return false;
  }
  for (const char* p = text + 2; (p = static_cast<const char*>(std::memchr(p, 'I', end - p))); ++p)
    if (upper(p)) return true;
  for (const char* p = text + 2; (p = static_cast<const char*>(std::memchr(p, 'i', end - p))); ++p)
    if (lower(p)) return true;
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
