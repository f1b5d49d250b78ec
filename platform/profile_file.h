// Windows-style profile (INI) files: section and key names match without
// regard to case, a string read with buffer size n yields at most n-1
// characters, integers are the leading digits as a 16-bit unsigned value, a
// key written with no value is deleted, a section written with no key is
// deleted, and every write reaches the file before the call returns. A file
// the program creates gets mode 0600: it holds passwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

uint16_t GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                              const std::string& path);
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t bufferSize,
                                    const std::string& path);
// key == nullptr deletes the section; value == nullptr deletes the key.
bool WritePrivateProfileString(std::string_view section, const char* key, const char* value,
                               const std::string& path);
// Whether two section names name one section, as a header line is read:
// blanks around them ignored, case ignored.
bool SameSectionName(std::string_view a, std::string_view b);
// Section names in file order, as written in the file.
std::vector<std::string> GetProfileSectionNames(const std::string& path);
// The keys of the (first) section of that name, in file order.
std::vector<std::string> GetProfileKeyNames(std::string_view section, const std::string& path);

}  // namespace platform
