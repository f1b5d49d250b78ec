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
#include "core/session_profile.h"
#include "tests/listing/listing_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// One record as "list|name|kind|size|date|target": "F|readme|file|1234|-12-24 10:30|".
std::string Describe(char list, const DirEntry& e) {
  // Indexed by the numeric value of the record's kind, so the order here has to follow that of the
  // enumerators.
  static constexpr const char* kKinds[] = {"file", "dir", "link"};
  // An unknown size must not look like a size of 0: the socket row expects "0", the character
  // device row "?".
  std::string size = e.sizeKnown ? std::to_string(e.size) : "?";
  char date[32] = "?";
  if (e.time.known()) {
    // A year of 0 means that the line gave none. It is left empty, so "Dec 24 10:30" reads "-12-24
    // 10:30" with nothing before the first dash.
    std::string year = e.time.year ? std::to_string(e.time.year) : "";
    std::snprintf(date, sizeof date, "%s-%02u-%02u", year.c_str(), e.time.month, e.time.day);
    // A negative hour means a date without a time, and the text then ends after the day, as in
    // "2023-03-05". Otherwise the time is appended at the terminator, with only the rest of the
    // buffer as its bound.
    if (e.time.hour >= 0)
      std::snprintf(date + std::strlen(date), sizeof date - std::strlen(date), " %02d:%02d", e.time.hour,
                    e.time.minute);
  }
  // The bars on both sides of the name make blanks at its ends count in the comparison: "F|trail
  // |file" differs from "F|trail|file".
  return std::string(1, list) + "|" + std::string(e.name) + "|" + kKinds[static_cast<int>(e.kind)] + "|" + size +
         "|" + date + "|" + std::string(e.linkTarget);
}

// The list's letter, "D" or "F", goes in front of each record, so a row also checks which list an
// entry landed in, apart from its kind.
Lines Records(char list, const ListBox& box) {
  Lines out;
  for (int i = 0; i < box.count(); ++i) {
    std::optional<DirEntry> e = box.entry(i);
    // An item without a record still takes its place in the result, with its shown text. It can't
    // equal an expected record, so the row fails and the message says which item it was.
    out.push_back(e ? Describe(list, *e) : list + std::string("|no record: ") + box.text(i));
  }
  return out;
}

// One line of a listing and what must come of it. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique within its table. Empty records
// mean that the line is no entry at all.
struct Row {
  const char* name;
  uint16_t type;
  std::string line;
  Lines records;  // directories first, then files, each in list order
  // Last and with a default, so that only a row that wants links among the directories has to give
  // it.
  uint16_t vlink = 0;
};

// Without this, GoogleTest would print the row as raw bytes; with it, a failure names the row.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// kRows is built from this string at start-up, and objects of one file are built in the order they
// stand in, so this one has to stay above the table.
const std::string kFields = "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 ";

// The number in each row is the host type, which picks the rule. A "?" is as much an expectation
// as a value: the rule must leave that field unknown. Two-digit years fall in either century, 94
// giving 1994 and 04 giving 2004. Times become 24-hour ones, 10:30PM giving 22:30 and 12:05AM
// giving 00:05. The comma in "1,234" is dropped, and so is the slash or backslash that ends a
// directory's name. 4831838208 is more than 32 bits can hold.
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
    {"pc_tcp", 6002, "1234 12-24-94 10:30 readme.txt   extra words", {"F|readme.txt|file|1234|1994-12-24 10:30|"}},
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

