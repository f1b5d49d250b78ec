// MLSD listings into the remote lists: what goes where, the names exact, the
// records filled from the facts, the display in the local pane's columns,
// and malformed lines skipped with a count.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "listing/listing_parser.h"
#include "tests/listing/listing_fixture.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

class MachineListingTest : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    // The display converts UTC to local time: fix the zone.
    const char* zone = std::getenv("TZ");
    savedZone_ = zone ? zone : "";
    hadZone_ = zone != nullptr;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  void TearDown() override {
    if (hadZone_)
      ::setenv("TZ", savedZone_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    ListingTest::TearDown();
  }
  void parse(const std::string& text) {
    const std::string path = dir + "/mlsd.txt";
    std::ofstream(path, std::ios::binary) << text;
    ParseMachineListing(path.c_str());
  }
  std::string savedZone_;
  bool hadZone_ = false;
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
  EXPECT_EQ(readme->time, (EntryTime{2026, 12, 20, 10, 15}));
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
      "type=file;size=42;modify=20261220101530; a-name-longer-than-twelve\n");
  EXPECT_EQ(files.entries(), (Lines{"readme.txt  \t| 261220 1015     1234", "no-time     \t|                    5",
                                    "no-size     \t| 991231 2359",
                                    "a-name-longer-than-twelve\t| 261220 1015       42"}));
  EXPECT_EQ(names(files)[0], "readme.txt");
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
