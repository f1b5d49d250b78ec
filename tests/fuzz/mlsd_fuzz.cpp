// MLSD listings are outside input: arbitrary bytes as single lines and as
// whole listing files, read into the remote lists.
//
// Input: byte 0 holds options (bit 0 VLINK, bit 1 LONGDIR, bit 2 a sorted
// file list); the rest is the listing.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/config_store.h"
#include "listing/file_pane.h"
#include "listing/listing_parser.h"
#include "listing/mlsd_line.h"

namespace {

const std::string& ListingPath() {
  static const std::string path = [] {
    int fd = memfd_create("mlsd", 0);
    return fd < 0 ? std::string("/nonexistent") : "/proc/self/fd/" + std::to_string(fd);
  }();
  return path;
}

// Faults a crash would not show: no empty, "." or second ".." entry, and a
// record's name always a piece of its line.
void CheckLists() {
  int parents = 0;
  for (const std::string& d : remotePane.dirList.entries()) {
    if (d.empty() || d == ".") __builtin_trap();
    if (d == "..") ++parents;
  }
  if (parents != 1) __builtin_trap();
  for (const std::string& f : remotePane.fileList.entries())
    if (f.empty() || f == "." || f == "..") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;
  settings.VLINK = options & 1;
  settings.LONGDIR = (options >> 1) & 1;

  // Each line in a buffer of exactly its size, so that a read past it shows.
  for (size_t start = 0; start <= length;) {
    const char* feed = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
    size_t end = feed ? static_cast<size_t>(feed - text) : length;
    std::unique_ptr<char[]> line(new char[end - start + 1]);
    std::memcpy(line.get(), text + start, end - start);
    std::string_view view(line.get(), end - start);
    MlsdEntry e;
    if (ParseMlsdLine(view, e)) {
      const std::string_view name = e.record.name;
      if (name.empty() || name.data() < view.data() || name.data() + name.size() != view.data() + view.size())
        __builtin_trap();
    }
    start = end + 1;
  }

  std::FILE* file = std::fopen(ListingPath().c_str(), "w");
  if (!file) return 0;
  std::fwrite(text, 1, length, file);
  std::fclose(file);
  remotePane.dirList.recreate(true);
  remotePane.fileList.recreate((options >> 2) & 1);
  ParseMachineListing(ListingPath().c_str());
  CheckLists();
  return 0;
}
