// ferrix-listing: applies the listing rule of one host type to a saved
// listing file and prints the entries the remote pane would show, for finding
// out why a server's listing looks wrong.
//
//   ferrix-listing --type N [--vlink 0|1] [--longdir 0|1] [--dir CURRENT_REMOTE_DIR]
//                  [--user USER_ID] FILE
//
// Prints "D<TAB>name" for each directory entry in the directory list's order,
// then "F<TAB>entry" for each file entry in the file list's order.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config_store.h"
#include "listing/file_pane.h"
#include "listing/listing_parser.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"

namespace {

constexpr const char* kUsage =
    "usage: ferrix-listing --type N [--vlink 0|1] [--longdir 0|1] [--dir CURRENT_REMOTE_DIR] "
    "[--user USER_ID] FILE\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "ferrix-listing: %s\n%s", message.c_str(), kUsage);
  return 2;
}

// A whole decimal number no larger than `max`.
bool ParseNumber(const char* text, unsigned long max, unsigned long& value) {
  if (!*text || *text == '-' || *text == '+') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoul(text, &end, 10);
  return errno == 0 && *end == '\0' && value <= max;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long type = 0, vlink = 0, longdir = 0;
  bool typeGiven = false;
  std::string dir = kUnknownRemoteDir, user;
  const char* file = nullptr;

  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option.rfind("--", 0) != 0) {
      if (file) return Fail("more than one listing file given");
      file = argv[i];
      continue;
    }
    if (i + 1 >= argc) return Fail(option + " needs a value");
    const char* value = argv[++i];
    if (option == "--type") {
      if (!ParseNumber(value, 65535, type))
        return Fail("--type needs a host type number, not \"" + std::string(value) + "\"");
      typeGiven = true;
    } else if (option == "--vlink") {
      if (!ParseNumber(value, 1, vlink)) return Fail("--vlink takes 0 or 1, not \"" + std::string(value) + "\"");
    } else if (option == "--longdir") {
      if (!ParseNumber(value, 1, longdir)) return Fail("--longdir takes 0 or 1, not \"" + std::string(value) + "\"");
    } else if (option == "--dir") {
      dir = value;
    } else if (option == "--user") {
      user = value;
    } else {
      return Fail("unknown option " + option);
    }
  }
  if (!typeGiven) return Fail("--type is required");
  if (!file) return Fail("no listing file given");

  // ParseListing only logs a file it cannot open; say it here, where someone reads it.
  if (std::FILE* f = std::fopen(file, "r")) {
    std::fclose(f);
  } else {
    std::fprintf(stderr, "ferrix-listing: cannot open %s: %s\n", file, std::strerror(errno));
    return 1;
  }

  ResetSettings();
  ResetListingState();
  settings.VLINK = static_cast<uint16_t>(vlink);
  settings.LONGDIR = static_cast<uint16_t>(longdir);
  currentProfile.hostType = static_cast<uint16_t>(type);
  currentProfile.userId = user;
  listingState.currentRemoteDir = dir;
  ListBox& dirs = remotePane.dirList;
  ListBox& files = remotePane.fileList;

  ParseListing(file);

  for (int i = 0; i < dirs.count(); ++i) std::printf("D\t%s\n", dirs.text(i).c_str());
  for (int i = 0; i < files.count(); ++i) std::printf("F\t%s\n", files.text(i).c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}
