#include "listing/local_pane.h"

#include <cstring>

#include "core/config_store.h"
#include "core/visible_text.h"
#include "listing/file_pane.h"
#include "platform/local_files.h"
#include "ports/pane_port.h"

namespace {

constexpr const char* kRootOpen = "[-";
constexpr const char* kRootClose = "-]";

// Dot files are hidden on Linux as hidden files were on DOS: the panes list
// what a directory listing shows by default.
bool Hidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

}  // namespace

std::string RootEntry(const std::string& path) { return kRootOpen + path + kRootClose; }

std::string RootOfEntry(const std::string& entry) {
  if (entry.size() < 5 || entry.compare(0, 2, kRootOpen) != 0 || entry.compare(entry.size() - 2, 2, kRootClose) != 0)
    return {};
  std::string path = entry.substr(2, entry.size() - 4);
  return path.find('/') == std::string::npos ? std::string() : path;
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two digits of 0 to 99 (the last two of anything else).
char* PutTwo(char* out, int value) {
  std::memcpy(out, kDigitPairs + static_cast<unsigned>(value) % 100 * 2, 2);
  return out + 2;
}

}  // namespace

std::size_t FormatDateSizeInfo(const platform::CivilTime* local, const uint64_t* size, char* out) {
  char* p = out;
  if (local) {
    p = PutTwo(p, (local->year % 100 + 100) % 100);
    p = PutTwo(p, local->month);
    p = PutTwo(p, local->day);
    *p++ = ' ';
    p = PutTwo(p, local->hour);
    p = PutTwo(p, local->minute);
  } else {
    for (int i = 0; i < 11; ++i) *p++ = ' ';
  }
  if (size) {
    // " %8llu": right-aligned in eight places, wider when it must be. Two
    // digits a division: a listing formats a size on every line.
    char digits[20];
    char* first = digits + sizeof digits;
    uint64_t v = *size;
    while (v >= 100) {
      first -= 2;
      std::memcpy(first, kDigitPairs + v % 100 * 2, 2);
      v /= 100;
    }
    if (v >= 10) {
      first -= 2;
      std::memcpy(first, kDigitPairs + v * 2, 2);
    } else {
      *--first = static_cast<char>('0' + v);
    }
    const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - first);
    *p++ = ' ';
    for (std::size_t pad = n; pad < 8; ++pad) *p++ = ' ';
    std::memcpy(p, first, n);
    p += n;
  }
  *p = '\0';
  return static_cast<std::size_t>(p - out);
}

std::string DateSizeInfo(const int64_t* modified, const uint64_t* size) {
  char info[kDateSizeInfoSize];
  platform::CivilTime local;
  if (modified) local = platform::LocalCivil(*modified);
  return std::string(info, FormatDateSizeInfo(modified ? &local : nullptr, size, info));
}

std::string LocalFileEntry(const std::string& name, int64_t modified, int64_t size) {
  std::string entry = name;
  if (entry.size() < kEntryNameWidth) entry.append(kEntryNameWidth - entry.size(), ' ');
  const uint64_t bytes = static_cast<uint64_t>(size);
  return entry + kEntrySeparator + DateSizeInfo(&modified, &bytes);
}

int FillLocalPane() {
  const std::string dir = platform::CurrentDirectory();
  panePort().setLocalDirText(dir.substr(0, Utf8Prefix(dir, kMaxLocalDirText)));
  std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(dir);

  // Names as the file system gives them: they are opened by these names.
  PaneFill fill(localPane);
  ListBox& dirs = localPane.dirList;
  dirs.resetContent();
  if (dir != "/") dirs.addString("..");
  for (const auto& e : entries)
    if (e.directory && !Hidden(e.name)) dirs.addString(e.name);
  for (const std::string& root : platform::FileSystemRoots()) dirs.addString(RootEntry(root));

  ListBox& files = localPane.fileList;
  files.resetContent();
  localPane.widestEntry = 0;
  files.setHorizontalExtent(0);
  for (const auto& e : entries) {
    if (e.directory || Hidden(e.name) || !platform::MatchesFileMask(e.name, localPane.mask)) continue;
    AddFileEntry(localPane, settings.LONGDIR ? LocalFileEntry(e.name, e.modified, e.size) : e.name,
                 DirEntry::Sized(e.name, static_cast<uint64_t>(e.size)));
  }
  return 0;
}
