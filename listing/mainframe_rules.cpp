// The rules for minicomputer and mainframe servers: VMS and RSX-11M, the IBM
// hosts, BULL GCOS, CDC Cyber and the Rational R1000.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

#include "ftp/server_types.h"
#include "listing/listing_parser.h"
#include "listing/listing_rules.h"
#include "listing/listing_state.h"
#include "listing/listing_text.h"
#include "core/session_profile.h"

namespace {

// IBM VM: file name and type in two 8-column fields, the file mode letter at 18.
constexpr int kVmModeColumn = 18;
constexpr int kVmInfoColumn = 19;
// IBM MVS: the data set name from column 54.
constexpr std::size_t kMvsNameColumn = 54;
constexpr int kMvsInfoEnd = 53;
constexpr int kMvsMemberEnd = 9;
// BULL GCOS, CDC Cyber.
constexpr int kGcosInfoColumn = 14;
constexpr std::size_t kCyberMinLength = 40;
constexpr int kCyberNameEnd = 14;

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Servers that repeat the current directory before each name.
char* AfterRemoteDir(char* name) {
  const std::string& dir = listingState.currentRemoteDir;
  return std::strncmp(name, dir.c_str(), dir.size()) == 0 && strnlen(name, dir.size()) == dir.size()
             ? name + dir.size()
             : name;
}

// MVS/KNET data set names may begin with the user id and ".".
char* AfterUserId(char* name) {
  const std::string& user = currentProfile.userId;
  for (std::size_t i = 0; i < user.size(); ++i)
    if (name[i] == '\0' || FoldCase(name[i]) != FoldCase(user[i])) return name;
  return name[user.size()] == '.' ? name + user.size() + 1 : name;
}

// The first blank or tab is ended; returns what followed it ("" when none).
char* SplitAtFirstBlank(char* line) {
  char* gap = std::strpbrk(line, " \t");
  if (!gap) return line + std::strlen(line);
  *gap = '\0';
  return gap + 1;
}

}  // namespace

void VmsRule(char* line, std::size_t length, uint16_t hostType) {
  char* semicolon = std::strchr(line, ';');
  if (line[0] == ' ' || !semicolon) return;
  *semicolon = '\0';
  char* name = line;
  std::size_t nameLength = static_cast<std::size_t>(semicolon - line);
  if (nameLength > 4 && std::memcmp(semicolon - 4, ".DIR", 4) == 0) {
    semicolon[-4] = '\0';
    nameLength -= 4;
    if (hostType == kHostRsx11m) {
      // 001002 is the directory [001,002]; a shorter name gives what it has.
      char uic[16];
      std::snprintf(uic, sizeof uic, "[%3.3s,%3.3s]", name, name + (nameLength < 3 ? nameLength : 3));
      AddRemoteDir(uic);
    } else {
      AddRemoteDir(AfterRemoteDir(name));
    }
    return;
  }
  *semicolon = ';';
  char* info = NextField(semicolon);
  char* end = semicolon + 1;
  while (IsDigit(*end)) ++end;
  *end = '\0';
  if (char* gap = std::strpbrk(name, " \t")) *gap = '\0';
  AddRemoteFile(hostType == kHostRsx11m ? name : AfterRemoteDir(name), info);
}

void IbmVmRule(char* line, std::size_t length, uint16_t hostType) {
  // The heading of a CMS listing is no file.
  if (strncasecmp(line, "Filename", 8) == 0 && strncasecmp(NextField(line), "FileType", 8) == 0) return;
  char mode = length > kVmModeColumn ? line[kVmModeColumn] : '\0';
  // The text from column 19 on is never touched below.
  const char* info = length > kVmInfoColumn ? line + kVmInfoColumn : "";
  EndAt(line, kVmModeColumn);
  RemoveTrailingBlanks(line);
  if (char* blank = std::strchr(line, ' ')) {
    *blank = '.';
    char* next = blank + 1;
    while (*next == ' ') ++next;
    std::memmove(blank + 1, next, std::strlen(next) + 1);
  }
  if (line[0] == '\0' || line[0] == ' ' || line[0] == '\t') return;
  const std::string& dir = listingState.currentRemoteDir;
  if (StartsWith(line, dir.c_str())) {
    if (std::strlen(line) == kVmModeColumn) {
      // Nothing moved, so with the mode letter back the line is whole again.
      line[kVmModeColumn] = mode;
      char* blank = std::strchr(line, ' ');
      info = nullptr;
      if (blank) {
        *blank = '\0';
        info = blank + 1;
      }
    }
    AddRemoteFile(line + strnlen(line, dir.size()), info);
    return;
  }
  unsigned char first = static_cast<unsigned char>(line[0]);
  if (first == '.' || first < 0x20 || first >= 0x80)
    AddRemoteFile(RemoveBlanks(line + 1), info);
  else
    AddRemoteFile(line, info);
}

