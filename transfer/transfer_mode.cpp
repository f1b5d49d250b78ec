#include "transfer/transfer_mode.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/config_store.h"
#include "ftp/wire_names.h"
#include "core/message_log.h"
#include "platform/local_files.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  std::string_view end = text.substr(text.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (lower(end[i]) != lower(tail[i])) return false;
  return true;
}

// Calls take(entry) for each entry of the list file, in file order; false
// when the file cannot be opened. A line is taken in pieces of
// kExtensionPiece characters; a CR before the line feed is no part of it.
template <typename Take>
bool forEachExtensionEntry(Take take) {
  std::ifstream in(extPath, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    for (std::size_t at = 0; at < line.size(); at += kExtensionPiece) {
      std::string_view piece = std::string_view(line).substr(at, kExtensionPiece);
      if (piece.size() >= kMinExtensionEntry && take(piece)) return true;
    }
  }
  return true;
}

// Any directory entry of that name counts, a dangling link or a folder too:
// a new file must not go there.
bool localNameTaken(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// A remote name may hold anything; the local one stays in the current folder.
char localChar(char c) { return (c == '/' || c == '\\') ? '_' : c; }

}  // namespace

uint16_t& transferMode() { return settings.MODE; }

char TransferModeLetter() {
  switch (settings.MODE) {
    case 'A': return 'A';
    case 'L': return 'L';
    default: return 'I';
  }
}

int IsAsciiByExtension(std::string_view name) {
  // A VMS version such as ";3" is no part of the extension.
  if (std::size_t semi = name.find(';'); semi != std::string_view::npos) name = name.substr(0, semi);

  int answer = 0;
  bool opened = forEachExtensionEntry([&](std::string_view entry) {
    if (endsWithNoCase(name, entry)) answer = 1;
    return answer == 1;
  });
  if (!opened) return name.size() > 4 && endsWithNoCase(name, ".TXT") ? 1 : 0;
  return answer;
}

int MakeUniqueLocalName(std::string& out, std::string_view wireName) {
  // The local file is named as the list shows the name, in UTF-8; the server
  // still gets its own bytes.
  const std::string shown(ShownName(wireName));
  std::string_view remoteName = shown;
  // The name is read as the C string it was: a zero byte ends it.
  if (std::size_t nul = remoteName.find('\0'); nul != std::string_view::npos)
    remoteName = remoteName.substr(0, nul);

  std::size_t at = 0;
  while (at < remoteName.size() && remoteName[at] == '.') ++at;

  std::string base;
  while (at < remoteName.size() && base.size() < 8 && remoteName[at] != '.' &&
         remoteName[at] != ' ')
    base += localChar(remoteName[at++]);

  std::size_t dot = remoteName.find('.', at);
  if (dot != std::string_view::npos) at = dot;
  while (at < remoteName.size() && (remoteName[at] == '.' || remoteName[at] == ' ')) ++at;
  std::string ext;
  while (at < remoteName.size() && ext.size() < 3 && remoteName[at] != '.' &&
         remoteName[at] != ' ' && remoteName[at] != ';')
    ext += localChar(remoteName[at++]);

  out = ext.empty() ? base : base + "." + ext;
  if (out.empty()) out = "aaremote";
  if (!settings.RECU) return 1;

  char numbered[kLocalNameSize];
  for (unsigned n = 0; localNameTaken(out); ++n) {
    if (n == kUniqueNameTries) {
      // Every numbered name is taken: receiving would replace a file that
      // RECU was asked to keep.
      LogPrintf("no unique local name left for %.*s", static_cast<int>(remoteName.size()),
                remoteName.data());
      out.clear();
      return 0;
    }
    LogPrintf("[recvuniq] %s - %s - %s", base.c_str(), ext.c_str(), out.c_str());
    if (ext.empty())
      std::snprintf(numbered, sizeof numbered, "%s.%03u", base.c_str(), n);
    else if (base.size() <= 5)
      std::snprintf(numbered, sizeof numbered, "%s%03u.%s", base.c_str(), n, ext.c_str());
    else
      std::snprintf(numbered, sizeof numbered, "%-5.5s%03u.%s", base.c_str(), n, ext.c_str());
    out = numbered;
  }
  return 1;
}

std::vector<std::string> ReadExtensionList() {
  std::vector<std::string> entries;
  bool opened = forEachExtensionEntry([&](std::string_view entry) {
    entries.emplace_back(entry);
    return false;
  });
  if (!opened) entries.emplace_back(".TXT");
  return entries;
}

void WriteExtensionList(const std::vector<std::string>& entries) {
  // The configuration directory may not exist yet on a first run.
  const std::size_t slash = extPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) platform::MakeDirectories(extPath.substr(0, slash));
  std::ofstream out(extPath, std::ios::binary | std::ios::trunc);
  if (!out) {
    LogPrintf("cannot write the extension list %s", extPath.c_str());
    return;
  }
  for (const std::string& entry : entries)
    if (entry.size() >= kMinExtensionEntry) out << entry << '\n';
}

std::string LocalTreeName(const std::string& remoteDirectory) {
  // A path names the directory behind its last "/".
  std::size_t end = remoteDirectory.find_last_not_of('/');
  std::string trimmed = end == std::string::npos ? std::string() : remoteDirectory.substr(0, end + 1);
  std::size_t slash = trimmed.rfind('/');
  uint16_t recu = settings.RECU;
  settings.RECU = 0;
  std::string name;
  MakeUniqueLocalName(name, slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
  settings.RECU = recu;
  return name;
}
