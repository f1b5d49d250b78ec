// Recognises the two listing shapes whose file names may hold blanks: the
// Unix long listing and the DOS (IIS) listing. For those the name is all the
// text after its fixed fields, not only the last word of the line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/byte_bits.h"
#include "listing/dir_entry.h"

// NoName: a line of an entry's shape whose name is missing; it is no entry.
enum class ListingShape { None, Unix, Dos, NoName };

struct ShapeMatch {
  ListingShape shape = ListingShape::None;
  int nameColumn = -1;  // where the name begins; -1 without a shape
  // Where in front of the name a directory marker can stand at all: owner and
  // group of a Unix line, the "<DIR>" field of a DOS line, each with the
  // separator on either side. The other fields cannot hold one, so a marker
  // here is a marker anywhere before the name, and only these few columns
  // need looking at.
  int markerColumn = 0;
  int markerLength = 0;
  // What the fields say: the size (none for "<DIR>") and the date.
  bool sizeKnown = false;
  bool sizeApproximate = false;
  uint64_t size = 0;
  char type = '-';  // the mode's type letter of a Unix line: 'd' a directory, 'l' a link
  EntryTime time;
};

// Unix: a ten-character mode ("-rw-r--r--", an ACL mark "+", "." or "@" may
// follow), links, owner, an optional group, size, month name, day, time or
// year, then the name. DOS: date, time, "<DIR>" or a size, then the name.
// `length` is the line's strlen.
ShapeMatch FindListingShape(const char* line, std::size_t length);

// A run of digits as a number; false when it has no digit, something else,
// or more than 64 bits hold.
bool ParseCount(std::string_view t, uint64_t& value);

// The same, where `line` is where the run's line begins: a run of at most 8
// digits with 8 bytes of the line up to its end is read and converted as
// one word.
inline bool ParseCountIn(const char* line, std::string_view t, uint64_t& value) {
  if (!t.empty() && t.size() <= 8 && t.data() + t.size() - line >= 8)
    return DigitsValue(LoadWord(t.data() + t.size() - 8), static_cast<unsigned>(t.size()), value);
  return ParseCount(t, value);
}