// The shapes that servers in use today write, family by family.
const std::vector<Row> kShapeRows = {
    // Unix style: month names of other languages, either order, with or without a dot.
    {"german_okt_with_dot", 6000, "-rw-r--r--   1 ftp ftp  100 Okt. 24 10:30 bericht.txt",
     {"F|bericht.txt|file|100|-10-24 10:30|"}},
    {"german_juli_whole_word", 6010, "-rw-r--r--   1 ftp ftp  100 Juli 3 2004 a.txt", {"F|a.txt|file|100|2004-07-03|"}},
    {"german_day_first_with_dot", 6000, "-rw-r--r--   1 ftp ftp  100 19. Sep 13:24 b.txt",
     {"F|b.txt|file|100|-09-19 13:24|"}},
    {"german_mai_directory", 6000, "drwxr-xr-x   2 ftp ftp 4096 Mai 5 2003 Ordner", {"D|Ordner|dir|4096|2003-05-05|"}},
    {"french_day_first_year", 6000, "-rw-r--r--   1 ftp ftp  100 01 oct 2004 c.txt", {"F|c.txt|file|100|2004-10-01|"}},
    {"french_fevr_accent", 6000, "-rw-r--r--   1 ftp ftp  100 12 f\xc3\xa9vr. 2010 d.txt",
     {"F|d.txt|file|100|2010-02-12|"}},
    {"spanish_ene", 6000, "-rw-r--r--   1 ftp ftp  100 ene 9 2011 e.txt", {"F|e.txt|file|100|2011-01-09|"}},
    {"italian_giu", 6000, "-rw-r--r--   1 ftp ftp  100 giu 9 11:05 f.txt", {"F|f.txt|file|100|-06-09 11:05|"}},
    {"dutch_mrt", 6000, "-rw-r--r--   1 ftp ftp  100 mrt 30 2009 g.txt", {"F|g.txt|file|100|2009-03-30|"}},
    {"swedish_maj", 6000, "-rw-r--r--   1 ftp ftp  100 maj 2 2012 h.txt", {"F|h.txt|file|100|2012-05-02|"}},
    {"hungarian_szept", 6000, "-rw-r--r--   1 ftp ftp  100 szept 7 2015 i.txt", {"F|i.txt|file|100|2015-09-07|"}},
    {"russian_utf8", 6000, "-rw-r--r--   1 ftp ftp  100 \xd0\xb4\xd0\xb5\xd0\xba 24 2001 j.txt",
     {"F|j.txt|file|100|2001-12-24|"}},
    {"russian_koi8r", 6000, "-rw-r--r--   1 ftp ftp  100 \xc1\xd7\xc7 5 10:00 k.txt",
     {"F|k.txt|file|100|-08-05 10:00|"}},
    {"russian_cp1251", 6000, "-rw-r--r--   1 ftp ftp  100 \xec\xe0\xff 9 2007 l.txt",
     {"F|l.txt|file|100|2007-05-09|"}},
    {"time_then_year", 6000, "-rw-r--r--   1 ftp ftp  100 29 Jul 02:27 2014 m.txt",
     {"F|m.txt|file|100|2014-07-29 02:27|"}},
    // Numeric and CJK dates.
    {"iso_date_and_time", 6000, "-rw-r--r--   1 ftp ftp  100 2005-06-07 21:22 n.txt",
     {"F|n.txt|file|100|2005-06-07 21:22|"}},
    {"slashed_year_first", 6000, "-rw-r--r--   1 ftp ftp  100 1999/10/12 17:12 o.txt",
     {"F|o.txt|file|100|1999-10-12 17:12|"}},
    {"day_first_year_last", 6000, "-rw-r--r--   1 ftp ftp  100 24-04-2003 17:12 p.txt",
     {"F|p.txt|file|100|2003-04-24 17:12|"}},
    {"dotted_date_alone", 6000, "-rw-r--r--   1 ftp ftp  100 2004.07.15 q.txt", {"F|q.txt|file|100|2004-07-15|"}},
    {"month_day_then_year", 6000, "-rw-r--r--   1 ftp ftp  100 09-26 2000 r.txt", {"F|r.txt|file|100|2000-09-26|"}},
    {"month_day_then_time", 6000, "-rw-r--r--   1 ftp ftp  100 09-26 13:45 s.txt", {"F|s.txt|file|100|-09-26 13:45|"}},
    {"day_month_name_year", 6000, "-rw-r--r--   1 ftp ftp  100 01-jun-99 t.txt", {"F|t.txt|file|100|1999-06-01|"}},
    {"cjk_utf8_fields", 6000, "-rw-r--r--   1 ftp ftp  100 10\xe6\x9c\x88 12\xe6\x97\xa5 17:12 u.txt",
     {"F|u.txt|file|100|-10-12 17:12|"}},
    {"cjk_utf8_year_glued", 6000,
     "-rw-r--r--   1 ftp ftp  100 2003\xe5\xb9\xb4""10\xe6\x9c\x88""12\xe6\x97\xa5 v.txt",
     {"F|v.txt|file|100|2003-10-12|"}},
    {"korean_utf8", 6000, "-rw-r--r--   1 ftp ftp  100 3\xec\x9b\x94 4\xec\x9d\xbc 2009 w.txt",
     {"F|w.txt|file|100|2009-03-04|"}},
    {"korean_euc_kr_with_time", 6000, "-rw-r--r--   1 ftp ftp  100 3\xbf\xf9 4\xc0\xcf 08:15 x.txt",
     {"F|x.txt|file|100|-03-04 08:15|"}},
    {"chinese_gbk", 6000, "drwxr-xr-x   2 ftp ftp 4096 7\xd4\xc2 8\xc8\xd5 09:30 dir", {"D|dir|dir|4096|-07-08 09:30|"}},
    {"japanese_shift_jis", 6000, "-rw-r--r--   1 ftp ftp  100 11\x8c\x8e 30\x93\xfa 12:00 y.txt",
     {"F|y.txt|file|100|-11-30 12:00|"}},
    // Netware, missing and merged fields, sizes with units.
    {"netware_directory", 6000, "d [RWCEAFMS] admin                 512 Apr 03 10:30 Public Files",
     {"D|Public Files|dir|512|-04-03 10:30|"}},
    {"netware_file", 6000, "- [R----F--] jdoe                 1024 Dec 24  1999 notes.txt",
     {"F|notes.txt|file|1024|1999-12-24|"}},
    {"no_link_count", 6000, "-rw-r--r-- ftp ftp 1234 Dec 24 10:30 no links.txt",
     {"F|no links.txt|file|1234|-12-24 10:30|"}},
    {"no_owner_no_group", 6000, "-rw-r--r-- 1 1234 Dec 24 10:30 bare.txt", {"F|bare.txt|file|1234|-12-24 10:30|"}},
    {"owner_with_blank", 6000, "-rw-r--r-- 1 John Smith users 1234 Dec 24 10:30 his.txt",
     {"F|his.txt|file|1234|-12-24 10:30|"}},
    {"size_glued_to_group", 6000, "-rw-r--r-- 1 owner staff12345678 Dec 24 10:30 glued.txt",
     {"F|glued.txt|file|12345678|-12-24 10:30|"}},
    {"size_in_kilobytes", 6000, "-rw-r--r-- 1 ftp ftp 33.5k Dec 24 10:30 small.bin",
     {"F|small.bin|file|34304|-12-24 10:30|"}},
    {"size_in_megabytes", 6010, "-rw-r--r-- 1 ftp ftp 61.8M Dec 24 10:30 big.bin",
     {"F|big.bin|file|64801996|-12-24 10:30|"}},
    // Devices, sockets, pipes, other mode letters: files.
    {"character_device", 6000, "crw-rw-rw-   1 root root   1,   3 Dec 24 10:30 null", {"F|null|file|?|-12-24 10:30|"}},
    {"block_device_glued_numbers", 6010, "brw-rw----   1 root disk   8,0 Dec 24 10:30 sda",
     {"F|sda|file|?|-12-24 10:30|"}},
    {"socket", 6000, "srwxrwxrwx   1 root root      0 Dec 24 10:30 log.sock", {"F|log.sock|file|0|-12-24 10:30|"}},
    {"pipe", 6010, "prw-r--r--   1 root root      0 Dec 24 10:30 fifo", {"F|fifo|file|0|-12-24 10:30|"}},
    {"plan9_append_only", 6000, "a-rw-r--r-- M 0 glenda glenda 77 Dec 24 10:30 log",
     {"F|log|file|77|-12-24 10:30|"}},
    {"unknown_type_mark", 6000, "?rw-r--r--   1 ftp ftp   5 Dec 24 10:30 odd", {"F|odd|file|5|-12-24 10:30|"}},
    {"no_mode_at_all", 6000, "?rw-r--r   1 ftp ftp   5 Dec 24 10:30 odd", {}},
    {"unknown_type_letter", 6000, "Xrw-r--r--   1 ftp ftp   5 Dec 24 10:30 odd", {"F|odd|file|5|-12-24 10:30|"}},
    // Blanks around names.
    {"leading_blanks_kept", 6000, "-rw-r--r--   1 ftp ftp   5 Dec 24  2020   indented",
     {"F|  indented|file|5|2020-12-24|"}},
    {"leading_blank_kept_wide", 6000, "-rw-r--r--   1 ftp ftp   5 Okt 24 2020  indented",
     {"F| indented|file|5|2020-10-24|"}},
    {"trailing_blanks_kept_wide", 6000, "-rw-r--r--   1 ftp ftp   5 Okt 24 2020 spaced  ",
     {"F|spaced  |file|5|2020-10-24|"}},
    // Lines that are no entry.
    {"ls_permission_denied", 6000, "ls: secret: Permission denied", {}},
    {"ftpd_permission_denied", 6010, "ftpd: .: Permission denied", {}},
    {"total_line", 6010, "total 1234", {}},
    {"recursive_heading", 6000, "pub/docs:", {}},
    {"recursive_heading_d", 6000, "docs:", {}},
    {"entry_without_name", 6000, "-rw-r--r--   1 ftp ftp   5 Dec 24 10:30", {}},
    {"entry_without_name_standard", 6010, "drwxr-xr-x   1 ftp ftp   5 Dec 24 10:30", {}},
    {"wide_entry_without_name", 6000, "-rw-r--r--   1 ftp ftp   5 Okt 24 10:30", {}},
    // OS/2.
    {"os2_directory_with_blanks", 6003, "         0           DIR   04-23-103  10:43  My Folder",
     {"D|My Folder|dir|0|2003-04-23 10:43|"}},
    {"os2_file_with_attribute", 6003, "      1234      A          12-24-99  10:30  read me.txt",
     {"F|read me.txt|file|1234|1999-12-24 10:30|"}},
    {"os2_file_without_attribute", 6003, "       512                 01-02-104  09:05  new.cmd",
     {"F|new.cmd|file|512|2004-01-02 09:05|"}},
    {"os2_date_without_name", 6003, "         0           DIR   04-23-103  10:43", {}},
    // DOS / IIS.
    {"iis_time_without_name", 6016, "12-24-94  10:30AM       <DIR>", {}},
    {"iis_file_without_name", 6016, "12-24-94  10:30AM            1234", {}},
    {"iis_blank_before_pm", 6016, "12-24-94  10:30 PM  1234 late.txt", {"F|late.txt|file|1234|1994-12-24 22:30|"}},
    {"iis_directory_blank_before_am", 6016, "12-24-2004  09:15 AM  <DIR>  Old Stuff",
     {"D|Old Stuff|dir|?|2004-12-24 09:15|"}},
    // AS/400 objects besides members, dates in any order.
    {"as400_directory", 6017, "QSYS          8192 12/24/94 10:30:00 *DIR       docs/", {"D|docs|dir|?|?|"}},
    {"as400_library", 6017, "QSYS         20480 24/12/94 10:30:00 *LIB       MYLIB", {"D|MYLIB|dir|?|?|"}},
    {"as400_stream_file_path", 6017, "QPGMR        1234 94/12/24 10:30:00 *STMF      /home/qpgmr/report one.txt",
     {"F|report one.txt|file|?|?|"}},
    {"as400_stream_file_dotted_date", 6017, "QPGMR          12 24.12.94 10:30:00 *STMF      notes.txt",
     {"F|notes.txt|file|?|?|"}},
    {"as400_type_without_name", 6017, "QSYS          8192 12/24/94 10:30:00 *DIR", {}},
    {"as400_file", 6017, "QPGMR       45056 12/24/94 10:30:00 *FILE      PAYLIB/QRPGSRC", {"F|PAYLIB/QRPGSRC|file|?|?|"}},
    {"as400_file_day_first", 6017, "QPGMR       45056 24/12/94 10:30:00 *FILE      PAYLIB/INVOICES", {"F|PAYLIB/INVOICES|file|?|?|"}},
    {"as400_file_by_path", 6017, "QPGMR       45056 94/12/24 10:30:00 *FILE      /QSYS.LIB/PAYLIB.LIB/ORDERS.FILE",
     {"F|ORDERS.FILE|file|?|?|"}},
    {"as400_member_after_type", 6017, "QPGMR                               *MEM       PAYLIB/QRPGSRC.CALCPAY",
     {"F|PAYLIB/QRPGSRC.CALCPAY|file|?|?|"}},
    {"as400_unix_line", 6017, "drwxrwsrwx   3 QSYS     0           8192 Dec 24 10:30 home", {"D|home|dir|8192|-12-24 10:30|"}},
    // IBM MVS: members, load modules, data sets of every kind.
    {"mvs_member_statistics", 6018, "PAYCALC   01.03 2019/02/11 2021/07/30 14:22    57    40     0 JSMITH",
     {"F|PAYCALC|file|?|?|"}},
    {"mvs_load_module", 6018, "CALCRATE  0004A0 00002C          00 FO             RN RU            31    ANY",
     {"F|CALCRATE|file|?|?|"}},
    {"mvs_load_module_alias", 6018, "CRATE     0004A0 00002C CALCRATE 00 FO             RN RU            31    ANY",
     {"F|CRATE|file|?|?|"}},
    {"mvs_migrated", 6018, "Migrated                                                OLD.REPORTS.Y2001",
     {"F|OLD.REPORTS.Y2001|file|?|?|"}},
    {"mvs_migrated_without_name", 6018, "Migrated", {}},
    {"mvs_arcive", 6018, "ARCIVE Not Direct Access Device                         BACKUP.WEEKLY.G0012V00",
     {"F|BACKUP.WEEKLY.G0012V00|file|?|?|"}},
    {"mvs_vsam", 6018, "VOL001 3390                                      VSAM  CUST.MASTER.KSDS",
     {"F|CUST.MASTER.KSDS|file|?|?|"}},
    {"mvs_tape", 6018, "Tape                                             TAPE.ARCHIVE.Y2020", {"F|TAPE.ARCHIVE.Y2020|file|?|?|"}},
    {"mvs_longer_unit", 6018, "WORK01 SYSALLDA 2021/03/04  1    9  FB      80 27920  PO  TEAM.JCL.CNTL",
     {"D|TEAM.JCL.CNTL|dir|?|?|"}},
    {"mvs_longer_unit_file", 6018, "WORK01 SYSALLDA 2021/03/04  1    9  FB      80 27920  PS  TEAM.JCL.OUT",
     {"F|TEAM.JCL.OUT|file|?|?|"}},
    {"mvs_pdse", 6018, "WORK02 3390   2021/03/04  1   45  U        0 32760  PO-E  TEAM.LOADLIB", {"D|TEAM.LOADLIB|dir|?|?|"}},
    {"mvs_data_set_heading", 6018, "Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname", {}},
    {"mvs_member_heading", 6018, "Name     VV.MM   Created       Changed      Size  Init   Mod   Id", {}},
    {"mvs_load_heading", 6018, " Name      Size   TTR   Alias-of AC --------- Attributes --------- Amode Rmode", {}},
    {"mvs_load_heading_unindented", 6018, "Name      Size   TTR   Alias-of AC --------- Attributes --------- Amode Rmode", {}},
    {"mvs_unix_file_system", 6018, "-rw-r--r--   1 OMVSKERN SYS1        1234 Mar  4 09:15 profile.sh",
     {"F|profile.sh|file|1234|-03-04 09:15|"}},
    // Other families hand the lines of Unix and DOS shapes to the Unix rule.
    {"vms_unix_line", 6011, "drwxr-xr-x   2 system   system       512 Jan  2 03:04 sub dir", {"D|sub dir|dir|512|-01-02 03:04|"}},
    {"gcos_dos_line", 6023, "12-24-94  10:30AM                 1234 report.txt", {"F|report.txt|file|1234|1994-12-24 10:30|"}},
    {"gcos_no_shape_no_entry", 6023, "  garbage that fits nothing", {}},
    // VMS and VM/CMS.
    {"vms_disk_heading", 6011, "DISK$USER:[ANONYMOUS]", {}},
    {"vms_bare_name_with_version", 6011, "NAME.EXT;1", {"F|NAME.EXT;1|file|?|?|"}},
    {"vms_bare_directory", 6012, "NAME.DIR;1", {"D|NAME|dir|?|?|"}},
    {"vms_unknown_size", 6011, "SECRET.DAT;2      ******  24-DEC-1994 10:30", {"F|SECRET.DAT;2|file|?|?|"}},
    {"vm_cms_heading", 6004, "Filename FileType  Fm Format Lrecl  Records   Blocks  Date      Time", {}},
    {"vm_cms_heading_upper_case", 6004, "FILENAME FILETYPE  FM FORMAT LRECL  RECORDS   BLOCKS", {}},
};

