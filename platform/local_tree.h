// Whole directory trees on the local disk: the walk that plans sending one,
// and the directories a received one is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One step of a tree transfer, in the order it is done: a directory entered
// (its name, and its path where known), a file of the directory entered last,
// or the way back up to its parent. Every directory's files come before its
// subdirectories.
enum class TreeStepKind { Enter, File, Leave };
struct TreeStep {
  TreeStepKind kind = TreeStepKind::File;
  std::string name;
  std::string path;  // local: the path to open; remote: the directory as PWD gave it, "" when unknown
  uint64_t size = 0;  // a remote file's exact size from a machine listing (MLSD); 0 when none
  int64_t time = INT64_MIN;  // its modify fact in seconds since 1970 (UTC); INT64_MIN when none
};

// A tree deeper than this is not walked further: no link or server can make
// a walk run on for ever.
constexpr unsigned kMaxTreeDepth = 64;
// Files and directories of one tree at most.
constexpr unsigned kMaxTreeEntries = 100000;

struct LocalTree {
  std::vector<TreeStep> steps;
  unsigned files = 0;
  // What the walk left out and why, one line each, for the log.
  std::vector<std::string> skipped;
  bool ok = false;  // the root is a directory that could be read, and the tree within the bounds
};

// The tree under a local directory, sorted by name at each level. A link is
// followed only to a file or directory inside the tree, and a directory
// already walked (a link back to it, a loop) is not walked again; special
// files (pipes, devices, sockets) are left out, as is what lies deeper than
// kMaxTreeDepth.
LocalTree WalkLocalTree(const std::string& root);

// A directory of a received tree: made with mode 0777 less the umask, or
// taken when a directory (never a link) of that name is there. False when
// neither.
bool MakeTreeDirectory(const std::string& path);

// Whether a path names a directory (a link to one counts).
bool IsDirectory(const std::string& path);

}  // namespace platform
