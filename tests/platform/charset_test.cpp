// Names shown from the bytes a server sends: UTF-8 checked, other sets converted.
#include <gtest/gtest.h>

#include <string>

#include "platform/charset.h"

namespace {

using platform::CharsetDecoder;
using platform::IsValidUtf8;

TEST(Charset, Utf8Validity) {
  struct Row {
    std::string bytes;
    bool valid;
  } rows[] = {
      {"plain", true},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", true},  // Привет
      {"\xE6\x97\xA5\xE6\x9C\xAC", true},                          // 日本
      {"\xF0\x9F\x98\x80", true},                                  // U+1F600
      {"\xCF\xF0\xE8\xE2\xE5\xF2", false},                         // Привет in windows-1251
      {"\xC0\xAF", false},                                         // overlong "/"
      {"\xED\xA0\x80", false},                                     // a surrogate
      {"\xF4\x90\x80\x80", false},                                 // past U+10FFFF
      {"\xE6\x97", false},                                         // cut at the end
      {"\x80", false},
  };
  for (const Row& r : rows) EXPECT_EQ(IsValidUtf8(r.bytes), r.valid) << r.bytes;
}

TEST(Charset, ConvertsFromTheNamedSet) {
  struct Row {
    const char* charset;
    std::string bytes;
    std::string utf8;
  } rows[] = {
      {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2.txt", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt"},
      {"ISO-8859-7", "\xE1\xE2\xE3", "\xCE\xB1\xCE\xB2\xCE\xB3"},  // αβγ
      {"Shift_JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本
      // A byte windows-1251 has no character for, and a cut double byte.
      {"windows-1251", "a\x98" "b", "a\xEF\xBF\xBD" "b"},
      {"Shift_JIS", "x\x93", "x\xEF\xBF\xBD"},
  };
  for (const Row& r : rows) {
    CharsetDecoder d;
    ASSERT_TRUE(d.open(r.charset)) << r.charset;
    EXPECT_EQ(d.toUtf8(r.bytes), r.utf8) << r.charset;
    EXPECT_TRUE(IsValidUtf8(d.toUtf8(r.bytes)));
  }
}

TEST(Charset, AnUnknownSetLeavesTheBytesAsTheyAre) {
  CharsetDecoder d;
  EXPECT_FALSE(d.open("no-such-charset"));
  EXPECT_FALSE(d.open(""));
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(d.toUtf8("\xCF\xF0"), "\xCF\xF0");
}

}  // namespace
