// An MLSD listing into the remote lists: directories to the directory list,
// files to the file list, links as VLINK says, the current and parent
// directory entries dropped; each entry shown as the local pane shows its
// files, so a pane reads the same whatever the server speaks.
#pragma once

#include "listing/listing_line_reader.h"

// Adds the entries of every line; lines that are no entry are skipped and
// counted in one log line. The lists are ParseListing's, already emptied.
void ReadMachineListing(ListingLineReader& reader);
