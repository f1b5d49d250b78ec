// The local file-system calls the engine needs, over POSIX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

bool FileExists(const std::string& path);
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);
// The running program's path ("" when unknown), and the folder for the user's
// configuration ($XDG_CONFIG_HOME/ferrix or ~/.config/ferrix), not created here.
std::string ProgramPath();
std::string ConfigDirectory();
// Create a directory and its parents (mode 0700); true when it exists afterwards.
bool MakeDirectories(const std::string& path);
// A new empty file in $TMPDIR (default /tmp) whose name starts with the
// prefix (and ends with the suffix, which keeps a document's extension),
// mode 0600; "" when none could be made.
std::string GetTempFileName(const std::string& prefix, const std::string& suffix = "");
// The bytes of the unique part GetTempFileName puts between prefix and suffix.
constexpr std::size_t kTempUniquePart = 6;

}  // namespace platform

namespace platform {

// One entry of a directory as the file system gives it (a link counts as
// what it points to; a dangling link as a file).
struct DirectoryEntry {
  std::string name;
  bool directory = false;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970, local time is the caller's
};
// The entries of a directory, "." and ".." left out; empty when it cannot be read.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);
// The roots a user reaches on this system: the file-system root, the home
// directory, and mounted media under /media and /run/media/USER.
std::vector<std::string> FileSystemRoots();
// Whether a name matches a file mask as the DOS masks did: "*" and "?",
// letter case ignored, and "*.*" matching every name.
bool MatchesFileMask(const std::string& name, const std::string& mask);

}  // namespace platform