// Adds a row to the listing fixture. GoogleTest builds a new fixture object for each row, so SetUp
// and TearDown run around each one and no row sees the lists of another.
class ListingRecordTest : public ListingTest, public ::testing::WithParamInterface<Row> {};

// With information shown or not, the records are the same.
TEST_P(ListingRecordTest, EveryItemReadsBackAsItsRecord) {
  const Row& row = GetParam();
  // Both passes share one fixture and compare with the same expected records. The list's text
  // changes with LONGDIR, so a record that was read back from the shown text would differ between
  // them.
  for (uint16_t longdir : {uint16_t{0}, uint16_t{1}}) {
    SCOPED_TRACE(longdir ? "LONGDIR 1" : "LONGDIR 0");
    // ParseListingLine handles a single line and adds to the lists as they are, so the entries of
    // the first pass have to be removed by hand before the second.
    dirs.resetContent();
    files.resetContent();
    settings.LONGDIR = longdir;
    // VLINK decides the list but not the kind: a link shown as a directory is expected as "D|my
    // bin|link|...", with its target kept.
    settings.VLINK = row.vlink;
    currentProfile.hostType = row.type;
    char line[kListingLineSize];
    // The parser takes a writable line, so each pass copies the row's text afresh. The copy isn't
    // bounded: a row's line must be shorter than kListingLineSize.
    std::strcpy(line, row.line.c_str());
    ParseListingLine(line);
    // Directories go first whatever their place in the line. In the row ka9q_two_entries the file
    // stands on the left, yet "D|src" is expected before "F|autoexec.bat".
    Lines got = Records('D', dirs);
    for (const std::string& r : Records('F', files)) got.push_back(r);
    // Whole lists are compared, so an extra entry fails the row as well as a wrong one, and a
    // heading or an error line must leave both lists empty.
    EXPECT_EQ(got, row.records);
  }
}

