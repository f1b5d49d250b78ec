// ParseListing over whole files: the reading loop, the parent entry, the
// entry widths, and lines that hold whatever a server may send.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/server_types.h"
#include "listing/listing_parser.h"
#include "core/session_profile.h"
#include "tests/listing/listing_fixture.h"

namespace {

using Entries = std::vector<std::string>;

// Every parse here runs over a real file. parse() sets the host type in currentProfile, writes the
// text and calls ParseListing, and the tests then read the outcome from the two lists of the
// remote pane. The host type and the file both stay behind, so a test may change settings and call
// ParseListing on the same path to read the same text again.
class ParseListingTest : public ListingTest {
 protected:
  // Binary mode keeps "\r\n" and zero bytes as given. The stream is a temporary that closes at the
  // end of its statement, so the text is on disk before the path is handed back. The file name is
  // fixed, so each call overwrites the text before it.
  std::string writeListing(const std::string& text) {
    std::string path = dir + "/listing.txt";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void parse(uint16_t hostType, const std::string& text) {
    currentProfile.hostType = hostType;
    ParseListing(writeListing(text).c_str());
  }
};

// The listing mixes what is no entry ("total", ".", the blank last line) with three directories,
// three files and a link. Its names are out of order and differ in case, so a sorted list and one
// in listing order give different results.
const char kUnixListing[] =
    "total 12\r\n"
    "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 .\r\n"
    "drwxr-xr-x   5 ftp      ftp           512 Dec 24 10:30 ..\r\n"
    "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 pub\r\n"
    "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 Beta\r\n"
    "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 alpha\r\n"
    "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 zeta.txt\r\n"
    "-rw-r--r--   1 ftp      ftp            42 Dec 24  1994 Old Notes.txt\r\n"
    "lrwxrwxrwx   1 ftp      ftp             7 Dec 24 10:30 latest -> pub/v2\r\n"
    "-rw-r--r--   1 ftp      ftp             1 Dec 24 10:30 apple\r\n"
    "\r\n";

// With VLINK still at its default, the link "latest" lands among the files, under its own name and
// without the target.
TEST_F(ParseListingTest, WholeUnixListingFillsBothLists) {
  parse(kHostUnix, kUnixListing);
  // Sorted without regard to case, ".." once among the names.
  EXPECT_EQ(dirs.entries(), (Entries{"..", "alpha", "Beta", "pub"}));
  // The file list keeps the listing's order.
  EXPECT_EQ(files.entries(), (Entries{"zeta.txt", "Old Notes.txt", "latest", "apple"}));

  // VLINK 1 moves the link to the directories, and LONGDIR 1 adds the date and size to the file
  // entries. The name is padded to 12 columns: "zeta.txt" gets 4 blanks, while "Old Notes.txt"
  // with its 13 letters is longer and stays whole.
  settings.VLINK = 1;
  settings.LONGDIR = 1;
  ParseListing((dir + "/listing.txt").c_str());
  EXPECT_EQ(dirs.entries(), (Entries{"..", "alpha", "Beta", "latest", "pub"}));
  EXPECT_EQ(files.entries(), (Entries{"zeta.txt    \t| Dec 24 1030 1234", "Old Notes.txt\t| Dec 24 1994 42",
                                      "apple       \t| Dec 24 1030 1"}));
}

TEST_F(ParseListingTest, SortedFileListWhenTheListIsMadeSorted) {
  // The parse has to empty the list without undoing this choice, or the files would come out in
  // listing order.
  files.recreate(true);
  parse(kHostUnix, kUnixListing);
  EXPECT_EQ(files.entries(), (Entries{"apple", "latest", "Old Notes.txt", "zeta.txt"}));
}

TEST_F(ParseListingTest, UnreadableFileLeavesOnlyTheParentAndLogs) {
  // The old entry shows that the lists are emptied even though the file can't be opened. The ".."
  // entry doesn't depend on the file's contents either.
  files.addString("stale");
  currentProfile.hostType = kHostUnix;
  std::string path = dir + "/missing";
  ParseListing(path.c_str());
  EXPECT_EQ(dirs.entries(), Entries{".."});
  EXPECT_TRUE(files.entries().empty());
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(), "couldn't open " + path + " for read.");
}

// For this host type the directory list carries over from one parse to the next, while the file
// list starts anew: FILE.TXT is gone after the second parse. A directory listed again, here
// 001002, isn't added twice, and a file that can't be opened leaves the directories as they were.
TEST_F(ParseListingTest, RsxHasNoParentAndKeepsEarlierDirectoriesOnce) {
  parse(kHostRsx11m, "001002.DIR;1\nFILE.TXT;1  3\n");
  EXPECT_EQ(dirs.entries(), Entries{"[001,002]"});
  parse(kHostRsx11m, "001003.DIR;1\n001002.DIR;1\n");
  EXPECT_EQ(dirs.entries(), (Entries{"[001,002]", "[001,003]"}));
  EXPECT_TRUE(files.entries().empty());

  ParseListing((dir + "/nothing-here").c_str());
  EXPECT_EQ(dirs.entries(), (Entries{"[001,002]", "[001,003]"}));
}

// Reading the same file twice must give 4 files, not 8. The widths have to go back to 0 as well,
// or an empty list would keep the scroll range of the listing before it.
TEST_F(ParseListingTest, EveryParseStartsFromEmptyLists) {
  parse(kHostUnix, kUnixListing);
  ParseListing((dir + "/listing.txt").c_str());
  EXPECT_EQ(dirs.entries(), (Entries{"..", "alpha", "Beta", "pub"}));
  EXPECT_EQ(files.count(), 4);
  parse(kHostUnix, "total 0\n");
  EXPECT_EQ(dirs.entries(), Entries{".."});
  EXPECT_EQ(files.count(), 0);
  EXPECT_EQ(files.horizontalExtent(), 0);
  EXPECT_EQ(remotePane.widestEntry, 0);
}

TEST_F(ParseListingTest, LongLinesAreReadWhole) {
  // Names in non-Latin scripts take two or three bytes a letter.
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "отчёт ";  // 40 x 11 bytes
  // The whole name is 471 bytes: 440 from the loop and 31 here, nine letters of three bytes and
  // ".txt".
  longName += "日本語のファイル名.txt";
  const std::string fields = "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 ";
  parse(kHostUnix, fields + longName + "\r\n" + fields + "next.txt\r\n");
  EXPECT_EQ(files.entries(), (Entries{longName, "next.txt"}));

  // MAC NCSA takes each line whole, so what it lists is what was read.
  std::string limit(kMaxListingLine, 'y');
  parse(kHostMacNcsa, std::string(400, 'x') + "\n" + limit + "\n" + "last");
  EXPECT_EQ(files.entries(), (Entries{std::string(400, 'x'), limit, "last"}));
}

TEST_F(ParseListingTest, LinesBeyondTheBoundAreCutAndTheirRestDropped) {
  // The 196608 bytes of "b" must neither turn up as entries of their own nor swallow "after". The
  // last line is one byte too long and ends with the file instead of a newline, so the cut is
  // tried there too.
  std::string huge = std::string(kMaxListingLine, 'a') + std::string(3 * 64 * 1024, 'b');
  parse(kHostMacNcsa, "first\n" + huge + "\nafter\n" + std::string(kMaxListingLine + 1, 'c'));
  EXPECT_EQ(files.entries(), (Entries{"first", std::string(kMaxListingLine, 'a'), "after",
                                      std::string(kMaxListingLine, 'c')}));
}

TEST_F(ParseListingTest, AZeroByteEndsItsLineOnly) {
  const char text[] = "one\0 hidden\ntwo\n\0\nthree";
  // The length is passed because a plain conversion would stop at the first zero byte; the 1 taken
  // off is the literal's own terminator. The third line holds nothing but a zero byte and gives no
  // entry.
  parse(kHostMacNcsa, std::string(text, sizeof text - 1));
  EXPECT_EQ(files.entries(), (Entries{"one", "two", "three"}));
}

TEST_F(ParseListingTest, MeasuresOnlyWhenTheWidestEntryGrows) {
  std::string text;
  int longest = 0;
  for (int i = 0; i < 500; ++i) {
    // Lengths run from 1 to 100, each five times in a row, so the widest entry grows 100 times in
    // 500 lines and 100 measurements are expected.
    int length = 1 + i / 5;
    longest = length;
    text += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26)) + "\n";
  }
  unitX = 6;
  parse(kHostMacNcsa, text);
  EXPECT_EQ(files.count(), 500);
  EXPECT_EQ(files.measureCount(), longest);
  EXPECT_EQ(remotePane.widestEntry, longest);
  // The extent is the widest text, 100 characters, plus a margin of 12 units, which is 72 with
  // unitX at 6.
  EXPECT_EQ(files.horizontalExtent(), longest * kEngineCharWidth + 12 * 6);
}

