// Listings are outside input: arbitrary bytes as lines for every host type's
// rule, and as whole listing files for ParseListing.
//
// Input: byte 0 holds options (bit 0 VLINK, bit 1 LONGDIR, bit 2 a sorted file
// list, bit 3 lines stripped as the reader strips them), byte 1 the length (mod
// 32) of the text that follows and serves as currentRemoteDir and user id;
// the rest is the listing.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_parser.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"

namespace {

constexpr uint16_t kUnlistedType = 6099;

// A file the listing is written to for each input, without touching the disk.
const std::string& ListingPath() {
  static const std::string path = [] {
    int fd = memfd_create("listing", 0);
    return fd < 0 ? std::string("/nonexistent") : "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

void WriteListing(const char* text, size_t length) {
  std::FILE* file = std::fopen(ListingPath().c_str(), "w");
  if (!file) return;
  std::fwrite(text, 1, length, file);
  std::fclose(file);
}

// Faults a crash would not show.
void CheckEntries(const ListBox& dirs, const ListBox& files, uint16_t type) {
  int parents = 0;
  for (const std::string& d : dirs.entries()) {
    if (d.empty() || d == ".") __builtin_trap();
    if (d == "..") ++parents;
  }
  if (parents > (type == kHostRsx11m ? 0 : 1)) __builtin_trap();
  for (const std::string& f : files.entries())
    if (f.empty() || f == "." || f == "..") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const size_t prefixLength = std::min<size_t>(data[1] % 32, size - 2);
  const std::string prefix(reinterpret_cast<const char*>(data + 2), prefixLength);
  const char* text = reinterpret_cast<const char*>(data + 2 + prefixLength);
  const size_t length = size - 2 - prefixLength;

  settings.VLINK = options & 1;
  settings.LONGDIR = (options >> 1) & 1;
  const bool strip = (options >> 3) & 1;
  listingState.currentRemoteDir = prefix;
  currentProfile.userId = prefix;

  uint16_t types[kHostTypeCount + 1];
  for (int i = 0; i < kHostTypeCount; ++i) types[i] = static_cast<uint16_t>(kHostAuto + i);
  types[kHostTypeCount] = kUnlistedType;

  for (uint16_t type : types) {
    ListBox& dirs = remotePane.dirList;
    ListBox& files = remotePane.fileList;
    dirs.recreate(true);
    files.recreate((options >> 2) & 1);
    currentProfile.hostType = type;
    // Each line exactly as long as it is, so that a read past its end shows.
    for (size_t start = 0; start <= length;) {
      const char* feed = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
      size_t end = feed ? static_cast<size_t>(feed - text) : length;
      std::unique_ptr<char[]> line(new char[end - start + 1]);
      std::memcpy(line.get(), text + start, end - start);
      line[end - start] = '\0';
      if (strip) StripTrailingBlanks(line.get());
      ParseListingLine(line.get());
      start = end + 1;
    }
    CheckEntries(dirs, files, type);
  }

  WriteListing(text, length);
  for (uint16_t type : types) {
    ListBox& dirs = remotePane.dirList;
    ListBox& files = remotePane.fileList;
    dirs.recreate(true);
    files.recreate((options >> 2) & 1);
    currentProfile.hostType = type;
    ParseListing(ListingPath().c_str());
    CheckEntries(dirs, files, type);
  }
  return 0;
}
