#include "operations/folder_transfer.h"

#include <algorithm>
#include <optional>
#include <set>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "platform/local_files.h"
#include "platform/local_time.h"
#include "operations/multi_file_transfer.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

using platform::TreeStep;
using platform::TreeStepKind;

namespace {

bool Cancelled() { return transferProgress.batchCancelled; }

// The remote directory as PWD now gives it; "" when unknown.
std::string RemoteDirNow() {
  if (GetRemoteDir(control.controlSocket) != 2) return {};
  std::string dir = DirectoryFromPwdReply(control.replyLine);
  return dir == kUnknownRemoteDir ? std::string() : dir;
}

// A name a listing gives that CWD cannot take as one directory.
bool UsableDirectoryName(const std::string& name) {
  return !name.empty() && name != "." && name != kParentDir && name.find('/') == std::string::npos;
}


class RemoteWalker {
 public:
  explicit RemoteWalker(RemoteTree& tree) : tree_(tree) {}

  // False when the walk cannot go on: a listing failed, the way back up was
  // refused, the user cancelled, or the tree passed its bounds. `unique` is
  // the directory's unique fact in its parent's listing ("" when none).
  bool walk(const std::string& name, const std::string& parentPath, const std::string& logicalPath,
            unsigned depth, const std::string& unique = {}) {
    // A directory the server names as one seen already (another name of it,
    // a link listed as a directory) is left without even a CWD.
    if (!unique.empty() && seenUnique_.count(unique)) {
      LogPrintf("%s seen before, not entered again", logicalPath.c_str());
      return true;
    }
    if (ChangeRemoteDir(control.controlSocket, name) != 2) {
      if (depth == 0 || Cancelled() || !control.connected) return false;
      LogPrintf("can't enter %s, left out", logicalPath.c_str());
      return true;
    }
    RefreshRemoteListing();
    if (control.lastReplyCode / 100 != 2 || Cancelled()) {
      LogPrintf("can't list %s", logicalPath.c_str());
      return false;
    }
    // The server's commands are known from the first listing on: the rest
    // of the tree's listings need not ask HELP again (the tree's scope
    // gives the flag back).
    serverCaps.serverCapsKnown = 1;
    // A path cut to the pane's length could be another directory's: such a
    // directory is known by the names that led to it.
    std::string path = listingState.currentRemoteDir;
    if (path == kUnknownRemoteDir || path.size() >= kMaxRemoteDir) path.clear();
    const std::string& key = path.empty() ? logicalPath : path;
    // Its unique facts: the parent's entry's and the listing's own (cdir).
    std::vector<std::string> uniques;
    for (const std::string& u : {unique, listingState.currentDirUnique})
      if (!u.empty() && (uniques.empty() || uniques.front() != u)) uniques.push_back(u);
    bool seen = seen_.count(key) != 0;
    for (const std::string& u : uniques) seen = seen || seenUnique_.count(u) != 0;
    if (seen) {
      LogPrintf("%s seen before, not entered again", key.c_str());
      return goBack(parentPath);
    }
    seen_.insert(key);
    seenUnique_.insert(uniques.begin(), uniques.end());
    // The lists are the remote pane's: what they hold now is taken before a
    // subdirectory's listing replaces it.
    std::vector<TreeStep> files;
    std::vector<std::pair<std::string, std::string>> directories;  // name, unique
    // MLSD's size fact is the file's exact size, its modify fact its time
    // in UTC to the second: its receive need not ask SIZE or MDTM again.
    // LIST sizes and times are the host type's reading of a text.
    const bool machine = settings.MLSD && serverCaps.mlst == Feature::Yes;
    for (int i = 0; i < remotePane.fileList.count(); ++i) {
      if (isLink(remotePane.fileList, i, logicalPath)) continue;
      std::optional<DirEntry> entry = remotePane.fileList.entry(i);
      TreeStep file{TreeStepKind::File, ListEntryName(remotePane.fileList, i), {}};
      if (machine && entry && entry->sizeKnown && !entry->sizeApproximate) file.size = entry->size;
      if (machine && entry) file.time = UtcTimeOf(entry->time);
      files.push_back(std::move(file));
    }
    for (int i = 0; i < remotePane.dirList.count(); ++i) {
      if (isLink(remotePane.dirList, i, logicalPath)) continue;
      std::string entry = ListEntryName(remotePane.dirList, i);
      if (UsableDirectoryName(entry))
        directories.emplace_back(entry, UniqueOf(remotePane.dirList, i));
      else if (entry != kParentDir && entry != ".")
        LogPrintf("%s/%s is no name of a directory here, left out", logicalPath.c_str(), entry.c_str());
    }
    tree_.steps.push_back({TreeStepKind::Enter, name, path});
    for (TreeStep& file : files) {
      if (++entries_ > platform::kMaxTreeEntries) return tooLarge();
      tree_.steps.push_back(std::move(file));
      ++tree_.files;
    }
    for (const auto& [directory, directoryUnique] : directories) {
      const std::string childPath = logicalPath + "/" + directory;
      if (depth + 1 >= platform::kMaxTreeDepth) {
        LogPrintf("%s is deeper than %u levels, not entered", childPath.c_str(), platform::kMaxTreeDepth);
        continue;
      }
      if (++entries_ > platform::kMaxTreeEntries) return tooLarge();
      if (!walk(directory, path, childPath, depth + 1, directoryUnique)) return false;
    }
    tree_.steps.push_back({TreeStepKind::Leave, {}, {}});
    return goBack(parentPath);
  }

