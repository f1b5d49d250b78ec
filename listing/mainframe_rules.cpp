// The rules for minicomputer and mainframe servers: VMS and RSX-11M, the IBM
// hosts, BULL GCOS, CDC Cyber and the Rational R1000.
#include <cstdio>
#include <cstring>
#include <string>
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

// The data set name from its column. Some servers shift the columns by a
// character or two; a data set name never holds a blank, so blanks in front
// of it belong to the columns.
char* MvsDataSetName(char* line) {
  char* name = line + kMvsNameColumn;
  while (*name == ' ') ++name;
  return name;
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

void MvsRule(char* line, std::size_t length, uint16_t hostType) {
  if (length > kMvsNameColumn && !StartsWith(line, "Migrated") && !std::strstr(line, "Not Direct Acc") &&
      !std::strstr(line, " VSAM ") && !std::strstr(line, "Lrecl") && line[0] != ' ') {
    if (std::strstr(line, " PO ")) {
      AddRemoteDir(MvsDataSetName(line));
    } else if (line[kMvsMemberEnd] == ' ' && IsDigit(line[kMvsMemberEnd + 1])) {
      line[kMvsMemberEnd] = '\0';
      AddRemoteFile(line, line + kMvsMemberEnd + 1);
    } else {
      line[kMvsInfoEnd] = '\0';
      AddRemoteFile(MvsDataSetName(line), line);
    }
    return;
  }
  if (line[0] == ' ') return;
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
  static constexpr ObjectType kTypes[] = {{" *DIR ", true}, {" *LIB ", true}, {" *STMF ", false}};
  for (const ObjectType& type : kTypes) {
    char* at = std::strstr(line, type.field);
    if (!at) continue;
    char* name = at + std::strlen(type.field);
    while (*name == ' ') ++name;
    if (*name == '\0') return true;
    bool slash = RemoveTrailingSlash(name);
    if (!type.directory) {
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
