// Names on the wire are bytes. Shown, they are UTF-8: as they come when they
// are valid UTF-8, else converted from a character set the profile names.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// U+FFFD, shown for bytes that no character set can show.
constexpr std::string_view kSubstituteCharacter = "\xEF\xBF\xBD";

bool IsValidUtf8(std::string_view bytes);

// Converts from one character set (a name iconv knows: windows-1251,
// ISO-8859-5, Shift_JIS ...) to UTF-8, keeping the converter between calls
// so that a listing of many names opens it once.
class CharsetDecoder {
 public:
  CharsetDecoder() = default;
  ~CharsetDecoder();
  CharsetDecoder(const CharsetDecoder&) = delete;
  CharsetDecoder& operator=(const CharsetDecoder&) = delete;

  // false when the set is unknown (the decoder then leaves bytes as they are).
  bool open(const std::string& charset);
  bool isOpen() const { return cd_ != nullptr; }
  const std::string& charset() const { return charset_; }
  // Each byte that does not convert becomes the substitute character.
  std::string toUtf8(std::string_view bytes);

 private:
  void close();
  void* cd_ = nullptr;
  std::string charset_;
};

}  // namespace platform