namespace {

// The headings of MVS lists: data sets ("Volume Unit ... Dsname"), members
// with statistics ("Name VV.MM Created ...") and load modules ("Name Size
// TTR Alias-of ..."), whether or not they begin with a blank.
bool IsMvsHeading(const char* line) {
  const char* p = line;
  while (*p == ' ') ++p;
  if (StartsWith(p, "Volume ") && std::strstr(p, "Dsname")) return true;
  return StartsWith(p, "Name ") && (std::strstr(p, "VV.MM") || std::strstr(p, " TTR"));
}

bool IsHexField(const char* field, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(field[i]))) return false;
  return length > 0;
}

// A load module's member line: the name, its size and TTR in six hexadecimal
// digits each, the alias column (the member it is an alias of, or blank), the
// authorisation code and attributes. The name is the first field.
bool AddMvsLoadModule(char* line) {
  char* size = NextField(line);
  std::size_t nameLength = std::strcspn(line, " \t");
  std::size_t sizeLength = std::strcspn(size, " \t");
  char* ttr = NextField(size);
  if (nameLength == 0 || nameLength > 8 || sizeLength != 6 || !IsHexField(size, 6) || std::strcspn(ttr, " \t") != 6 ||
      !IsHexField(ttr, 6))
    return false;
  line[nameLength] = '\0';
  AddRemoteFile(line, nullptr);
  return true;
}

// The organisation column of a data set line, just before its name.
bool IsDataSetOrganisation(std::string_view field) {
  static constexpr std::string_view kOrganisations[] = {"PS", "PO", "PO-E", "PS-E", "POU", "PSU",
                                                        "DA", "DAU", "IS",   "ISU",  "VS"};
  for (std::string_view o : kOrganisations)
    if (field == o) return true;
  return false;
}

// The data set name from column 54. Where a longer volume or unit pushed
// the columns to the right, the text there holds more than the name (which
// never holds a blank): the name is then the last field, after the
// organisation.
char* DataSetName(char* line) {
  char* name = line + kMvsNameColumn;
  while (*name == ' ') ++name;
  if (!std::strpbrk(name, " \t")) return name;
  char* last = std::strrchr(name, ' ');
  char* organisationEnd = last;
  while (organisationEnd > line && organisationEnd[-1] == ' ') --organisationEnd;
  char* organisation = organisationEnd;
  while (organisation > line && organisation[-1] != ' ') --organisation;
  if (!IsDataSetOrganisation({organisation, static_cast<std::size_t>(organisationEnd - organisation)})) return name;
  return last + 1;
}

bool IsPartitioned(const char* line) { return std::strstr(line, " PO ") || std::strstr(line, " PO-E "); }

// Lines the data set rule leaves out that still name a data set: migrated
// ones, those on a device that is no disk (ARCIVE, tape), VSAM clusters. Each
// is a file named by its last field; the first word alone is none.
bool AddMvsOtherDataSet(char* line) {
  bool other = StartsWith(line, "Migrated") || StartsWith(line, "Tape ") || std::strstr(line, "Not Direct Acc") ||
               std::strstr(line, " VSAM ");
  if (!other) return false;
  if (std::strpbrk(line, " \t")) {
    char* name = LastWord(line);
    if (name != line && std::strcmp(name, "VSAM") != 0) AddRemoteFile(name, nullptr);
  }
  return true;
}

}  // namespace

