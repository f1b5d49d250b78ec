/*
 * Wraps POSIX calls on paths, directories and temporary files so that failure comes back as false,
 * an empty string or an empty list, without an exception or an error code. Results are built
 * afresh from the environment and the file system on each call. The list of roots is built on the
 * directory listing, which is why media folders that do not exist simply add nothing.
 */
#include "platform/local_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace platform {

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length has to come from its result.
  return std::string(buf, static_cast<size_t>(n));
}

std::string ConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is passed over as if unset, and HOME is tried next.
  if (xdg && *xdg == '/') return std::string(xdg) + "/ferrix";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/ferrix";
  return {};
}

bool MakeDirectories(const std::string& path) {
  if (path.empty()) return false;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  // The parent's result is not looked at, because the mkdir below fails by itself when the parent
  // is missing. For "a/b/" the parent call makes "a/b", and the last mkdir then meets EEXIST,
  // which counts as success.
  if (slash != std::string::npos && slash > 0) MakeDirectories(path.substr(0, slash));
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string GetTempFileName(const std::string& prefix, const std::string& suffix) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + std::string(kTempUniquePart, 'X') + suffix;
  // mkstemps overwrites the X characters in place and needs the suffix length to find them, so
  // path holds the real name afterwards.
  int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));  // created with mode 0600
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

}  // namespace platform

namespace platform {

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return entries;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry;
    entry.name = name;
    struct stat st {};
    // The root already ends in a slash; a second one would give "//name".
    std::string full = path == "/" ? "/" + name : path + "/" + name;
    // When stat fails, as for a dangling link, the entry is still listed with its defaults: not a
    // directory, size 0, time 0.
    if (::stat(full.c_str(), &st) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      entry.size = static_cast<int64_t>(st.st_size);
      entry.modified = static_cast<int64_t>(st.st_mtime);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return entries;
}

std::vector<std::string> FileSystemRoots() {
  std::vector<std::string> roots = {"/"};
  const char* home = std::getenv("HOME");
  // A home of "/" would list the root twice.
  if (home && *home && std::string(home) != "/") roots.emplace_back(home);
  std::vector<std::string> mediaDirs = {"/media"};
  if (const char* user = std::getenv("USER"); user && *user) {
    mediaDirs.push_back(std::string("/media/") + user);
    mediaDirs.push_back(std::string("/run/media/") + user);
  }
  for (const std::string& media : mediaDirs) {
    for (const DirectoryEntry& e : ListDirectory(media)) {
      std::string path = media + "/" + e.name;
      // /media/USER is a folder of mounts, not a mount.
      bool isUserFolder = std::find(mediaDirs.begin(), mediaDirs.end(), path) != mediaDirs.end();
      if (e.directory && !isUserFolder) roots.push_back(path);
    }
  }
  return roots;
}

bool MatchesFileMask(const std::string& name, const std::string& mask) {
  // fnmatch would want a real dot for "*.*" and so miss a name like "README"; such masks are
  // answered before it is asked.
  if (mask.empty() || mask == "*.*" || mask == "*") return true;
  return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace platform
