// MLSD listings into the remote lists: what goes where, the names exact, the
// records filled from the facts, the display in the local pane's columns,
// and malformed lines skipped with a count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "listing/listing_parser.h"
#include "tests/listing/listing_fixture.h"
#include "tests/support/time_zone.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

class MachineListingTest : public ListingTest {
 protected:
  // The display converts UTC to local time: fix the zone.
  ScopedTimeZone zone{"UTC"};
  void parse(const std::string& text) {
    const std::string path = dir + "/mlsd.txt";
    std::ofstream(path, std::ios::binary) << text;
    ParseMachineListing(path.c_str());
  }
  static Lines names(const ListBox& list) {
    Lines out;
    for (int i = 0; i < list.count(); ++i) out.push_back(ListEntryName(list, i));
    return out;
  }
};

const std::string kListing =
    "type=cdir;modify=20261220101530;perm=el; /pub\n"
    "type=pdir;modify=20261220101530;perm=el; ..\n"
    "type=dir;modify=20261220101530;perm=el;unique=801g2; docs\n"
    "type=file;size=1234;modify=20261220101530;perm=r;unique=801g3; readme.txt\n"
    "type=file;size=0;modify=20240102030405; two  blanks  \n"
    "type=file;size=5;modify=20240102030405; -rf\n"
    "type=OS.unix=slink:/usr/bin;modify=20240102030405; bin\n"
    "type=file;size=7;modify=20240102030405; .\n";

