// The remote directory as the last PWD gave it, which the listing rules
// compare names with. The lists the parser fills are the remote pane's
// (listing/file_pane.h).
#pragma once

#include <cstdint>
#include <string>

// currentRemoteDir when the last PWD gave no usable answer.
constexpr const char* kUnknownRemoteDir = "undecipherable";

struct ListingState {
  std::string currentRemoteDir = kUnknownRemoteDir;
  // The unique fact of the last MLSD listing's own directory (its cdir
  // entry); "" when it gave none or the listing was no MLSD listing.
  std::string currentDirUnique;
};
extern ListingState listingState;

// Back to start-up: directory unknown.
void ResetListingState();