// The last argument names each test after its row instead of its index, so a single row can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Rows, ListingRecordTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Shapes, ListingRecordTest, ::testing::ValuesIn(kShapeRows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

// The list shows what it always showed; the record keeps the name whole.
TEST_F(ListingTest, ANameEndingInABlankIsShownWithoutItAndKeptWhole) {
  // LONGDIR is on because the shown text and the kept name are to be compared where the name is
  // padded to its column.
  settings.LONGDIR = 1;
  currentProfile.hostType = 6010;
  char line[kListingLineSize];
  // The carriage return belongs to the line end and must not reach the name, while the two blanks
  // before it do.
  std::strcpy(line, (kFields + "trail  \r").c_str());
  ParseListingLine(line);
  // "trail" and 7 blanks fill the 12 columns. The name's own two blanks can't be told from this
  // padding, so the shown text alone wouldn't give the name back.
  EXPECT_EQ(files.entries(), Lines{"trail       \t| Dec 24 1030 1234"});
  // The name has to come from the record: using the shown one would ask the server for "trail",
  // which is another file.
  EXPECT_EQ(ListEntryName(files, 0), "trail  ");
}

// The UNIX (standard) information shows the whole size, in 8 columns and wider.
TEST_F(ListingTest, UnixStandardInformationShowsSizesOfAnyLengthWhole) {
  settings.LONGDIR = 1;
  currentProfile.hostType = 6010;
  // The sizes fill less than 8 columns, exactly 8, and 9, then go beyond 32 bits, and end with the
  // greatest number that 64 bits hold.
  for (const char* size : {"1", "12345678", "100000000", "4831838208", "18446744073709551615"}) {
    // The expectation below is a list of one entry, so the one from the size before has to go.
    files.resetContent();
    char line[kListingLineSize];
    // The size is set flush right in at least 8 columns: "1" gets seven blanks before it, and a
    // longer size pushes the date and the name to the right.
    std::snprintf(line, sizeof line, "-rw-r--r--   1 ftp      ftp      %8s Dec 24 10:30 f", size);
    ParseListingLine(line);
    // The blanks before a short size aren't shown: the size follows the time after a single blank,
    // whatever its width in the line.
    EXPECT_EQ(files.entries(), Lines{"f           \t| Dec 24 1030 " + std::string(size)}) << size;
  }
}

