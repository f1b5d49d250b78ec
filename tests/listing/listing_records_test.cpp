// What each rule hands over as records: name, kind, size, time and link
// target, read back from the lists' items (host type, line) -> records.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "listing/listing_parser.h"
#include "profiles/session_profile.h"
#include "tests/listing/listing_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// One record as "list|name|kind|size|date|target": "F|readme|file|1234|-12-24 10:30|".
std::string Describe(char list, const DirEntry& e) {
  static constexpr const char* kKinds[] = {"file", "dir", "link"};
  std::string size = e.sizeKnown ? std::to_string(e.size) : "?";
  char date[32] = "?";
  if (e.time.known()) {
    std::string year = e.time.year ? std::to_string(e.time.year) : "";
    std::snprintf(date, sizeof date, "%s-%02u-%02u", year.c_str(), e.time.month, e.time.day);
    if (e.time.hour >= 0)
      std::snprintf(date + std::strlen(date), sizeof date - std::strlen(date), " %02d:%02d", e.time.hour,
                    e.time.minute);
  }
  return std::string(1, list) + "|" + std::string(e.name) + "|" + kKinds[static_cast<int>(e.kind)] + "|" + size +
         "|" + date + "|" + std::string(e.linkTarget);
}

Lines Records(char list, const ListBox& box) {
  Lines out;
  for (int i = 0; i < box.count(); ++i) {
    std::optional<DirEntry> e = box.entry(i);
    out.push_back(e ? Describe(list, *e) : list + std::string("|no record: ") + box.text(i));
  }
  return out;
}

