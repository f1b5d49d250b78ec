// The listings of the directories visited during one connection, kept as
// temporary files so that going back to a directory costs no LIST, and the
// file of the listing the remote pane shows.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Listing files are temporary files whose names begin with this.
constexpr const char* kListingFilePrefix = "DIR";
// The table has room for 20 entries; the twentieth is never filled.
constexpr int kListingCacheSlots = 20;
constexpr int kListingCacheLimit = 19;
// LookupListingCache's answer when it made a new entry.
constexpr int kListingCacheCreated = 99;

struct ListingCacheEntry {
  std::string directory;  // as the PWD reply gave it
  std::string path;       // its listing file; "" when none could be made (never found)
  bool machine = false;   // the file holds an MLSD listing, not a LIST one
};

// Oldest entry first.
struct ListingCache {
  uint16_t count = 0;
  std::array<ListingCacheEntry, kListingCacheSlots> entries;
  // The file that holds (or receives) the listing shown in the remote pane.
  std::string listingFile;
  // What listingFile holds: an MLSD listing (true) or a LIST or NLST one.
  bool machineListing = false;
};
extern ListingCache listingCache;

// The index (0 to 18) of the directory's entry, letter case of A to Z ignored,
// or kListingCacheCreated after making a new entry (dropping the oldest, and
// deleting its file, when the cache is full). Either way listingFile names the
// entry's file afterwards. "undecipherable" is never found.
int LookupListingCache(const std::string& directory);

// Deletes every cached listing file (and the one listingFile names) and
// empties the cache; listingFile keeps its text.
void ClearListingCache();

// The directory names of the entries, in cache order (the history prompt's list).
std::vector<std::string> ListingCacheDirectories();

// Makes sure listingFile names a regular file of ours to receive into: a
// name that is empty or whose file is gone gets a fresh temporary file (and
// the cache entry that held the old name follows). false, with a log line,
// when no temporary file can be made.
bool PrepareListingFile();

// Records what listingFile now holds, for it and for its cache entry.
void SetListingFormat(bool machine);

// Back to start-up: the cached files deleted, the cache empty, no listing file.
void ResetListingCache();
