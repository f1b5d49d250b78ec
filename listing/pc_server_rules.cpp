// The rules for small servers with their own layouts: names first, bare
// names, two names per line, fixed columns, 8.3 fields, OS-9.
#include <cstring>

#include "ftp/server_types.h"
#include "listing/listing_parser.h"
#include "listing/listing_rules.h"
#include "listing/listing_text.h"

namespace {

constexpr int kNameFirstInfoColumn = 14;
// KA9Q/NOS: two entries per line.
constexpr int kKa9qFirstEnd = 40;
constexpr int kKa9qSecondName = 41;
constexpr int kKa9qSecondEnd = 54;
constexpr int kKa9qSecondInfo = 55;
constexpr int kKa9qNameEnd = 13;
constexpr int kKa9qFirstInfo = 14;
// Ferrix FTP Server: the name from column 54.
constexpr int kFixedNameColumn = 54;
// Morvenix: name in columns 0 to 7, extension in 9 to 11.
constexpr int kMorvenixField = 12;
// OS/9: the attribute "d" and where the information begins.
constexpr int kOs9DirColumn = 26;
constexpr int kOs9InfoColumn = 10;

void AddNameOrDirectory(char* name, const char* info) {
  if (RemoveTrailingSlash(name))
    AddRemoteDir(name);
  else
    AddRemoteFile(name, info);
}

// Morvenix: an 8.3 name from its two fields, "." between them when there is an extension.
void MorvenixName(char* field, char (&entry)[kMorvenixField + 1]) {
  std::memcpy(entry, field, kMorvenixField);
  entry[kMorvenixField] = '\0';
  if (field[9] == ' ') return;
  field[8] = entry[8] = '.';
  if (field[7] != ' ') return;
  std::size_t base = std::strcspn(field, " ");
  std::size_t ext = std::strcspn(field + 9, " ");
  std::memcpy(entry, field, base);
  entry[base] = '.';
  std::memcpy(entry + base + 1, field + 9, ext);
  entry[base + 1 + ext] = '\0';
}

}  // namespace

void NameFirstRule(char* line, std::size_t length, uint16_t hostType) {
  if (HasDirMarker(line)) {
    EndAtFirstBlank(line);
    AddRemoteDir(line);
    return;
  }
  if (StartsWith(line, "Files match") || StartsWith(line, "Directories match")) return;
  // Taken before the name is ended, so a name reaching column 14 gives the rest of itself.
  const char* info = TextFrom(line, kNameFirstInfoColumn);
  EndAtFirstBlank(line);
  AddRemoteFile(line, info);
}

void BareNameRule(char* line, std::size_t length, uint16_t hostType) {
  // MAC NCSA names may hold blanks.
  if (hostType == kHostWinQvt) EndAtFirstBlank(line);
  AddNameOrDirectory(line, nullptr);
}

void TwoColumnRule(char* line, std::size_t length, uint16_t hostType) {
  if (std::strstr(line, "Disk size")) return;
  if (length > kKa9qSecondName) {
    line[kKa9qFirstEnd] = '\0';
    if (length > kKa9qSecondEnd) line[kKa9qSecondEnd] = '\0';
    char* second = RemoveTrailingBlanks(line + kKa9qSecondName);
    const char* info = length > kKa9qSecondInfo ? line + kKa9qSecondInfo : "";
    if (second[0] != '\0') AddNameOrDirectory(second, info);
  }
  if (std::strlen(line) <= 12) return;
  const char* info = TextFrom(line, kKa9qFirstInfo);
  line[kKa9qNameEnd] = '\0';
  RemoveTrailingBlanks(line);
  if (line[0] == '\0') return;
  AddNameOrDirectory(line, info);
}

void FixedColumnRule(char* line, std::size_t length, uint16_t hostType) {
  if (std::strlen(line) <= kFixedNameColumn) return;
  if (line[0] == 'd')
    AddRemoteDir(line + kFixedNameColumn);
  else if (line[0] == '-')
    AddRemoteFile(line + kFixedNameColumn, nullptr);
}

void MorvenixRule(char* line, std::size_t length, uint16_t hostType) {
  if (line[0] == ' ' || line[0] == '.' || std::strlen(line) <= 13) return;
  line[kMorvenixField] = '\0';
  char entry[kMorvenixField + 1];
  MorvenixName(line, entry);
  if (HasDirMarker(line + 13))
    AddRemoteDir(entry);
  else
    AddRemoteFile(entry, line + 14);
}

void Os9Rule(char* line, std::size_t length, uint16_t hostType) {
  if (std::strstr(line, "Directory") || std::strstr(line, "Owner") || (line[0] && line[1] == '-')) return;
  char* name = LastWord(line);
  bool directory = strnlen(line, kOs9DirColumn + 1) > kOs9DirColumn && line[kOs9DirColumn] == 'd';
  EndBeforeWord(line, name);
  if (directory)
    AddRemoteDir(name);
  else
    AddRemoteFile(name, TextFrom(line, kOs9InfoColumn));
}
