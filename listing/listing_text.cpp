#include "listing/listing_text.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

#ifdef __SSE2__
// SqueezeVector of the 16 characters at `in`, whose next character is readable too.
std::size_t SqueezeBlock(const char* in, char* out, unsigned count) {
  return SqueezeVector(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 1)), count, out);
}
#endif

}  // namespace

#ifdef __SSE2__
namespace {

// Moves each byte of `text` whose shift (in `shift`) has bit B set B places
// towards the start, and the shifts with them.
template <int B>
void ShiftStage(__m128i& text, __m128i& shift) {
  const __m128i bit = _mm_set1_epi8(B);
  __m128i moving = _mm_cmpeq_epi8(_mm_and_si128(shift, bit), bit);
  text = _mm_or_si128(_mm_andnot_si128(moving, text), _mm_srli_si128(_mm_and_si128(moving, text), B));
  shift = _mm_or_si128(_mm_andnot_si128(moving, shift), _mm_srli_si128(_mm_and_si128(moving, shift), B));
}

}  // namespace

std::size_t SqueezeVector(__m128i c, __m128i next, unsigned count, char* out) {
  // The look-ahead is at the unconverted next character, as when each
  // deletion shifts the rest of the text left: a blank before a tab stays.
  const __m128i blank = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i dash = _mm_set1_epi8('-'), colon = _mm_set1_epi8(':');
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m128i isBlank = _mm_or_si128(_mm_cmpeq_epi8(c, blank), _mm_cmpeq_epi8(c, tab));
  __m128i drop = _mm_or_si128(_mm_and_si128(isBlank, _mm_cmpeq_epi8(next, blank)),
                              _mm_or_si128(_mm_cmpeq_epi8(c, dash), _mm_cmpeq_epi8(c, colon)));
  // Columns from `count` on are no part of the text.
  drop = _mm_or_si128(drop, _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(count - 1))));
  __m128i text = _mm_andnot_si128(drop, _mm_or_si128(_mm_andnot_si128(isBlank, c), _mm_and_si128(isBlank, blank)));
  // Each kept character moves towards the start by the number of dropped ones
  // before it, in four stages of 1, 2, 4 and 8 places: no loop and no branch.
  // Dropped ones are zero and stay put, so nothing kept is overwritten.
  __m128i dropped = _mm_and_si128(drop, _mm_set1_epi8(1));
  __m128i shift = _mm_slli_si128(dropped, 1);
  shift = _mm_add_epi8(shift, _mm_slli_si128(shift, 1));
  shift = _mm_add_epi8(shift, _mm_slli_si128(shift, 2));
  shift = _mm_add_epi8(shift, _mm_slli_si128(shift, 4));
  shift = _mm_add_epi8(shift, _mm_slli_si128(shift, 8));
  unsigned total = (static_cast<unsigned>(_mm_extract_epi16(shift, 7)) >> 8) +
                   (static_cast<unsigned>(_mm_movemask_epi8(drop)) >> 15);
  shift = _mm_andnot_si128(drop, shift);
  ShiftStage<1>(text, shift);
  ShiftStage<2>(text, shift);
  ShiftStage<4>(text, shift);
  ShiftStage<8>(text, shift);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
  return 16 - total;
}
#endif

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
  // each block's 16 bytes are stored where its kept characters go, which
  // ends no further right than the block itself.
  std::size_t in = 0, out = 0;
  for (; in + 16 <= length; in += 16) out += SqueezeBlock(text + in, text + out, 16);
  if (in < length) {
    alignas(16) char tail[32] = {};
    char squeezed[16];
    std::memcpy(tail, text + in, length - in);
    std::size_t n = SqueezeBlock(tail, squeezed, static_cast<unsigned>(length - in));
    std::memcpy(text + out, squeezed, n);
    out += n;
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