struct Row {
  const char* name;
  uint16_t type;
  std::string line;
  Lines records;  // directories first, then files, each in list order
  uint16_t vlink = 0;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::string kFields = "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 ";

const std::vector<Row> kRows = {
    // Unix shapes: everything the fields say.
    {"unix_file", 6000, kFields + "readme", {"F|readme|file|1234|-12-24 10:30|"}},
    {"unix_year_and_size_beyond_32_bits", 6010, "-rw-r--r-- 1 ftp ftp 4831838208 Mar  5  2023 big.iso",
     {"F|big.iso|file|4831838208|2023-03-05|"}},
    {"unix_directory", 6000, "drwxr-xr-x 2 ftp ftp 512 Jan  2 03:04 pub/", {"D|pub|dir|512|-01-02 03:04|"}},
    {"unix_link_as_file", 6000, "lrwxrwxrwx 1 root root 7 Dec 24 10:30 bin -> usr/bin",
     {"F|bin|link|7|-12-24 10:30|usr/bin"}},
    {"unix_link_as_directory", 6010, "lrwxrwxrwx 1 root root 7 Dec 24 10:30 my bin -> usr/my bin",
     {"D|my bin|link|7|-12-24 10:30|usr/my bin"}, 1},
    {"unix_standard_link_as_file", 6010, "lrwxrwxrwx 1 root root 7 Dec 24 10:30 bin -> usr/bin",
     {"F|bin|link|7|-12-24 10:30|usr/bin"}},
    {"unix_name_ending_in_blanks", 6000, kFields + "trail  ", {"F|trail  |file|1234|-12-24 10:30|"}},
    {"unix_standard_name_ending_in_a_blank", 6010, kFields + "trail ", {"F|trail |file|1234|-12-24 10:30|"}},
    {"unix_directory_ending_in_a_blank", 6000, "drwxr-xr-x 2 ftp ftp 512 Jan  2 03:04 dir ",
     {"D|dir |dir|512|-01-02 03:04|"}},
    {"unix_name_holding_the_separator", 6000, kFields + "a\t| b", {"F|a\t| b|file|1234|-12-24 10:30|"}},
    {"unix_other_shape_name_only", 6000, "-rw-r--r-- ftp 1234 my file.txt", {"F|file.txt|file|?|?|"}},
    // DOS shapes.
    {"dos_file_pm_and_thousands", 6016, "12-24-94  10:30PM              1,234 annual report.doc",
     {"F|annual report.doc|file|1234|1994-12-24 22:30|"}},
    {"dos_directory_four_digit_year", 6016, "2024-01-31  12:05AM  <DIR>  My Documents",
     {"D|My Documents|dir|?|2024-01-31 00:05|"}},
    {"dos_line_in_the_unix_rule", 6000, "12-24-04  10:30AM  1234 readme.txt",
     {"F|readme.txt|file|1234|2004-12-24 10:30|"}},
    {"dos_line_in_unix_standard", 6010, "12-24-94  10:30AM  1234 readme.txt ",
     {"F|readme.txt |file|1234|1994-12-24 10:30|"}},
    // Rules that know only the name: padding is no part of it.
    {"name_first_chameleon", 6001, "README.TXT    1234  12-24-94 10:30", {"F|README.TXT|file|?|?|"}},
    {"name_first_directory", 6001, "SRC          <DIR>  12-24-94 10:30", {"D|SRC|dir|?|?|"}},
    {"pc_tcp", 6002, "1234 12-24-94 10:30 readme.txt   extra words", {"F|readme.txt|file|?|?|"}},
    {"name_last_ibm", 6003, "drwx 1 2 3 src", {"D|src|dir|?|?|"}},
    {"vm_name_and_type", 6004, "PROFILE  EXEC     A1 V 80 12 1 12/24/94 10:30", {"F|PROFILE.EXEC|file|?|?|"}},
    {"ka9q_two_entries", 6005, Columns({{0, "autoexec.bat"}, {14, "1234"}, {41, "src/"}, {55, ""}}),
     {"D|src|dir|?|?|", "F|autoexec.bat|file|?|?|"}},
    {"winqvt_bare_name", 6013, "readme.txt 1234", {"F|readme.txt|file|?|?|"}},
    {"mac_ncsa_bare_name", 6014, "Old Stuff\\", {"D|Old Stuff|dir|?|?|"}},
    {"fixed_columns", 6015, Columns({{0, "-rw-"}, {54, "notes.txt"}}), {"F|notes.txt|file|?|?|"}},
    {"vms_file_and_version", 6011, "README.TXT;3    2/3   24-DEC-1994 10:30", {"F|README.TXT;3|file|?|?|"}},
    {"vms_directory", 6012, "TOOLS.DIR;1       1/3   24-DEC-1994 10:30", {"D|TOOLS|dir|?|?|"}},
    {"rsx_directory", 6019, "001002.DIR;1", {"D|[001,002]|dir|?|?|"}},
    {"as400_member", 6017, "MYLIB/QCLSRC.MEMBER1  *MEM", {"F|MYLIB/QCLSRC.MEMBER1|file|?|?|"}},
    {"mvs_member_padded", 6018, "MEMBER1   01.01 1994/12/24 1994/12/24 10:30    10    10     0 USER01",
     {"F|MEMBER1|file|?|?|"}},
    {"mvs_partitioned", 6018, Columns({{0, "SYS001 3390   1994/12/24  1   15  FB   80  6160  PO"}, {54, "U.CNTL"}}),
     {"D|U.CNTL|dir|?|?|"}},
    {"os9_file", 6021, Columns({{3, "0.0"}, {10, "94/12/24 1030"}, {26, "--e-rewr"}, {52, "startup"}}),
     {"F|startup|file|?|?|"}},
    {"morvenix_8_3", 6022, "AUTOEXEC BAT      345 12-24-94", {"F|AUTOEXEC.BAT|file|?|?|"}},
    {"gcos_file", 6023, " - 12/24/94 10:30 1234 REPORT", {"F|REPORT|file|?|?|"}},
    {"knet_directory", 6024, "SYS1.MACLIB   PO  FB 80", {"D|SYS1.MACLIB|dir|?|?|"}},
    {"amiga_blank_name", 6025, "-rw-r--r--  1 user  users  512 Dec 24 10:30 Work Bench",
     {"F|Work Bench|file|512|-12-24 10:30|"}},
    {"cyber_padded_name", 6026, Columns({{2, "PROGRAM1"}, {36, "12"}, {40, "XYZ"}}), {"F|PROGRAM1|file|?|?|"}},
    {"r1000_directory", 6027, "PROJECTS   DIRECTORY  12/24/94", {"D|PROJECTS|dir|?|?|"}},
};

class ListingRecordTest : public ListingTest, public ::testing::WithParamInterface<Row> {};

// With information shown or not, the records are the same.
TEST_P(ListingRecordTest, EveryItemReadsBackAsItsRecord) {
  const Row& row = GetParam();
  for (uint16_t longdir : {uint16_t{0}, uint16_t{1}}) {
    SCOPED_TRACE(longdir ? "LONGDIR 1" : "LONGDIR 0");
    dirs.resetContent();
    files.resetContent();
    settings.LONGDIR = longdir;
    settings.VLINK = row.vlink;
    currentProfile.hostType = row.type;
    char line[kListingLineSize];
    std::strcpy(line, row.line.c_str());
    ParseListingLine(line);
    Lines got = Records('D', dirs);
    for (const std::string& r : Records('F', files)) got.push_back(r);
    EXPECT_EQ(got, row.records);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListingRecordTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// The list shows what it always showed; the record keeps the name whole.
TEST_F(ListingTest, ANameEndingInABlankIsShownWithoutItAndKeptWhole) {
  settings.LONGDIR = 1;
  currentProfile.hostType = 6010;
  char line[kListingLineSize];
  std::strcpy(line, (kFields + "trail  \r").c_str());
  ParseListingLine(line);
  EXPECT_EQ(files.entries(), Lines{"trail       \t| Dec 24 1030 1234"});
  EXPECT_EQ(ListEntryName(files, 0), "trail  ");
}

// The UNIX (standard) information shows the whole size, in 8 columns and wider.
TEST_F(ListingTest, UnixStandardInformationShowsSizesOfAnyLengthWhole) {
  settings.LONGDIR = 1;
  currentProfile.hostType = 6010;
  for (const char* size : {"1", "12345678", "100000000", "4831838208", "18446744073709551615"}) {
    files.resetContent();
    char line[kListingLineSize];
    std::snprintf(line, sizeof line, "-rw-r--r--   1 ftp      ftp      %8s Dec 24 10:30 f", size);
    ParseListingLine(line);
    EXPECT_EQ(files.entries(), Lines{"f           \t| Dec 24 1030 " + std::string(size)}) << size;
  }
}

}  // namespace