 private:
  // A link is neither received as a link nor followed: its target may lie
  // anywhere on the server, or be the tree itself.
  static bool isLink(const ListBox& list, int index, const std::string& logicalPath) {
    std::optional<DirEntry> entry = list.entry(index);
    if (!entry || entry->kind != EntryKind::Link) return false;
    LogPrintf("%s/%s is a link, left out", logicalPath.c_str(), std::string(entry->name).c_str());
    return true;
  }
  // Seconds since 1970 of a time in UTC with its seconds, as MLSD gives it;
  // INT64_MIN for any other.
  static int64_t UtcTimeOf(const EntryTime& t) {
    if (!t.utc || !t.known() || t.year == 0 || t.hour < 0 || t.minute < 0 || t.second < 0) return INT64_MIN;
    return platform::UtcSeconds({t.year, t.month, t.day, t.hour, t.minute, t.second});
  }
  static std::string UniqueOf(const ListBox& list, int index) {
    std::optional<DirEntry> entry = list.entry(index);
    return entry ? std::string(entry->unique) : std::string();
  }
  // Up by the parent's path where PWD gave it: CDUP after a link would lead
  // to the link target's parent on some servers.
  bool goBack(const std::string& parentPath) {
    return ChangeRemoteDir(control.controlSocket, parentPath.empty() ? kParentDir : parentPath) == 2;
  }
  bool tooLarge() {
    LogPrintf("the tree has more than %u entries, not transferred", platform::kMaxTreeEntries);
    return false;
  }

  RemoteTree& tree_;
  std::set<std::string> seen_;        // paths, or the names that led there
  std::set<std::string> seenUnique_;  // MLSD unique facts
  unsigned entries_ = 0;
};

// Back to where the tree started: by the path, or up as far as it went down.
void ReturnRemote(const std::string& origin, unsigned depth) {
  if (!control.connected) return;
  if (!origin.empty()) {
    if (ChangeRemoteDir(control.controlSocket, origin) == 2) return;
  }
  while (depth-- > 0)
    if (ChangeRemoteDir(control.controlSocket, kParentDir) != 2) return;
}

// The tree's batch: cancelled by the user once means the whole tree.
class TreeScope {
 public:
  TreeScope()
      : mask_(remotePane.mask), origin_(platform::CurrentDirectory()), capsKnown_(serverCaps.serverCapsKnown) {
    transferProgress.batchCancelled = false;
    // A mask would hide subdirectories from LIST.
    remotePane.mask.clear();
  }
  ~TreeScope() {
    remotePane.mask = mask_;
    serverCaps.serverCapsKnown = capsKnown_;
    platform::ChangeDirectory(origin_);
    transferProgress.batchCancelled = false;
  }
  TreeScope(const TreeScope&) = delete;
  TreeScope& operator=(const TreeScope&) = delete;
  const std::string& localOrigin() const { return origin_; }

 private:
  std::string mask_;
  std::string origin_;
  uint16_t capsKnown_;
};

// Where a step failed, for the result and the log.
int Failed(int result, const char* what, const std::string& name) {
  LogPrintf("%s %s failed", what, name.c_str());
  return result == 2 ? 0 : result;
}

// A CWD of the tree's way: 2, or the failure's result, logged.
int TreeCwd(const std::string& dir, const char* what) {
  int cls = ChangeRemoteDir(control.controlSocket, dir);
  return cls == 2 ? 2 : Failed(cls, what, dir);
}

}  // namespace

RemoteTree WalkRemoteTree(const std::string& directory, const std::string& origin) {
  RemoteTree tree;
  RemoteWalker walker(tree);
  tree.ok = walker.walk(directory, origin, directory, 0);
  if (!tree.ok) {
    // Somewhere in the tree: back to the start.
    ReturnRemote(origin, 0);
  }
  return tree;
}

