// Machine listing lines: facts read, names exact, malformed lines refused.
#include <gtest/gtest.h>

#include <string>

#include "listing/mlsd_line.h"

namespace {

// Gives single machine listing lines to ParseMlsdLine, which splits them at the first blank into
// facts and name and fills an MlsdEntry. It returns false for a line it refuses. An unreadable
// time is no reason to refuse: it only leaves the time unknown.
TEST(MlsdLine, FactsAndNameOfEachType) {
  struct Row {
    const char* line;
    MlsdType type;
    const char* name;
  } rows[] = {
      {"type=file;size=1234;modify=20261220101530;perm=r; readme.txt", MlsdType::File, "readme.txt"},
      {"Type=DIR;Modify=20261220101530; pub", MlsdType::Directory, "pub"},
      {"type=cdir; /pub", MlsdType::CurrentDir, "/pub"},
      {"type=pdir; ..", MlsdType::ParentDir, ".."},
      {"type=OS.unix=slink:/usr/bin; bin", MlsdType::Link, "bin"},
      {"type=OS.unix=symlink; lib", MlsdType::Link, "lib"},
      {"type=OS.unix=chr-13/29; tty", MlsdType::Other, "tty"},
      // The name is all that follows the first blank: blanks, dashes, a leading blank.
      {"type=file;size=0;  two  blanks  ", MlsdType::File, " two  blanks  "},
      {"type=file;size=5; -rf", MlsdType::File, "-rf"},
      {"type=file;size=5; a;b=c d", MlsdType::File, "a;b=c d"},
      // The last fact's ";" is often left out.
      {"type=file;size=7 seven", MlsdType::File, "seven"},
  };
  for (const Row& r : rows) {
    MlsdEntry e;
    ASSERT_TRUE(ParseMlsdLine(r.line, e)) << r.line;
    EXPECT_EQ(e.type, r.type) << r.line;
    EXPECT_EQ(e.record.name, r.name) << r.line;
  }
  // One entry is used for several lines from here on, so that values left over from an earlier
  // line would show.
  MlsdEntry e;
  // The size is the largest 64-bit value; one more is refused in the next test. The fraction of
  // the second is dropped.
  ASSERT_TRUE(ParseMlsdLine("type=file;size=18446744073709551615;modify=20261220101530.123;perm=adfr;unique=801g4d; big", e));
  EXPECT_TRUE(e.record.sizeKnown);
  EXPECT_EQ(e.record.size, 18446744073709551615u);
  EXPECT_EQ(e.record.time, (EntryTime{2026, 12, 20, 10, 15, 30, true}));
  EXPECT_EQ(e.record.perm, "adfr");
  EXPECT_EQ(e.record.unique, "801g4d");
  ASSERT_TRUE(ParseMlsdLine("type=OS.unix=slink:/usr/bin; bin", e));
  EXPECT_EQ(e.record.linkTarget, "/usr/bin");
  // Nothing of the line before stays.
  EXPECT_FALSE(e.record.sizeKnown);
  // The slink line has no modify fact, so the time set by the line before must be gone.
  EXPECT_EQ(e.record.time, EntryTime{});
  EXPECT_EQ(e.record.perm, "");

  // Facts over several blocks of the scan, one of them across a block's end.
  const std::string target(150, 't');
  // The target starts at offset 19 and ends at 168, so the size and modify facts come only after
  // it.
  const std::string line = "type=OS.unix=slink:" + target + ";size=42;modify=20261220101530; linked";
  ASSERT_TRUE(ParseMlsdLine(line, e));
  EXPECT_EQ(e.type, MlsdType::Link);
  EXPECT_EQ(e.record.linkTarget, target);
  EXPECT_EQ(e.record.size, 42u);
  EXPECT_EQ(e.record.time, (EntryTime{2026, 12, 20, 10, 15, 30, true}));
  EXPECT_EQ(e.record.name, "linked");
}

TEST(MlsdLine, MalformedLinesAreRefused) {
  // Most rows break one rule each: no facts, no blank, no name, a fact without "=", or a size that
  // is not a plain 64-bit number.
  const char* lines[] = {
      "",
      " name-without-facts",
      "type=file;size=1;no-blank",
      "type=file;size=1; ",  // an empty name
      "type;size=1; name",
      "=file; name",
      "type=file;size=12k; name",
      "type=file;size=-1; name",
      "type=file;size=; name",
      "type=file;size=18446744073709551616; name",  // one past 64 bits
      ";;; name",
  };
  for (const char* line : lines) {
    MlsdEntry e;
    EXPECT_FALSE(ParseMlsdLine(line, e)) << '"' << line << '"';
  }
}

TEST(MlsdLine, AnUnreadableModifyLeavesTheTimeUnknown) {
  // In turn: 13 digits, month 13, a letter as the last character, day 00, and an empty value.
  for (const char* modify : {"2026122010153", "20261320101530", "2026122010153x", "20261200101530", ""}) {
    MlsdEntry e;
    std::string line = std::string("type=file;size=3;modify=") + modify + "; f";
    ASSERT_TRUE(ParseMlsdLine(line, e)) << line;
    EXPECT_FALSE(e.record.time.known()) << line;
    EXPECT_EQ(e.record.time, EntryTime{}) << line;
    // A bad time does not disturb the facts read beside it.
    EXPECT_EQ(e.record.size, 3u);
  }
}

}  // namespace
