/*
 * Turns the current directory into the directory and file lists of the local pane, and formats the
 * date and size columns beside file names. FillLocalPane reads the directory once and walks the
 * result twice, first for directories, then for files. With LONGDIR on, a file's text comes from
 * LocalFileEntry, which goes through DateSizeInfo to FormatDateSizeInfo.
 */
#include "listing/local_pane.h"

#include "core/config_store.h"
#include "core/visible_text.h"
#include "listing/file_pane.h"
#include "listing/listing_text.h"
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
  // The brackets take four characters, so the shortest entry with a path is five long: "[-/-]".
  if (entry.size() < 5 || entry.compare(0, 2, kRootOpen) != 0 || entry.compare(entry.size() - 2, 2, kRootClose) != 0)
    return {};
  std::string path = entry.substr(2, entry.size() - 4);
  // A subdirectory may itself be named "[-x-]"; with no "/" inside, it is not taken for a root.
  return path.find('/') == std::string::npos ? std::string() : path;
}

std::size_t FormatDateSizeInfo(const platform::CivilTime* local, const uint64_t* size, char* out) {
  char* p = out;
  if (local) {
    // The remainder of a negative year is negative, so 100 is added before the second one: -1
    // gives 99.
    p = PutTwoDigits(p, static_cast<unsigned>((local->year % 100 + 100) % 100));
    p = PutTwoDigits(p, static_cast<unsigned>(local->month));
    p = PutTwoDigits(p, static_cast<unsigned>(local->day));
    *p++ = ' ';
    p = PutTwoDigits(p, static_cast<unsigned>(local->hour));
    p = PutTwoDigits(p, static_cast<unsigned>(local->minute));
  } else {
    // As wide as "YYMMDD HHMM", so the size keeps its column without a date.
    for (int i = 0; i < 11; ++i) *p++ = ' ';
  }
  if (size) {
    // " %8llu": right-aligned in eight places, wider when it must be.
    *p++ = ' ';
    // A 64-bit size has at most 20 digits: 11 + 1 + 20 and the zero byte make 33 of the 40 bytes.
    p += RightAligned(*size, 8, p);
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
  // A longer name is kept whole and pushes the columns right.
  if (entry.size() < kEntryNameWidth) entry.append(kEntryNameWidth - entry.size(), ' ');
  const uint64_t bytes = static_cast<uint64_t>(size);
  return entry + kEntrySeparator + DateSizeInfo(&modified, &bytes);
}

int FillLocalPane() {
  const std::string dir = platform::CurrentDirectory();
  // Only the text shown is cut; the listing uses the whole path.
  panePort().setLocalDirText(dir.substr(0, Utf8Prefix(dir, kMaxLocalDirText)));
  std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(dir);

  // Names as the file system gives them: they are opened by these names.
  PaneFill fill(localPane);
  ListBox& dirs = localPane.dirList;
  dirs.resetContent();
  // The root has no parent to go to.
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
    // The record takes the bare name and size, whatever the shown text holds.
    AddFileEntry(localPane, settings.LONGDIR ? LocalFileEntry(e.name, e.modified, e.size) : e.name,
                 DirEntry::Sized(e.name, static_cast<uint64_t>(e.size)));
  }
  return 0;
}