TEST_F(MachineListingTest, DirectoriesFilesAndLinksGoWhereTheListingRulesPutThem) {
  struct Case {
    uint16_t vlink;
    Lines dirs, files;
  } cases[] = {
      {0, {"..", "docs"}, {"readme.txt", "two  blanks  ", "-rf", "bin"}},
      {1, {"..", "bin", "docs"}, {"readme.txt", "two  blanks  ", "-rf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vlink);
    settings.VLINK = c.vlink;
    parse(kListing);
    EXPECT_EQ(names(dirs), c.dirs);
    EXPECT_EQ(names(files), c.files);
  }
  // The names shown lose their trailing blanks as every listing's do; the record keeps them.
  EXPECT_EQ(files.text(1), "two  blanks");
  std::optional<DirEntry> readme = files.entry(0);
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->kind, EntryKind::File);
  EXPECT_TRUE(readme->sizeKnown);
  EXPECT_EQ(readme->size, 1234u);
  EXPECT_EQ(readme->time, (EntryTime{2026, 12, 20, 10, 15, 30, true}));
  std::optional<DirEntry> bin = dirs.entry(1);
  ASSERT_TRUE(bin);
  EXPECT_EQ(bin->kind, EntryKind::Link);
  EXPECT_EQ(bin->linkTarget, "/usr/bin");
}

TEST_F(MachineListingTest, LongDirShowsDateAndSizeInTheLocalPanesColumns) {
  settings.LONGDIR = 1;
  parse(
      "type=file;size=1234;modify=20261220101530; readme.txt\n"
      "type=file;size=5; no-time\n"
      "type=file;modify=19991231235959; no-size\n"
      "type=file;size=42;modify=20261220101530; a-name-longer-than-twelve\n"
      // Two digits of the year before 1900 too, and a size past eight places.
      "type=file;size=123456789012;modify=18500102030405; old\n");
  EXPECT_EQ(files.entries(), (Lines{"readme.txt  \t| 261220 1015     1234", "no-time     \t|                    5",
                                    "no-size     \t| 991231 2359",
                                    "a-name-longer-than-twelve\t| 261220 1015       42",
                                    "old         \t| 500102 0304 123456789012"}));
  EXPECT_EQ(names(files)[0], "readme.txt");
}

TEST_F(MachineListingTest, TheRecordsKeepTheUniqueAndPermFactsAndTheTimeToTheSecondInUtc) {
  struct Row {
    const char* line;
    bool directory;
    const char* unique;
    const char* perm;
    EntryTime time;
  } rows[] = {
      {"type=dir;modify=20261220101530;perm=flcdmpe;unique=801g2; docs", true, "801g2", "flcdmpe",
       {2026, 12, 20, 10, 15, 30, true}},
      // The fraction of a second is dropped; a leap second is kept.
      {"type=file;size=3;modify=20161231235960.123;perm=adfrw;unique=FD00U1A; leap", false, "FD00U1A", "adfrw",
       {2016, 12, 31, 23, 59, 60, true}},
      // Facts in any order and case; values exactly as written.
      {"Unique=x1.y2;PERM=r;Modify=19700101000000;Type=file; epoch", false, "x1.y2", "r",
       {1970, 1, 1, 0, 0, 0, true}},
      // No facts but the type: nothing kept, the time unknown (and not UTC).
      {"type=file; bare", false, "", "", {}},
      // An empty perm fact is a file that grants nothing: kept as empty.
      {"type=file;perm=;unique=u9; locked", false, "u9", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    parse(std::string(row.line) + "\r\n");
    const ListBox& list = row.directory ? dirs : files;
    std::optional<DirEntry> e = list.entry(list.count() - 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->unique, row.unique);
    EXPECT_EQ(e->perm, row.perm);
    EXPECT_EQ(e->time, row.time);
  }

  // The listing's own directory is no entry, but its unique fact is kept
  // with the listing, and goes with the next one.
  parse(kListing);
  EXPECT_EQ(listingState.currentDirUnique, "");
  parse("type=cdir;unique=801g1; /pub\r\ntype=file;size=1; a\r\n");
  EXPECT_EQ(listingState.currentDirUnique, "801g1");
  EXPECT_THAT(names(dirs), Not(Contains("/pub")));
  const std::string list = dir + "/list.txt";
  std::ofstream(list) << "-rw-r--r-- 1 u g 1 Dec 20 10:15 a\r\n";
  ParseListing(list.c_str());
  EXPECT_EQ(listingState.currentDirUnique, "");
}

TEST_F(MachineListingTest, TimesAreShownInTheLocalZoneWithItsSummerTime) {
  settings.LONGDIR = 1;
  zone.set(kCentralEurope);
  parse(
      "type=file;size=1;modify=20261220101530; winter\n"
      "type=file;size=1;modify=20260701101530; summer\n"
      "type=file;size=1;modify=20261231233000; new-year\n"
      // Summer time begins at 01:00 UTC that day: half an hour before and after.
      "type=file;size=1;modify=20260329003000; before\n"
      "type=file;size=1;modify=20260329013000; after\n");
  EXPECT_EQ(files.entries(), (Lines{"winter      \t| 261220 1115        1", "summer      \t| 260701 1215        1",
                                    "new-year    \t| 270101 0030        1", "before      \t| 260329 0130        1",
                                    "after       \t| 260329 0330        1"}));
  // The record keeps the server's UTC time as it was.
  EXPECT_EQ(files.entry(2)->time, (EntryTime{2026, 12, 31, 23, 30, 0, true}));

  // A zone changed between two listings is the next listing's.
  zone.set(kUsEastern);
  parse("type=file;size=1;modify=20260101030000; west\n");
  EXPECT_EQ(files.text(0), "west        \t| 251231 2200        1");
}

TEST_F(MachineListingTest, MalformedLinesAreSkippedAndCounted) {
  // Every line but the two good ones is malformed; a long line would lose its
  // name's end, so it is skipped too, as is a line with a zero byte in it.
  const std::string longLine = "type=file;size=1; " + std::string(10 * 1024 * 1024, 'x') + "\n";
  parse("type=file;size=1; good\n"
        " no-facts\n"
        "type=file;size=1;no-blank\n"
        "type;size=1; no-equals\n"
        "type=file;size=1k; bad-size\n" +
        longLine + std::string("type=file;size=1; zero\0byte\n", 28) +
        "\n"
        "type=dir; good-dir\r\n");
  EXPECT_EQ(names(files), Lines{"good"});
  EXPECT_EQ(names(dirs), (Lines{"..", "good-dir"}));
  EXPECT_THAT(logLines(), Contains("MLSD listing: 6 malformed lines skipped"));

  ResetMessageLog();
  parse("type=file;size=1; fine\n");
  EXPECT_THAT(logLines(), Not(Contains(HasSubstr("malformed"))));
}

}  // namespace
