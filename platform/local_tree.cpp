/*
 * Plans the transfer of a directory tree as a flat list of Enter, File and Leave steps, without
 * opening a file's contents. WalkLocalTree resolves the root and marks it as seen, then Walker
 * goes down recursively, adding to the one LocalTree it was given by reference. The set of seen
 * directories and the entry count are shared by all levels, so loops and size are judged for the
 * whole tree. Two small helpers create and test directories.
 */
#include "platform/local_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <utility>

namespace platform {

namespace {

using FileId = std::pair<dev_t, ino_t>;

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Both paths must be resolved ones. The slash test keeps a mere common prefix out: "/a/bc" is not
// inside "/a/b".
bool Inside(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
                          real[root.size()] == '/');
}

std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(d);
  // readdir gives no fixed order; sorting by bytes makes the plan repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

class Walker {
 public:
  Walker(LocalTree& tree, std::string realRoot) : tree_(tree), realRoot_(std::move(realRoot)) {}

  // The directory's steps; false when the tree went past its bounds.
  // `shown` is the directory's path from the tree's own name on, as the
  // lines of `skipped` name it.
  bool walk(const std::string& path, const std::string& name, const std::string& shown, unsigned depth) {
    tree_.steps.push_back({TreeStepKind::Enter, name, path});
    std::vector<std::pair<std::string, std::string>> subdirectories;
    for (const std::string& entry : SortedNames(path)) {
      const std::string full = path + "/" + entry;
      const std::string here = shown + "/" + entry;
      struct stat st{};
      // lstat shows the link itself, which stat would hide. An entry that vanished since the
      // listing is passed over without a line in skipped.
      if (::lstat(full.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        std::string real = RealPath(full);
        // This stat refills st with the link's target, so the type and identity tests below apply
        // to the target.
        if (real.empty() || ::stat(full.c_str(), &st) != 0) {
          tree_.skipped.push_back(here + ": link to nothing, left out");
          continue;
        }
        if (!Inside(real, realRoot_)) {
          tree_.skipped.push_back(here + ": link out of the tree, not followed");
          continue;
        }
      }
      if (S_ISDIR(st.st_mode)) {
        // Device and inode identify a directory whatever path led to it. Files are not tracked, so
        // one reached by two names is planned twice.
        if (seen_.count({st.st_dev, st.st_ino})) {
          tree_.skipped.push_back(here + ": directory already in the tree (a link loop), not followed");
          continue;
        }
        // The root has depth 0, so with a limit of 64 the deepest directory entered has depth 63.
        if (depth + 1 >= kMaxTreeDepth) {
          tree_.skipped.push_back(here + ": deeper than the tree's limit, left out");
          continue;
        }
        // Marked when queued, not when walked, so that a second link to it in this same directory
        // is already refused.
        seen_.insert({st.st_dev, st.st_ino});
        subdirectories.emplace_back(full, entry);
      } else if (S_ISREG(st.st_mode)) {
        if (++entries_ > kMaxTreeEntries) return false;
        tree_.steps.push_back({TreeStepKind::File, entry, full});
        ++tree_.files;
      } else {
        tree_.skipped.push_back(here + ": not a regular file, left out");
      }
    }
    // Subdirectories wait until the loop above has placed all the files, because a File step
    // belongs to the directory entered last.
    for (const auto& [full, entry] : subdirectories) {
      if (++entries_ > kMaxTreeEntries || !walk(full, entry, shown + "/" + entry, depth + 1)) return false;
    }
    // Closes the Enter step above. A walk that stops at the entry limit returns without it, so the
    // steps are balanced only when ok is true.
    tree_.steps.push_back({TreeStepKind::Leave, {}, {}});
    return true;
  }

  void markSeen(const struct stat& st) { seen_.insert({st.st_dev, st.st_ino}); }

 private:
  LocalTree& tree_;
  std::string realRoot_;
  std::set<FileId> seen_;
  unsigned entries_ = 0;
};

}  // namespace

LocalTree WalkLocalTree(const std::string& root) {
  LocalTree tree;
  struct stat st{};
  std::string realRoot = RealPath(root);
  if (realRoot.empty() || ::stat(realRoot.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return tree;
  // Trailing slashes would leave the name empty: "/a/b//" becomes "/a/b" with the name "b".
  std::size_t slash = root.find_last_not_of('/');
  std::string trimmed = slash == std::string::npos ? root : root.substr(0, slash + 1);
  std::size_t last = trimmed.rfind('/');
  std::string name = last == std::string::npos ? trimmed : trimmed.substr(last + 1);
  Walker walker(tree, realRoot);
  // Without this a link back to the root would be walked as a new directory.
  walker.markSeen(st);
  tree.ok = walker.walk(trimmed.empty() ? "/" : trimmed, name, name, 0);
  if (!tree.ok) tree.skipped.push_back(root + ": more than the tree's limit of entries");
  return tree;
}

bool MakeTreeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st{};
  // lstat refuses a link to a directory, which would lead received files to another place.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