int ReceiveRemoteTree(const std::string& directory, const std::string& localRoot) {
  TreeScope scope;
  const std::string remoteOrigin = RemoteDirNow();
  LogPrintf("receiving directory %s as %s", directory.c_str(), localRoot.c_str());
  RemoteTree tree = WalkRemoteTree(directory, remoteOrigin);
  int result = 2;
  unsigned number = 0, depth = 0;
  std::vector<std::string> localDirs;
  if (!tree.ok) result = Failed(0, "listing the tree of", directory);
  // The walk went through the remote pane; while the files come it shows
  // the directory the user chose the tree in again (from the cache: a
  // command-line transfer, which never listed it, lists nothing more).
  const std::vector<std::string> cached = ListingCacheDirectories();
  if (tree.ok && std::find(cached.begin(), cached.end(), remoteOrigin) != cached.end()) FetchRemoteListing();
  // Every directory's path is known when PWD answered: then each is entered
  // by its path, otherwise by its name from its parent.
  bool byPath = true;
  for (const TreeStep& step : tree.steps)
    if (step.kind == TreeStepKind::Enter && step.path.empty()) byPath = false;
  for (std::size_t i = 0; result == 2 && tree.ok && i < tree.steps.size(); ++i) {
    const TreeStep& step = tree.steps[i];
    if (step.kind == TreeStepKind::Enter) {
      std::string local = localDirs.empty() ? localRoot : localDirs.back() + "/" + LocalTreeName(step.name);
      if (!local.empty() && local.front() != '/') local = scope.localOrigin() + "/" + local;
      if (!platform::MakeTreeDirectory(local) || !platform::ChangeDirectory(local)) {
        result = Failed(0, "making local directory", local);
        break;
      }
      localDirs.push_back(local);
      if ((result = TreeCwd(byPath ? step.path : step.name, "entering")) != 2) break;
      ++depth;
    } else if (step.kind == TreeStepKind::File) {
      result = ReceiveRemoteFile(step.name, ++number, tree.files, step.size, step.time);
      if (result == 2 && Cancelled()) result = 0;
    } else {
      localDirs.pop_back();
      if (!localDirs.empty()) platform::ChangeDirectory(localDirs.back());
      // Entered by path, a directory needs no way back: the next one is
      // entered by its own path.
      if (!byPath && (result = TreeCwd(kParentDir, "going up to")) != 2) break;
      --depth;
    }
  }
  if (Cancelled()) LogLine("cancelled");
  ReturnRemote(remoteOrigin, byPath ? 0 : depth);
  return result;
}

int SendLocalTree(const std::string& localDirectory, const std::string& remoteRoot) {
  TreeScope scope;
  LogPrintf("sending directory %s as %s", localDirectory.c_str(), remoteRoot.c_str());
  platform::LocalTree tree = platform::WalkLocalTree(localDirectory);
  for (const std::string& line : tree.skipped) LogLine(line);
  if (!tree.ok) return Failed(0, "reading the tree of", localDirectory);
  const std::string remoteOrigin = RemoteDirNow();
  int result = 2;
  unsigned number = 0, depth = 0;
  for (const TreeStep& step : tree.steps) {
    if (step.kind == TreeStepKind::Enter) {
      const std::string& name = depth == 0 ? remoteRoot : step.name;
      // A directory that is there already is taken: its MKD's refusal is in the log.
      MakeRemoteDir(control.controlSocket, name);
      if ((result = TreeCwd(name, "entering")) != 2) break;
      ++depth;
    } else if (step.kind == TreeStepKind::File) {
      result = SendLocalFileAs(step.path, step.name, ++number, tree.files);
      if (result == 2 && Cancelled()) result = 0;
      if (result != 2) break;
    } else {
      if ((result = TreeCwd(kParentDir, "going up to")) != 2) break;
      --depth;
    }
  }
  if (Cancelled()) LogLine("cancelled");
  ReturnRemote(remoteOrigin, depth);
  return result;
}

std::vector<std::string> SelectedRemoteDirectories() {
  std::vector<std::string> names;
  for (int index : remotePane.dirList.selectedItems()) {
    std::string name = ListEntryName(remotePane.dirList, index);
    if (UsableDirectoryName(name)) names.push_back(name);
  }
  return names;
}

void SelectRemoteDirectories(const std::vector<std::string>& names) {
  ListBox& list = remotePane.dirList;
  for (int i = 0; i < list.count(); ++i)
    if (std::find(names.begin(), names.end(), ListEntryName(list, i)) != names.end()) list.setSel(true, i);
}

std::vector<std::string> SelectedLocalDirectories() {
  std::vector<std::string> names;
  for (int index : localPane.dirList.selectedItems()) {
    std::string name = localPane.dirList.text(index);
    if (UsableDirectoryName(name) && RootOfEntry(name).empty()) names.push_back(name);
  }
  return names;
}
