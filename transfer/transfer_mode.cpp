#include "transfer/transfer_mode.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/config_store.h"
#include "ftp/wire_names.h"
#include "core/message_log.h"
#include "core/visible_text.h"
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

LocalNameParts SplitLocalName(std::string_view remoteName) {
  std::size_t at = 0;
  while (at < remoteName.size() && remoteName[at] == '.') ++at;
  std::string name = ReplaceControlsAndBidi(remoteName.substr(at), '_');
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';

  std::size_t dot = name.rfind('.');
  // A VMS version behind the extension ("LIST.TXT;1") is no part of the name.
  if (std::size_t semi = name.find(';', dot == std::string::npos ? 0 : dot);
      dot != std::string::npos && semi != std::string::npos &&
      name.find_first_not_of("0123456789", semi + 1) == std::string::npos) {
    name.resize(semi);
  }
  if (name.find_first_not_of(". ") == std::string::npos) name = "aaremote";

  dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string JoinLocalName(const LocalNameParts& parts, std::string_view number, std::size_t limit) {
  const std::string& base = parts.base;
  const std::string& ext = parts.extension;
  // A name too long for the file system loses the end of its base, so that
  // it keeps its type; an extension that leaves no room is cut with the rest.
  if (ext.empty() || ext.size() + 1 + number.size() >= limit) {
    std::string whole = ext.empty() ? base : base + "." + ext;
    const std::string tail = number.empty() ? "" : "." + std::string(number);
    whole.resize(Utf8Prefix(whole, limit - tail.size()));
    return whole + tail;
  }
  const std::size_t room = limit - ext.size() - 1 - number.size();
  return base.substr(0, Utf8Prefix(base, room)) + std::string(number) + "." + ext;
}

int MakeUniqueLocalName(std::string& out, std::string_view remoteName) {
  // The local file is named as the list shows the name, in UTF-8; the server
  // still gets its own bytes.
  const LocalNameParts parts = SplitLocalName(ShownName(remoteName));
  out = JoinLocalName(parts, "", kMaxLocalName);
  if (!settings.RECU) return 1;

  for (unsigned n = 0; localNameTaken(out); ++n) {
    if (n == kUniqueNameTries) {
      // Every numbered name is taken: receiving would replace a file that
      // RECU was asked to keep.
      LogPrintf("no unique local name left for %.*s", static_cast<int>(remoteName.size()),
                remoteName.data());
      out.clear();
      return 0;
    }
    LogPrintf("[recvuniq] %s - %s - %s", parts.base.c_str(), parts.extension.c_str(), out.c_str());
    char number[8];
    std::snprintf(number, sizeof number, "%03u", n);
    out = JoinLocalName(parts, number, kMaxLocalName);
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
