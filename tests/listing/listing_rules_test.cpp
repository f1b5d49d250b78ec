// Every host-type rule as rows of (host type, options, line) -> entries.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "listing/listing_parser.h"
#include "core/session_profile.h"
#include "tests/listing/listing_fixture.h"

namespace {

// State that a row sets before its line is parsed. The members keep this order because the rows
// name them with designated initializers, as in {.longdir = 1, .user = "usr1"}, and C++ accepts
// those only in declaration order. A member left out of such a list takes the default written
// here, so a changed default changes the meaning of the rows that rely on it.
struct Options {
  // Decides what a Unix link becomes. With 0, "bin -> usr/bin" is expected as a file named "bin";
  // with 1 the same line is expected as a directory "bin". The target after the arrow appears in
  // neither result.
  uint16_t vlink = 0;
  // With 1, a file entry carries its information in the form that Long() builds; with 0 the bare
  // name is expected. Directory entries stay bare names either way, as in ka9q_right_directory,
  // which expects "src" next to a long file entry.
  uint16_t longdir = 0;
  // Prefix that some rules take off the front of a name. For 6011, "DISK$USER:[USER]A.TXT;1"
  // becomes "A.TXT;1", but a lower-case "disk$user:[user]" stays because the comparison is exact.
  // Type 6019 keeps the prefix on a file, and for 6004 a directory of "USR" turns "USRFILE  EXEC"
  // into "FILE.EXEC".
  std::string dir = kUnknownRemoteDir;
  // User id whose qualifier the KNET rule (6024) drops from a data set name. The comparison
  // ignores case and needs the whole qualifier: "usr1" turns "USR1.SOURCE.CNTL" into
  // "SOURCE.CNTL", while "USR1X.DATA" keeps its full name.
  std::string user = "";
};

// One input line and the complete result expected from it. Rows are written as positional lists,
// so the member order is also the column order of kRows; options comes last so that a row happy
// with the defaults can end after its files.
struct Row {
  // Becomes the last part of the test name, so it has to be unique in kRows and made of ASCII
  // letters, digits and underscores; GoogleTest refuses to register the suite otherwise.
  const char* name;
  // Selects the rule, so the same text can have different results. "lrwx 1 2 bin -> usr/bin" gives
  // the information "lrwx 1 2 bin" under 6000, where only the target is cut off, but "lrwx 1 2"
  // under 6010, where the information stops before the name.
  uint16_t type;
  // The text before trailing blanks are stripped. Blanks inside it matter, since many rules read
  // fixed columns: in pc_tcp_cut_at_column_30 "readme.txt" fills columns 20 to 29, so the words
  // after it fall outside the cut. A line starting with an escape such as "\x01" must go on with a
  // character that is no hexadecimal digit, or the compiler reads that character as part of the
  // escape.
  std::string line;
  // Names expected in the directory list, without the mark that made them directories: "pub/"
  // gives "pub" and "TOOLS.DIR;1" gives "TOOLS". For 6019 the name is split into two halves of
  // three characters, filled with blanks in front, so "001002.DIR;1" gives "[001,002]" and
  // "AB.DIR;1" gives "[ AB,   ]".
  std::vector<std::string> dirs;
  // Entries expected in the file list, in the order they are added. An empty list is a check too:
  // a row with both lists empty asserts that the line is skipped. Some rows set LONGDIR and still
  // expect a bare name, which pins the cases that have no information to show, such as 6013, 6014
  // and 6015.
  std::vector<std::string> files;
  Options options = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Row. Without it the parameter of a failing test would be shown as a dump of the struct's bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A file entry as LONGDIR shows it.
std::string Long(const std::string& name, const std::string& info) {
  std::string entry = name;
  // The size test keeps resize() from cutting long names. "run" gets nine blanks to reach 12
  // characters, whereas "AVERYLONGFILENAME.TXT" with its 21 characters stays whole.
  if (entry.size() < 12) entry.resize(12, ' ');
  // The separator stands even when the information is empty, so Long("A.TXT", "") ends in a tab, a
  // bar and a blank. The row unix_standard_fixed_columns spells its entry out by hand, which
  // checks this layout without relying on the helper.
  return entry + "\t| " + info;
}

// Has to be defined above kRows: objects in one source file are initialized from top to bottom,
// and the rows copy this value while the table is being built. The same holds for kUnixFields and
// kMvsFields.
const Options kLong{.longdir = 1};
// Ends in one blank so that a name can be appended directly. The widths matter to 6010 and 6009,
// which pick date and size from columns counted back from the name and drop the colon: with
// "readme" appended, the information is "Dec 24 1030 1234".
const std::string kUnixFields = "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 ";

// OS-9: attributes at column 26, the information from column 10.
std::string Os9Line(const std::string& attributes, const std::string& name) {
  // The expected information is columns 10 to 50, so "0.0" at column 3 does not show up, nor does
  // the blank just before the name at 52. The first attribute character decides the kind:
  // "d-ewrewr" makes a directory, "--e-rewr" a file.
  return Columns({{3, "0.0"}, {10, "94/12/24 1030"}, {26, attributes}, {39, "4A"}, {48, "160"}, {52, name}});
}
// KA9Q/NOS: names at columns 0 and 41, information at 14 and 55.
std::string Ka9qLine(const std::string& first, const std::string& firstInfo, const std::string& second,
                     const std::string& secondInfo) {
  // An empty string stands for a part the line lacks. The left information keeps its filling
  // blanks up to the second name, which is why the expected "1234 12/24/94" is followed by blanks;
  // the right one ends with the line. With everything but "spool/" empty no entry is expected,
  // while a date at column 14 makes it a directory.
  return Columns({{0, first}, {14, firstInfo}, {41, second}, {55, secondInfo}});
}
// IBM MVS data set list: the organisation at column 49, the data set name at 54.
std::string MvsLine(const std::string& fields, const std::string& dsname) {
  // Blanks at the start of dsname imitate a host whose columns are shifted; the parser has to drop
  // them from the name. Rows also call this with an empty dsname and cut the result with substr(0,
  // 53) to get the expected information, which ends before the column next to the name.
  return Columns({{0, fields}, {54, dsname}});
}
// Exactly 47 characters long, so appending "  PO" or "  PS" puts the organisation at column 49.
// Changing the length of any field here moves it and breaks the rows that expect PO to make a
// directory and PS a file.
const std::string kMvsFields = "SYS001 3390   1994/12/24  1   15  FB   80  6160";

// Grouped by rule, with the cases at the edge of a rule next to the plain ones. For example, 6026
// skips a line of 40 characters (last one at column 39) but accepts one of 41, and 6001 takes
// information from column 14, which is where "1234" starts after "README.TXT" and four blanks.
// When a rule changes, look through all types that share it, since 6009 and 6010, for instance,
// expect the same result.
const std::vector<Row> kRows = {
    // Unix style (6000 and the types that share its rule).
    {"unix_dir_loses_slash", 6000, "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 pub/", {"pub"}, {}},
    {"unix_file_info_is_whole_rest", 6000, "-rwxr-xr-x 1 ftp ftp 99 Dec 24 10:30 run", {},
     {Long("run", "-rwxr-xr-x 1 ftp ftp 99 Dec 24 10:30")}, kLong},
    {"unix_link_vlink0_is_file_named_by_link", 6000, "lrwxrwxrwx 1 root root 7 Dec 24 10:30 bin -> usr/bin", {},
     {Long("bin", "lrwxrwxrwx 1 root root 7 Dec 24 10:30 bin")}, kLong},
    {"unix_link_vlink1_is_directory", 6000, "lrwxrwxrwx 1 root root 7 Dec 24 10:30 bin -> usr/bin", {"bin"}, {},
     {.vlink = 1}},
    {"unix_total_line_skipped", 6000, "total 42", {}, {}},
    {"unix_dos_line_with_auto_detect", 6000, "12-24-94  10:30AM  1234 readme.txt", {}, {"readme.txt"}},
    {"unix_single_word_d_is_directory", 6000, "docs", {"docs"}, {}},
    {"unix_single_word_other_skipped", 6000, "README", {}, {}},
    {"unix_dot_entries_add_nothing", 6000, "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 ..", {}, {}},
    {"unix_dot_entry_adds_nothing", 6000, "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 .", {}, {}},
    {"unix_dir_marker_in_rest", 6000, "SRC   <DIR>  12-24-94 src", {"src"}, {}},
    {"unix_line_beginning_blank_digit", 6000, " 1234 12-24-94 notes", {}, {"notes"}},
    {"unix_short_rest_skipped", 6000, "abc x", {}, {}},
    {"unix_backslash_dir", 6020, "dir    tools\\", {"tools"}, {}},
    {"unix_unlisted_type_uses_unix_style", 6099, "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 pub", {"pub"}, {}},
    {"si_nt_marker_is_directory", 6007, "12-24-94  10:30AM  <DIR>  src", {"src"}, {}},
    {"si_nt_any_rest_is_file", 6007, "Xyz abc 1 name.txt", {}, {"name.txt"}},
    // Names with blanks in Unix and DOS shapes.
    {"blank_name_one_blank", 6000, kUnixFields + "my file.txt", {}, {"my file.txt"}},
    {"blank_name_several_blanks", 6000, kUnixFields + "a  b   c.txt", {}, {"a  b   c.txt"}},
    {"blank_name_begins_with_digits", 6000, "-rw-r--r-- 1 ftp ftp 1234 Dec 24  2023 2024 budget.xls", {},
     {"2024 budget.xls"}},
    {"blank_name_owner_without_group", 6000, "-rw-r--r-- 1 ftp 1234 Dec 24 10:30 two words", {}, {"two words"}},
    {"blank_name_numeric_owner_and_group", 6000,
     "-rw-r--r--    1 1001     1001     52428800 Dec 20 01:04 big 50.bin", {}, {"big 50.bin"}},
    {"blank_name_acl_mark", 6000, "-rw-r--r--+ 1 ftp ftp 1 Dec 24 10:30 with acl", {}, {"with acl"}},
    {"blank_name_holding_dir_word_is_file", 6000, kUnixFields + "a DIR b.txt", {}, {"a DIR b.txt"}},
    {"blank_name_directory", 6000, "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 New Folder/", {"New Folder"}, {}},
    {"blank_name_link_vlink0", 6000, "lrwxrwxrwx 1 ftp ftp 12 Dec 24 10:30 my link -> my target", {},
     {Long("my link", "lrwxrwxrwx 1 ftp ftp 12 Dec 24 10:30 my link")}, kLong},
    {"blank_name_link_vlink1", 6000, "lrwxrwxrwx 1 ftp ftp 12 Dec 24 10:30 my link -> my target", {"my link"}, {},
     {.vlink = 1}},
    {"blank_name_plain_file_with_arrow_kept", 6000, kUnixFields + "a -> b", {}, {"a -> b"}},
    {"blank_name_dos_file", 6000, "12-24-94  10:30AM  1234 my report.doc", {}, {"my report.doc"}},
    {"blank_name_dos_directory", 6007, "12-24-94  10:30AM       <DIR>          My Documents", {"My Documents"}, {}},
    {"link_other_shape_named_by_last_word", 6000, "lrwx 1 2 bin -> usr/bin", {}, {Long("bin", "lrwx 1 2 bin")},
     kLong},
    {"blank_name_other_shape_keeps_last_word", 6000, "-rw-r--r-- ftp 1234 my file.txt", {}, {"file.txt"}},
    // UNIX (standard) and EXOS: information from fixed columns before the name.
    {"unix_standard_fixed_columns", 6010, kUnixFields + "readme", {}, {"readme      \t| Dec 24 1030 1234"}, kLong},
    {"unix_standard_year", 6010, "-rw-r--r--   1 ftp      ftp          1234 Dec 24  1994 readme", {},
     {Long("readme", "Dec 24 1994 1234")}, kLong},
    {"unix_standard_blank_name", 6010, kUnixFields + "read me", {}, {Long("read me", "Dec 24 1030 1234")}, kLong},
    {"unix_standard_link_vlink0", 6010, "lrwxrwxrwx   1 root     root            7 Dec 24 10:30 bin -> usr/bin", {},
     {Long("bin", "Dec 24 1030 7")}, kLong},
    {"unix_standard_blank_link_vlink0", 6010,
     "lrwxrwxrwx   1 root     root            7 Dec 24 10:30 my bin -> usr/my bin", {},
     {Long("my bin", "Dec 24 1030 7")}, kLong},
    {"unix_standard_dos_line_whole_rest", 6010, "12-24-94  10:30AM  1234 readme.txt", {},
     {Long("readme.txt", "12-24-94  10:30AM  1234")}, kLong},
    {"unix_standard_name_too_close_to_start", 6010, "-rw 1 a 5 Dec 1 1:00 x", {}, {Long("x", "rw 1 a 5 Dec 1 100")},
     kLong},
    {"unix_standard_single_word_file", 6010, "-a-b", {}, {Long("-a-b", "ab")}, kLong},
    {"unix_standard_link_other_shape", 6010, "lrwx 1 2 bin -> usr/bin", {}, {Long("bin", "lrwx 1 2")}, kLong},
    {"exos_shares_unix_standard", 6009, kUnixFields + "readme", {}, {Long("readme", "Dec 24 1030 1234")}, kLong},
    {"unix_standard_directory", 6010, "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 src", {"src"}, {}},
    // Chameleon, NCSA, Super TCP: the name first.
    {"chameleon_file_info_from_column_14", 6001, "README.TXT    1234  12-24-94 10:30", {},
     {Long("README.TXT", "1234  12-24-94 10:30")}, kLong},
    {"chameleon_directory", 6001, "SRC          <DIR>  12-24-94 10:30", {"SRC"}, {}},
    {"chameleon_summary_files", 6001, "Files match 12", {}, {}},
    {"chameleon_summary_dirs", 6008, "Directories match 3", {}, {}},
    {"ncsa_long_name_info_is_rest_of_name", 6006, "AVERYLONGFILENAME.TXT 12", {},
     {Long("AVERYLONGFILENAME.TXT", "AME.TXT")}, kLong},
    {"ncsa_name_ending_at_column_14", 6006, "ABCDEFGHIJKLMN 12", {}, {Long("ABCDEFGHIJKLMN", "")}, kLong},
    {"ncsa_short_line_empty_info", 6006, "A.TXT", {}, {Long("A.TXT", "")}, kLong},
    {"super_tcp_dot_directory", 6008, ".            <DIR>", {}, {}},
    // FTP PC/TCP: rule 5 on the first 30 columns.
    {"pc_tcp_cut_at_column_30", 6002, "1234 12-24-94 10:30 readme.txt   extra words", {},
     {Long("readme.txt", "1234 122494 1030")}, kLong},
    // IBM PC TCP/IP, Microsoft NT, Amiga: the name last.
    {"ibm_dirs_header_skipped", 6003, "DIRS:  src", {}, {}},
    {"ibm_drwx_without_marker", 6003, "drwx 1 2 3 src", {"src"}, {}},
    {"ibm_dr_dash_prefix", 6003, "dr-x 1 2 3 bin", {"bin"}, {}},
    {"ibm_file_squeezed", 6003, "     1234  12-24-94  10:30  readme.txt", {},
     {Long("readme.txt", " 1234 122494 1030 ")}, kLong},
    {"nt_directory", 6016, "12-24-94  10:30AM       <DIR>          My Documents", {"My Documents"}, {}},
    {"nt_file_with_blanks", 6016, "12-24-94  10:30AM                 1234 annual report.doc", {},
     {Long("annual report.doc", "122494 1030AM 1234")}, kLong},
    {"nt_name_holding_dir_word", 6016, "12-24-94  10:30AM  1234 old DIR copy.txt", {}, {"old DIR copy.txt"}},
    {"nt_dot_dot_directory", 6016, "12-24-94  10:30AM       <DIR>          ..", {}, {}},
    {"nt_unix_style_file", 6016, "-rw-r--r-- 1 owner group 1234 Dec 24 10:30 my file", {},
     {Long("my file", "rwrr 1 owner group 1234 Dec 24 1030")}, kLong},
    {"nt_unix_link_named_by_link", 6016, "lrwxrwxrwx 1 a b 7 Dec 24 10:30 my link -> target", {}, {"my link"}},
    {"nt_single_word_keeps_its_name", 6016, "my-file", {}, {Long("my-file", "myfile")}, kLong},
    {"amiga_blank_name", 6025, "-rw-r--r--  1 user  users  512 Dec 24 10:30 Work Bench", {}, {"Work Bench"}},
    // WinQVT/Net and MAC NCSA: bare names.
    {"winqvt_cut_at_first_blank", 6013, "readme.txt 1234", {}, {"readme.txt"}, kLong},
    {"winqvt_directory", 6013, "src/", {"src"}, {}},
    {"winqvt_parent_adds_nothing", 6013, "../", {}, {}},
    {"mac_ncsa_keeps_blanks", 6014, "My File", {}, {"My File"}, kLong},
    {"mac_ncsa_backslash_directory", 6014, "Old Stuff\\", {"Old Stuff"}, {}},
    // KA9Q/NOS: two columns, the right-hand one first.
    {"ka9q_two_files_right_first", 6005, Ka9qLine("autoexec.bat", "1234 12/24/94", "readme.txt", "99 12/24/94"), {},
     {Long("readme.txt", "99 12/24/94"), Long("autoexec.bat", "1234 12/24/94             ")}, kLong},
    {"ka9q_right_directory", 6005, Ka9qLine("config.sys", "12 12/24/94", "src/", ""), {"src"},
     {Long("config.sys", "12 12/24/94               ")}, kLong},
    {"ka9q_left_directory", 6005, Ka9qLine("spool/", "", "", ""), {}, {}},
    {"ka9q_left_directory_long", 6005, Ka9qLine("spool/", "12/24/94", "", ""), {"spool"}, {}},
    {"ka9q_disk_size_skipped", 6005, "Disk size 1234 bytes, free 10 bytes, and a long tail", {}, {}},
    {"ka9q_short_line_skipped", 6005, "short.txt", {}, {}},
    // Ferrix FTP Server: fixed columns.
    {"fixed_54_characters_add_nothing", 6015, Columns({{0, "d"}, {53, "x"}}), {}, {}},
    {"fixed_directory", 6015, Columns({{0, "drwx"}, {54, "Folder"}}), {"Folder"}, {}},
    {"fixed_file_has_no_info", 6015, Columns({{0, "-rw-"}, {54, "notes.txt"}}), {}, {"notes.txt"}, kLong},
    {"fixed_other_skipped", 6015, Columns({{0, "total"}, {54, "x"}}), {}, {}},
    // Morvenix: 8.3 fields.
    {"morvenix_short_base_name", 6022, "COMMAND  COM    54645 12-24-94", {}, {"COMMAND.COM"}},
    {"morvenix_full_base_name", 6022, "AUTOEXEC BAT      345 12-24-94", {},
     {Long("AUTOEXEC.BAT", "    345 12-24-94")}, kLong},
    {"morvenix_directory_keeps_field", 6022, "TOOLS        <DIR>  12-24-94", {"TOOLS       "}, {}},
    {"morvenix_no_extension_keeps_blanks", 6022, "README        1234 12-24-94", {}, {"README      "}},
    {"morvenix_dot_skipped", 6022, ".            <DIR>  12-24-94", {}, {}},
    {"morvenix_blank_start_skipped", 6022, " FOO     TXT  12 12-24-94", {}, {}},
    {"morvenix_short_line_skipped", 6022, "SHORT   TXT 1", {}, {}},
    // OS/9.
    {"os9_headers_skipped", 6021, "Owner    Last modified  Attributes Sector Bytecount Name", {}, {}},
    {"os9_directory_header_skipped", 6021, "                            Directory of . 12:30:45", {}, {}},
    {"os9_ruler_skipped", 6021, "-----    -------------  ---------- ------ --------- ----", {}, {}},
    {"os9_directory", 6021, Os9Line("d-ewrewr", "CMDS"), {"CMDS"}, {}},
    {"os9_file", 6021, Os9Line("--e-rewr", "startup"), {},
     {Long("startup", "94/12/24 1030   --e-rewr     4A       160")}, kLong},
    {"os9_short_line_is_file", 6021, "  x y", {}, {"y"}},
    // VMS MultiNet and UCX, RSX-11M.
    {"vms_file_keeps_version", 6011, "README.TXT;3    2/3   24-DEC-1994 10:30 [USER] (RWED,RWED,RE,)", {},
     {Long("README.TXT;3", "2/3   24-DEC-1994 10:30 [USER] (RWED,RWED,RE,)")}, kLong},
    {"vms_directory", 6011, "TOOLS.DIR;1       1/3   24-DEC-1994 10:30", {"TOOLS"}, {}},
    {"vms_heading_skipped", 6011, "Directory DISK$USER:[USER]", {}, {}},
    {"vms_total_skipped", 6012, "Total of 3 files.", {}, {}},
    {"vms_lower_case_dir_is_file", 6012, "tools.dir;1", {}, {Long("tools.dir;1", "")}, kLong},
    {"vms_remote_dir_prefix_removed", 6011, "DISK$USER:[USER]A.TXT;1   1/3", {}, {"A.TXT;1"},
     {.dir = "DISK$USER:[USER]"}},
    {"vms_remote_dir_prefix_case_matters", 6011, "disk$user:[user]A.TXT;1   1/3", {}, {"disk$user:[user]A.TXT;1"},
     {.dir = "DISK$USER:[USER]"}},
    {"vms_directory_prefix_removed", 6012, "DISK$USER:[USER]SUB.DIR;1", {"SUB"}, {}, {.dir = "DISK$USER:[USER]"}},
    {"vms_version_ends_at_other_character", 6011, "A.TXT;12,x 3", {}, {Long("A.TXT;12", "3")}, kLong},
    {"vms_name_ends_at_blank", 6011, "MY FILE;1 3", {}, {"MY"}},
    {"vms_leading_blank_skipped", 6011, " A.TXT;1 3", {}, {}},
    {"vms_bare_dir_suffix_is_file", 6011, ".DIR;1", {}, {".DIR;1"}},
    {"rsx_directory_in_brackets", 6019, "001002.DIR;1", {"[001,002]"}, {}},
    {"rsx_short_directory_name", 6019, "AB.DIR;1", {"[ AB,   ]"}, {}},
    {"rsx_file_keeps_prefix", 6019, "DISK$USER:[USER]A.TXT;1 3", {}, {"DISK$USER:[USER]A.TXT;1"},
     {.dir = "DISK$USER:[USER]"}},
    // IBM VM.
    {"vm_name_and_type_joined", 6004, "PROFILE  EXEC     A1 V 80 12 1 12/24/94 10:30", {},
     {Long("PROFILE.EXEC", "1 V 80 12 1 12/24/94 10:30")}, kLong},
    {"vm_dot_line_blanks_removed", 6004, ".PROFILE EXEC     A1 V", {}, {Long("PROFILE.EXEC", "1 V")}, kLong},
    {"vm_control_character_dropped", 6004, "\x01PROFILE EXEC     A1 V", {}, {"PROFILE.EXEC"}},
    {"vm_prefix_18_columns_keeps_mode_letter", 6004, "USRFILE1 TYPEABCDEA 80 info", {},
     {Long("FILE1.TYPEABCDEA", "80 info")}, {.longdir = 1, .dir = "USR"}},
    {"vm_prefix_other_length", 6004, "USRFILE  EXEC     A1 V", {}, {Long("FILE.EXEC", "1 V")},
     {.longdir = 1, .dir = "USR"}},
    {"vm_blank_line_skipped", 6004, "                  A1", {}, {}},
    {"vm_short_line", 6004, "NOTE  TXT", {}, {Long("NOTE.TXT", "")}, kLong},
    // IBM MVS.
    {"mvs_partitioned_is_directory", 6018, MvsLine(kMvsFields + "  PO", "USER.CNTL"), {"USER.CNTL"}, {}},
    {"mvs_shifted_columns_drop_blanks_before_name", 6018, MvsLine(kMvsFields + "  PS", "  MY.DATA"), {},
     {Long("MY.DATA", MvsLine(kMvsFields + "  PS", "").substr(0, 53))}, kLong},
    {"mvs_shifted_partitioned_directory", 6018, MvsLine(kMvsFields + "  PO", " USER.CNTL"), {"USER.CNTL"}, {}},
    {"mvs_sequential_is_file", 6018, MvsLine(kMvsFields + "  PS", "USER.DATA"), {},
     {Long("USER.DATA", MvsLine(kMvsFields + "  PS", "").substr(0, 53))}, kLong},
    {"mvs_member_with_statistics", 6018, "MEMBER1   01.01 1994/12/24 1994/12/24 10:30    10    10     0 USER01", {},
     {Long("MEMBER1  ", "01.01 1994/12/24 1994/12/24 10:30    10    10     0 USER01")}, kLong},
    {"mvs_short_member", 6018, "MEMBER2", {}, {"MEMBER2"}, kLong},
    {"mvs_heading_skipped", 6018, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", {}, {}},
    {"mvs_migrated_is_its_data_set", 6018, MvsLine("Migrated", "USER.OLD"), {}, {"USER.OLD"}},
    {"mvs_vsam_is_its_data_set", 6018, MvsLine("SYS002 3390  VSAM ", "USER.VSAM"), {}, {"USER.VSAM"}},
    {"mvs_blank_start_skipped", 6018, "  MEMBER3", {}, {}},
    // IBM MVS/KNET.
    {"knet_user_prefix_removed", 6024, "USR1.SOURCE.CNTL   PO  FB 80 6160", {"SOURCE.CNTL"}, {}, {.user = "usr1"}},
    {"knet_other_prefix_kept", 6024, "SYS1.MACLIB   PO  FB 80", {"SYS1.MACLIB"}, {}, {.user = "usr1"}},
    {"knet_longer_prefix_kept", 6024, "USR1X.DATA  PS  FB", {}, {Long("USR1X.DATA", " PS  FB")},
     {.longdir = 1, .user = "usr1"}},
    {"knet_tab_ends_name", 6024, "USR1.DATA\tPS", {}, {Long("DATA", "PS")}, {.longdir = 1, .user = "USR1"}},
    // AS/400.
    {"as400_member", 6017, "MYLIB/QCLSRC.MEMBER1  *MEM", {}, {"MYLIB/QCLSRC.MEMBER1"}, kLong},
    {"as400_file_object", 6017, "QSYS  12345 12/24/94 10:30:00 *FILE  MYLIB/QCLSRC", {}, {"MYLIB/QCLSRC"}},
    {"as400_other_object_skipped", 6017, "QSYS  12345 12/24/94 10:30:00 *PGM  MYLIB/PAYCALC", {}, {}},
    // BULL GCOS.
    {"gcos_directory", 6023, " d 12/24/94 10:30 SUBCAT", {"SUBCAT"}, {}},
    {"gcos_file_info_from_column_14", 6023, " - 12/24/94 10:30 1234 REPORT", {}, {Long("REPORT", ":30 1234")}, kLong},
    {"gcos_other_skipped", 6023, " x 12/24/94 FOO", {}, {}},
    {"gcos_short_rest_skipped", 6023, " d x", {}, {}},
    // CDC Cyber.
    {"cyber_letters_at_36_skipped", 6026, Columns({{2, "PROGRAM1"}, {36, "AB"}, {40, "X"}}), {}, {}},
    {"cyber_file_keeps_field_blanks", 6026, Columns({{2, "PROGRAM1"}, {36, "12"}, {40, "XYZ"}}), {},
     {"PROGRAM1    "}, kLong},
    {"cyber_40_characters_skipped", 6026, Columns({{2, "PROGRAM1"}, {36, "12"}, {39, "X"}}), {}, {}},
    // IBM R1000.
    {"r1000_directory", 6027, "PROJECTS   DIRECTORY  12/24/94", {"PROJECTS"}, {}},
    {"r1000_world_is_directory", 6027, "MY_WORLD   WORLD", {"MY_WORLD"}, {}},
    {"r1000_session_skipped", 6027, "JOB_1   SESSION", {}, {}},
    {"r1000_file", 6027, "UNIT_A    Ada body   1234", {}, {Long("UNIT_A", "Ada body   1234")}, kLong},
};

// Uses WithParamInterface rather than TestWithParam because ListingTest already brings in the
// GoogleTest base class; TestWithParam would add a second one.
class ListingRuleTest : public ListingTest, public ::testing::WithParamInterface<Row> {};

// Runs once for each row, with a new fixture object each time. The body sets the state, prepares
// the line as a writable buffer, parses it and compares both lists.
TEST_P(ListingRuleTest, AddsTheEntriesOfTheLine) {
  const Row& row = GetParam();
  // All five values are assigned for each row, defaults included, so that a row does not depend on
  // what an earlier one left behind. They must be in place before ParseListingLine(), which
  // receives nothing but the line.
  settings.VLINK = row.options.vlink;
  settings.LONGDIR = row.options.longdir;
  listingState.currentRemoteDir = row.options.dir;
  currentProfile.userId = row.options.user;
  currentProfile.hostType = row.type;
  // An ASSERT, not an EXPECT, because it must leave the test before strcpy() could write past the
  // buffer. Strictly less than the size leaves room for the terminating zero.
  ASSERT_LT(row.line.size(), static_cast<size_t>(kListingLineSize));
  char line[kListingLineSize];
  std::strcpy(line, row.line.c_str());
  // Done before parsing because line length decides some results, such as the short lines that
  // 6005 and 6022 skip; filling blanks at the end must not count towards it.
  StripTrailingBlanks(line);
  ParseListingLine(line);
  // Compares content and order. Both lists are checked with EXPECT, so an entry that landed in the
  // wrong one shows up as missing here and as extra in the other within a single run.
  EXPECT_EQ(dirs.entries(), row.dirs) << row.line;
  EXPECT_EQ(files.entries(), row.files) << row.line;
}

// The lambda names each test after its row instead of its index, so inserting a row does not
// rename the others. A full name reads
// Rows/ListingRuleTest.AddsTheEntriesOfTheLine/unix_dir_loses_slash, and a filter such as *vms_*
// runs the rows of one group.
INSTANTIATE_TEST_SUITE_P(Rows, ListingRuleTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
