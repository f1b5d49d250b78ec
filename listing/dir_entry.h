// A directory entry as a listing line gives it: the name, what kind of
// thing it is, and the size, time and link target when the line says them.
// The lists show a display text made from it; everything that acts on an
// entry reads the record, never the text.
#pragma once

#include <cstdint>
#include <string_view>

enum class EntryKind : uint8_t { File, Directory, Link };

// A date as the line gives it, nothing guessed: a recent Unix date has no
// year, a DOS date no seconds. A LIST line's time is the server's local
// time; an MLSD modify fact is UTC, to the second.
struct EntryTime {
  uint16_t year = 0;   // 0: not given
  uint8_t month = 0;   // 1 to 12; 0: no date at all
  uint8_t day = 0;     // 1 to 31
  int8_t hour = -1;    // -1: no time of day
  int8_t minute = -1;
  int8_t second = -1;  // -1: not given
  bool utc = false;    // false: the server's local time, whose zone nobody tells

  bool known() const { return month != 0; }
  bool operator==(const EntryTime&) const = default;
};

// The views point into the line being parsed, or into the list that holds
// the entry; they last as long as that does.
struct DirEntry {
  std::string_view name;
  EntryKind kind = EntryKind::File;
  bool sizeKnown = false;
  bool sizeApproximate = false;  // "33.5k": the size is rounded by the server
  uint64_t size = 0;
  EntryTime time;
  std::string_view linkTarget;
  // MLSD's facts as the server wrote them; empty when not given. `unique`
  // names the file or directory itself, whatever path leads to it.
  std::string_view unique;
  std::string_view perm;

  static DirEntry Named(std::string_view name, EntryKind kind = EntryKind::File) {
    DirEntry e;
    e.name = name;
    e.kind = kind;
    return e;
  }
  static DirEntry Sized(std::string_view name, uint64_t size) {
    DirEntry e = Named(name);
    e.sizeKnown = true;
    e.size = size;
    return e;
  }
};
