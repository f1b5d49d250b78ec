// The text operations every listing rule shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "listing/listing_text.h"

namespace {

// Checks the in-place helpers that cut words, fields, blanks and directory markers out of one
// listing line. Table rows pair an input with its expected result and go through Apply, which
// hands the helper a writable copy. Helpers that take a position, a length or a second pointer are
// called directly.
struct TextCase {
  const char* text;
  const char* expected;
};

template <typename Op>
std::string Apply(Op op, const char* text) {
  // strcpy checks no length, so a row's text may have at most 199 characters. The result becomes a
  // std::string before the buffer goes away.
  char buffer[200];
  std::strcpy(buffer, text);
  return op(buffer);
}

TEST(ListingText, LastWord) {
  const TextCase cases[] = {
      {"-rw 1 ftp readme", "readme"},
      {"trailing blanks   ", "blanks"},
      {"no-blank-or-tab", "no-blank-or-tab"},
      {"tab\tonly", "only"},
      {"blank then \t\ttabs", "tabs"},
      {"ends with blank then tab \t", ""},
      {"", ""},
  };
  for (const TextCase& c : cases) EXPECT_EQ(Apply(LastWord, c.text), c.expected) << c.text;

  char line[] = "-rw 1 ftp readme";
  char* word = LastWord(line);
  // The blank in front of the word becomes the end: the word starts at 10, so 9 characters stay.
  EndBeforeWord(line, word);
  EXPECT_STREQ(line, "-rw 1 ftp");
  char alone[] = "alone";
  // Here the word starts the line, with nothing in front to cut, so the line stays whole.
  EndBeforeWord(alone, LastWord(alone));
  EXPECT_STREQ(alone, "alone");
}

TEST(ListingText, NextFieldRemoveBlanksSqueezeInfo) {
  const TextCase fields[] = {{";3    2/3 x", "2/3 x"}, {"a\t \tb", "b"}, {"last", ""}};
  for (const TextCase& c : fields) EXPECT_EQ(Apply(NextField, c.text), c.expected) << c.text;

  const TextCase removed[] = {{"  P R O  ", "PRO"}, {"\tA B", "\tAB"}, {"   ", ""}};
  for (const TextCase& c : removed) EXPECT_EQ(Apply(RemoveBlanks, c.text), c.expected) << c.text;

  const TextCase squeezed[] = {
      {"12-24-94 10:30", "122494 1030"},
      {"Dec 24  1994     1234", "Dec 24 1994 1234"},
      {"a\t b", "a b"},       // the tab became a blank before a blank
      {"a \tb", "a  b"},      // a blank is compared with the tab still unconverted
      {"a - b", "a  b"},      // the dash goes, both blanks stay
      {"   x", " x"},
  };
  for (const TextCase& c : squeezed) EXPECT_EQ(Apply(SqueezeInfo, c.text), c.expected) << c.text;
}

TEST(ListingText, DirectoryMarkers) {
  for (const char* yes : {"a DIR b", "a dir b", "a Dir b", "x<DIR>", "<DIRECTORY>", "<dir>"})
    EXPECT_TRUE(HasDirMarker(yes)) << yes;
  // Mixed case counts only for the word between blanks: "a Dir b" matches, "<Dir>" does not.
  for (const char* no : {"a DIR", "DIR b", "a DIRS b", "a dIr b", "<Dir>", "<DIR", ""})
    EXPECT_FALSE(HasDirMarker(no)) << no;
  // Only the first `length` characters count.
  EXPECT_TRUE(HasDirMarker("x<DIR>y", 6));
  EXPECT_FALSE(HasDirMarker("x<DIR>y", 5));
  // The text has 14 characters, so 13 leave out the closing bracket.
  EXPECT_FALSE(HasDirMarker("ab <DIRECTORY>", 13));
  // Found at any column, and cut off at any column.
  for (std::size_t column = 0; column < 40; ++column) {
    const std::string before(column, 'i');
    for (const char* marker : {" DIR ", "<dir>", "<DIRECTORY>"}) {
      const std::string text = before + marker + "ii";
      EXPECT_TRUE(HasDirMarker(text.c_str())) << text;
      // Three characters less removes "ii" and the marker's last character.
      EXPECT_FALSE(HasDirMarker(text.c_str(), text.size() - 3)) << text;
    }
    const std::string nearMiss = before + " DIX <DIRECTOR>";
    EXPECT_FALSE(HasDirMarker(nearMiss.c_str())) << nearMiss;
  }
}

TEST(ListingText, FixedColumnsBeyondTheEndAreEmpty) {
  char line[] = "short";
  EXPECT_STREQ(TextFrom(line, 3), "rt");
  EXPECT_STREQ(TextFrom(line, 5), "");
  // Column 40 lies past the six-byte array, so the text's length must decide.
  EXPECT_STREQ(TextFrom(line, 40), "");
  EndAt(line, 40);
  EXPECT_STREQ(line, "short");
  EndAt(line, 2);
  EXPECT_STREQ(line, "sh");
}

}  // namespace
