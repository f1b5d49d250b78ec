#include "listing/listing_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/message_log.h"
#include "listing/listing_state.h"
#include "platform/local_files.h"

ListingCache listingCache;

namespace {

// Only A to Z are folded: that is how the directory names were always matched.
bool SameDirectory(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void DeleteListingFile(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

std::string NewListingFile() {
  std::string path = platform::GetTempFileName(kListingFilePrefix);
  if (path.empty()) LogPrintf("couldn't create a temporary listing file (%u)", static_cast<unsigned>(errno));
  return path;
}

void DropOldestEntry() {
  ListingCache& c = listingCache;
  DeleteListingFile(c.entries[0].path);
  for (std::size_t i = 1; i < c.count; ++i) c.entries[i - 1] = std::move(c.entries[i]);
  --c.count;
  c.entries[c.count] = ListingCacheEntry{};
}

}  // namespace

int LookupListingCache(const std::string& directory) {
  ListingCache& c = listingCache;
  // Directories of that name are not one directory: each gets its own entry.
  if (directory != kUnknownRemoteDir) {
    for (std::size_t i = 0; i < c.count; ++i) {
      const ListingCacheEntry& e = c.entries[i];
      if (e.path.empty() || !SameDirectory(e.directory, directory)) continue;
      listingCache.listingFile = e.path;
      listingCache.machineListing = e.machine;
      return static_cast<int>(i);
    }
  }
  if (c.count >= kListingCacheLimit) DropOldestEntry();
  listingCache.listingFile = NewListingFile();
  listingCache.machineListing = false;
  c.entries[c.count] = ListingCacheEntry{directory, listingCache.listingFile};
  ++c.count;
  return kListingCacheCreated;
}

void ClearListingCache() {
  ListingCache& c = listingCache;
  for (std::size_t i = 0; i < c.count; ++i) {
    DeleteListingFile(c.entries[i].path);
    c.entries[i] = ListingCacheEntry{};
  }
  c.count = 0;
  // Normally one of the cached files; a typed listing before the first one
  // may have made it on its own, and it must not outlive the cache either.
  DeleteListingFile(listingCache.listingFile);
}

std::vector<std::string> ListingCacheDirectories() {
  std::vector<std::string> dirs;
  for (std::size_t i = 0; i < listingCache.count; ++i)
    if (!listingCache.entries[i].directory.empty()) dirs.push_back(listingCache.entries[i].directory);
  return dirs;
}

bool PrepareListingFile() {
  struct stat st{};
  if (!listingCache.listingFile.empty() && ::lstat(listingCache.listingFile.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == ::geteuid())
    return true;
  // Making the file again under its old name in a shared temporary directory
  // would take whatever someone else put there: a new name is always ours.
  std::string fresh = NewListingFile();
  if (fresh.empty()) return false;
  if (!listingCache.listingFile.empty())
    for (std::size_t i = 0; i < listingCache.count; ++i)
      if (listingCache.entries[i].path == listingCache.listingFile) listingCache.entries[i].path = fresh;
  listingCache.listingFile = fresh;
  return true;
}

void SetListingFormat(bool machine) {
  listingCache.machineListing = machine;
  for (std::size_t i = 0; i < listingCache.count; ++i)
    if (listingCache.entries[i].path == listingCache.listingFile) listingCache.entries[i].machine = machine;
}

void ResetListingCache() {
  ClearListingCache();
  listingCache.listingFile.clear();
  listingCache.machineListing = false;
}