TEST_F(ParseListingTest, WidestEntryCountsTheWholeLongEntry) {
  settings.LONGDIR = 1;
  parse(kHostUnix, "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 readme\n");
  // "readme" padded to 12, the 3 characters of "\t| ", and the 16 of "Dec 24 1030 1234".
  EXPECT_EQ(remotePane.widestEntry, 12 + 3 + 16);
  EXPECT_EQ(files.measureCount(), 1);
}

// One line of each family; the sweep spoils them.
const std::vector<std::string> kSweepLines = {
    "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 my file.txt",
    "lrwxrwxrwx 1 root root 7 Dec 24 10:30 my link -> usr/bin",
    "12-24-94  10:30AM       <DIR>          My Documents",
    "README.TXT    1234  12-24-94 10:30",
    "autoexec.bat  1234 12/24/94              readme.txt    99 12/24/94",
    "COMMAND  COM    54645 12-24-94",
    "   0.0    94/12/24 1030   d-ewrewr     4A       160 CMDS",
    "DISK$USER:[USER]README.TXT;3    2/3   24-DEC-1994 10:30 [USER] (RWED,RWED,RE,)",
    "001002.DIR;1",
    "PROFILE  EXEC     A1 V 80 12 1 12/24/94 10:30",
    "SYS001 3390   1994/12/24  1   15  FB   80  6160  PO  USER.CNTL",
    "MEMBER1   01.01 1994/12/24 1994/12/24 10:30    10    10     0 USER01",
    "USR1.SOURCE.CNTL   PO  FB 80 6160",
    "MYLIB/QCLSRC.MEMBER1  *MEM",
    " - 12/24/94 10:30 1234 REPORT",
    "  PROGRAM1                          12  XYZ",
    "UNIT_A    Ada body   1234",
    "d                                                     Folder",
};