// Lines are read many columns at a time: fields and names that begin, end
// or run across any column give the same record, and so do sizes of any
// number of digits, those beyond 64 bits unknown.
TEST_F(ListingTest, FieldsAreReadWholeWhereverTheyStandInTheLine) {
  // This rule reads the size and the date into the record, so a field cut short or read from the
  // wrong column shows up in the comparison.
  currentProfile.hostType = 6010;
  const std::string digits = "12345678901234567890";
  // Each further letter of the owner moves all that follows by one column. Counted from 0, the
  // owner starts at column 13 and the size after " grp ", so the size begins at columns 19 to 88
  // in turn.
  for (std::size_t owner = 1; owner <= 70; ++owner) {
    // Lengths just below, at and above 8 digits, then 19 digits, which always fit in 64 bits, and
    // 20, which may not.
    for (std::size_t n : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{19},
                          std::size_t{20}}) {
      files.resetContent();
      // The 20-digit size has to be all nines. The 20 digits of the string above,
      // 12345678901234567890, are still below 18446744073709551615 and would be a known size.
      const std::string size = n < 20 ? digits.substr(0, n) : std::string(n, '9');
      // The name "a b" has a blank inside, so a name that ends at the first blank or starts a
      // column late is noticed too.
      const std::string line = "-rw-r--r-- 1 " + std::string(owner, 'o') + " grp " + size + " Dec 24 10:30 a b";
      char buffer[kListingLineSize];
      std::strcpy(buffer, line.c_str());
      ParseListingLine(buffer);
      // A size too large for 64 bits makes only the size unknown: the entry is still listed, with
      // its name and date. The line is printed on failure, since the two loops don't otherwise say
      // where they stand.
      EXPECT_EQ(Records('F', files), Lines{"F|a b|file|" + (n < 20 ? size : "?") + "|-12-24 10:30|"}) << line;
    }
  }
}

}  // namespace
