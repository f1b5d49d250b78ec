/*
 * Checks whether bytes are UTF-8, and converts bytes of a named character set to UTF-8 through
 * iconv. A decoder keeps one converter open between calls; toUtf8() resets it first, so one text's
 * shift state can't affect the next, and puts a substitute for a byte it cannot convert instead of
 * failing.
 */
#include "platform/charset.h"

#include <iconv.h>

#include <cerrno>

namespace platform {

namespace {

iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more;
    unsigned min;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) {
      more = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its `more` followers must all be there: a three-byte form with two bytes
    // left gives 2 <= 2 and fails before p[2] is read.
    if (end - p <= more) return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      // Each follower adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, which passes the minimum of
      // 0x800.
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

CharsetDecoder::~CharsetDecoder() { close(); }

void CharsetDecoder::close() {
  if (cd_) iconv_close(Handle(cd_));
  cd_ = nullptr;
  charset_.clear();
}

bool CharsetDecoder::open(const std::string& charset) {
  if (cd_ && charset == charset_) return true;
  // The old converter goes first, so a failed open leaves none and toUtf8() then returns its input
  // unchanged.
  close();
  if (charset.empty()) return false;
  iconv_t cd = iconv_open("UTF-8", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  cd_ = cd;
  charset_ = charset;
  return true;
}

std::string CharsetDecoder::toUtf8(std::string_view bytes) {
  if (!cd_) return std::string(bytes);
  iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.reserve(bytes.size() * 2);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    std::size_t r = iconv(Handle(cd_), &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r != static_cast<std::size_t>(-1)) continue;
    // The buffer is full, but iconv has moved `in` past what it converted, so the next round goes
    // on from there.
    if (errno == E2BIG) continue;
    // EILSEQ or a sequence cut at the end: one byte shown as the substitute,
    // and the converter starts again behind it.
    out.append(kSubstituteCharacter);
    ++in;
    --inLeft;
    iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr);
  }
  // A stateful set (ISO-2022) may still owe its return to the initial state.
  char* o = buffer;
  std::size_t oLeft = sizeof buffer;
  iconv(Handle(cd_), nullptr, nullptr, &o, &oLeft);
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  return out;
}

}  // namespace platform