std::vector<uint16_t> EveryHostType() {
  std::vector<uint16_t> types;
  for (int t = kHostAuto; t < kHostAuto + kHostTypeCount; ++t) types.push_back(static_cast<uint16_t>(t));
  types.push_back(6099);
  return types;
}

TEST_F(ParseListingTest, StrayCharactersAnywhereNeverBreakARule) {
  // Sample lines contain this directory and, in capitals, this user id, so the rules meet them in
  // the state as well as in the line.
  listingState.currentRemoteDir = "DISK$USER:[USER]";
  currentProfile.userId = "usr1";
  const char strays[] = {'\r', '\n', ' ', '\t', '\0'};
  for (uint16_t type : EveryHostType()) {
    currentProfile.hostType = type;
    // The two low bits give the four combinations: options 2, for example, means VLINK 0 and
    // LONGDIR 1.
    for (int options = 0; options < 4; ++options) {
      settings.VLINK = options & 1;
      settings.LONGDIR = static_cast<uint16_t>(options >> 1);
      for (const std::string& sample : kSweepLines) {
        for (size_t at = 0; at <= sample.size(); ++at) {
          for (char stray : strays) {
            std::string spoiled = sample;
            spoiled.insert(at, 1, stray);
            char line[kListingLineSize] = {};
            // memcpy carries a stray zero byte and what follows it, where strcpy would stop. The
            // zeroed buffer supplies the terminator, so a sample with its stray must stay shorter
            // than kListingLineSize.
            std::memcpy(line, spoiled.data(), spoiled.size());
            ParseListingLine(line);
          }
        }
      }
    }
  }
  // Nothing is compared: the test passes when every call has returned.
  SUCCEED();
}

TEST_F(ParseListingTest, StrayCharactersInAFileNeverBreakAParse) {
  std::string listing;
  for (const std::string& sample : kSweepLines) listing += sample + "\n";
  const char strays[] = {'\r', '\n', ' ', '\t', '\0'};
  for (uint16_t type : EveryHostType()) {
    // Steps of 7 keep the number of parses down. As 7 and 5 have no common factor, the strays
    // still take turns: positions 0, 7, 14, 21, 28 pick strays 0, 2, 4, 1, 3.
    for (size_t at = 0; at < listing.size(); at += 7) {
      std::string spoiled = listing;
      spoiled.insert(at, 1, strays[at % 5]);
      parse(type, spoiled);
    }
  }
  SUCCEED();
}

}  // namespace