void MvsRule(char* line, std::size_t length, uint16_t hostType) {
  if (line[0] == ' ' || IsMvsHeading(line) || AddMvsLoadModule(line)) return;
  // A tape's data set has no disk columns: its name stands where it will.
  if (StartsWith(line, "Tape ") && AddMvsOtherDataSet(line)) return;
  if (length > kMvsNameColumn && !StartsWith(line, "Migrated") && !std::strstr(line, "Not Direct Acc") &&
      !std::strstr(line, " VSAM ") && !std::strstr(line, "Lrecl")) {
    if (IsPartitioned(line)) {
      AddRemoteDir(DataSetName(line));
    } else if (line[kMvsMemberEnd] == ' ' && IsDigit(line[kMvsMemberEnd + 1])) {
      line[kMvsMemberEnd] = '\0';
      AddRemoteFile(line, line + kMvsMemberEnd + 1);
    } else {
      char* name = DataSetName(line);
      if (name > line) name[-1] = '\0';
      EndAt(line, kMvsInfoEnd);
      AddRemoteFile(name, line);
    }
    return;
  }
  if (AddMvsOtherDataSet(line)) return;
  if (length <= kMvsMemberEnd || line[kMvsMemberEnd] == ' ') {
    EndAt(line, kMvsMemberEnd);
    AddRemoteFile(line, nullptr);
  }
}

void MvsKnetRule(char* line, std::size_t length, uint16_t hostType) {
  char* rest = SplitAtFirstBlank(line);
  char* name = AfterUserId(line);
  if (std::strstr(rest, " PO "))
    AddRemoteDir(name);
  else
    AddRemoteFile(name, rest);
}

namespace {

// The AS/400 object lines besides members: owner, size, date, time, then
// the type and the name. Libraries and directories are directories; a
// stream file named by its path shows its last part.
bool As400Object(char* line) {
  struct ObjectType {
    const char* field;
    bool directory;
  };
  static constexpr ObjectType kTypes[] = {
      {" *DIR ", true}, {" *LIB ", true}, {" *STMF ", false}, {" *FILE ", false}};
  for (const ObjectType& type : kTypes) {
    char* at = std::strstr(line, type.field);
    if (!at) continue;
    char* name = at + std::strlen(type.field);
    while (*name == ' ') ++name;
    if (*name == '\0') return true;
    bool slash = RemoveTrailingSlash(name);
    // A stream file named by its path shows its last part, and so does a
    // file named from the root; "LIB/FILE" is how a file of a library is named.
    if (!type.directory && (type.field[2] == 'S' || name[0] == '/')) {
      if (char* last = std::strrchr(name, '/')) name = last + 1;
    }
    if (type.directory || slash)
      AddRemoteDir(name);
    else
      AddRemoteFile(name, nullptr);
    return true;
  }
  return false;
}

}  // namespace

void As400Rule(char* line, std::size_t length, uint16_t hostType) {
  char* member = std::strstr(line, "*MEM");
  if (!member) {
    As400Object(line);
    return;
  }
  // Servers list the owner, "*MEM" and then the member's name; a name before
  // "*MEM" with nothing after it is the member.
  char* after = member + 4;
  while (*after == ' ' || *after == '\t') ++after;
  if (*after != '\0' && (member == line || member[-1] == ' ' || member[-1] == '\t')) {
    if (char* end = std::strpbrk(after, " \t")) *end = '\0';
    AddRemoteFile(after, nullptr);
    return;
  }
  *member = '\0';
  AddRemoteFile(LastWord(line), nullptr);
}

void GcosRule(char* line, std::size_t length, uint16_t hostType) {
  char* name = LastWord(line);
  EndBeforeWord(line, name);
  if (strnlen(line, 4) <= 3 || name[0] == '\0') return;
  if (StartsWith(line, " d "))
    AddRemoteDir(name);
  else if (StartsWith(line, " - "))
    AddRemoteFile(name, TextFrom(line, kGcosInfoColumn));
}

void CdcCyberRule(char* line, std::size_t length, uint16_t hostType) {
  if (std::strlen(line) <= kCyberMinLength || !(IsDigit(line[36]) || IsDigit(line[37]))) return;
  line[kCyberNameEnd] = '\0';
  char* name = line;
  while (*name == ' ') ++name;
  AddRemoteFile(name, nullptr);
}

void R1000Rule(char* line, std::size_t length, uint16_t hostType) {
  char* rest = SplitAtFirstBlank(line);
  while (*rest == ' ') ++rest;
  if (std::strstr(rest, "DIRECTORY") || std::strstr(rest, "WORLD"))
    AddRemoteDir(line);
  else if (!std::strstr(rest, "SESSION"))
    AddRemoteFile(line, rest);
}
