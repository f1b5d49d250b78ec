// The local pane filled from the disk: the current directory's text, its
// subdirectories and the roots a user reaches, and its files that match the
// local mask, with their time and size when LONGDIR is on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/local_time.h"

// Directories are shown at most this long.
constexpr std::size_t kMaxLocalDirText = 179;

// Fills the local pane from the current directory. Returns 0.
int FillLocalPane();

// A root of the file system as an entry of the directory list, "[-PATH-]";
// a subdirectory's name never holds a "/", so the two never mix. The path of
// a root entry, or "" for any other entry.
std::string RootEntry(const std::string& path);
std::string RootOfEntry(const std::string& entry);

// A local file's entry with LONGDIR on: the name padded to 12 characters, the
// separator, then time and size as "%02u%02u%02u %02u%02u %8ld" (two digits
// of the year).
std::string LocalFileEntry(const std::string& name, int64_t modified, int64_t size);
// That information alone, for a time in seconds since 1970 shown in local
// time; a time or size that is not known (nullptr) leaves its columns blank.
std::string DateSizeInfo(const int64_t* modified, const uint64_t* size);
// The same from a local time already broken down, into `out` (at least
// kDateSizeInfoSize bytes, zero-ended); returns its length. A remote listing
// of 100,000 entries formats each without an allocation.
constexpr std::size_t kDateSizeInfoSize = 40;
std::size_t FormatDateSizeInfo(const platform::CivilTime* local, const uint64_t* size, char* out);
