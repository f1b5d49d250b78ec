// The listing parser: reads a received listing file and fills the remote
// directory and file lists by the rule of the session's host type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/dir_entry.h"
#include "listing/file_pane.h"
#include "listing/listing_line_reader.h"

// One line (zero-terminated, trailing blanks already stripped, `length` its
// strlen) of a listing: decides whether it names a directory, a file or
// nothing, and adds that. Rules may change the line in place.
using ListingRule = void (*)(char* line, std::size_t length, uint16_t hostType);
ListingRule ListingRuleFor(uint16_t hostType);

// Both lists emptied (the directory list keeps its entries for host type
// 6019 and gets ".." otherwise), then every line of the file parsed. Returns 0.
// The listing file of the cache is read as what it holds: an MLSD listing
// by its facts, any other by the rule of the host type.
int ParseListing(const char* path);
// The same for a file that holds an MLSD listing.
int ParseMachineListing(const char* path);
// The rule of currentProfile.hostType applied to one line.
void ParseListingLine(char* line);

// A directory entry; nothing for "", "." or "..". The name alone, or the
// whole record (as for files, below; the list shows its name).
void AddRemoteDir(const char* name);
void AddRemoteDir(const DirEntry& entry);
// Whether file entries show information (LONGDIR); a rule may skip building
// information that nobody will see.
bool FileInfoShown();
// A file entry; info nullptr means the rule supplies none. Nothing for "",
// "." or "..". Known by its name alone, which some rules pad with blanks:
// the record's name is without them.
void AddRemoteFile(const char* name, const char* info);
void AddRemoteFile(std::string_view name, const char* info);
// With the length of info (nullptr or not) already known.
void AddRemoteFile(std::string_view name, const char* info, std::size_t infoLength);
// The whole record, its name exact: a name that runs to the end of the line
// gets back the blanks ParseListing took from the line's end. The text shows
// the name without them, as names always showed.
void AddRemoteFile(const DirEntry& entry, const char* info, std::size_t infoLength);
