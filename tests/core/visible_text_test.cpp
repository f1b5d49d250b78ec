// Text from outside on the screen and on the disk: control and bidirectional
// characters shown or replaced, invalid UTF-8 shown as a substitute, and cuts
// that never split a character.
#include "core/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(VisibleTextTest, ControlsAndBidiAreShownAndTheRestStays) {
  const std::pair<std::string, std::string> cases[] = {
      {"readme.txt", "readme.txt"},
      {"Grüße 報告.pdf", "Grüße 報告.pdf"},
      {"bidi\u202Etxt.exe", "bidi<U+202E>txt.exe"},
      {"\u2066a\u2069\u200E\u200F\u061C", "<U+2066>a<U+2069><U+200E><U+200F><U+061C>"},
      {"esc\x1b[31mred", "esc<U+001B>[31mred"},
      {"tab\there\r\n", "tab<U+0009>here<U+000D><U+000A>"},
      {"nul\0x"s, "nul<U+0000>x"},
      {"del\x7f", "del<U+007F>"},
      // Each byte that starts no valid character is one substitute.
      {"\xff\xfe.bin", "\uFFFD\uFFFD.bin"},
      {"over\xc0\xaflong", "over\uFFFD\uFFFDlong"},
      {"cut\xe2\x80", "cut\uFFFD\uFFFD"},
      {"surrogate\xed\xa0\x80", "surrogate\uFFFD\uFFFD\uFFFD"},
      // Characters beside the bidirectional controls are not touched.
      {"\u202F\u2065\u206A", "\u202F\u2065\u206A"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(VisibleText(raw), shown) << raw;
}

TEST(VisibleTextTest, AnEntryKeepsItsColumnSeparatorOnly) {
  EXPECT_EQ(VisibleEntryText("a\tb.txt     \t| 260101 0900 \x1b 12"),
            "a<U+0009>b.txt     \t| 260101 0900 <U+001B> 12");
  EXPECT_EQ(VisibleEntryText("x\t| y\t| z"), "x\t| y<U+0009>| z");
  EXPECT_EQ(VisibleEntryText("plain\t"), "plain<U+0009>");
}

TEST(VisibleTextTest, LinesKeepTheirBreaksAndTabsOnly) {
  EXPECT_EQ(VisibleLines("Transfer failed for a\u202Etxt.exe\r\n550 \x1b]0;owned\x07\tx\n"),
            "Transfer failed for a<U+202E>txt.exe\r\n550 <U+001B>]0;owned<U+0007>\tx\n");
  EXPECT_EQ(VisibleLines("\n\xff\n"), "\n\uFFFD\n");
  EXPECT_EQ(VisibleLines(""), "");
}

TEST(VisibleTextTest, ReplacingLeavesEveryOtherByte) {
  EXPECT_EQ(ReplaceControlsAndBidi("bidi\u202Etxt.exe", '_'), "bidi_txt.exe");
  EXPECT_EQ(ReplaceControlsAndBidi("a\x1b\t\x7f\0b"s, '_'), "a____b");
  EXPECT_EQ(ReplaceControlsAndBidi("\xff\u00e9\u2067", '_'), "\xff\u00e9_");
}

TEST(VisibleTextTest, PrefixesEndAtACharacterBoundary) {
  const std::string text = "a\u00e9\u5831\U0001F600";  // 1, 2, 3 and 4 bytes
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {5, 3},
                                                       {6, 6}, {9, 6}, {10, 10}, {99, 10}};
  for (auto [limit, length] : cases) EXPECT_EQ(Utf8Prefix(text, limit), length) << limit;
}

}  // namespace
