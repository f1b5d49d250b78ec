// What the listing parser works on: the two lists of the remote pane, the
// width of the widest file entry, and the remote directory the rules compare
// names with.
#pragma once

#include <cstdint>
#include <string>

class ListBox;

// currentRemoteDir when the last PWD gave no usable answer.
constexpr const char* kUnknownRemoteDir = "undecipherable";

struct ListingState {
  ListBox* remoteDirList = nullptr;   // sorted; holds ".." except for host type 6019
  ListBox* remoteFileList = nullptr;  // listing order unless SORTLBX made it sorted
  int widestEntry = 0;                // characters of the longest file entry of this parse
  std::string currentRemoteDir = kUnknownRemoteDir;
  // The main window's horizontal layout unit; the file list scrolls 12 of
  // them beyond its widest entry.
  int16_t unitX = 8;
};
extern ListingState listingState;

// Back to start-up: no lists attached, directory unknown.
void ResetListingState();
