// One line of a machine listing (MLSD, RFC 3659): the facts before the first
// blank, the name after it. Only what the panes and transfers use is kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/dir_entry.h"

enum class MlsdType : uint8_t { File, Directory, CurrentDir, ParentDir, Link, Other };

struct MlsdEntry {
  MlsdType type = MlsdType::File;  // also when the line gives no type fact
  // The entry the line makes, its views into the line: the name is
  // everything after the first blank, blanks included; the time is the
  // modify fact, in UTC as the RFC writes it, unknown when absent or
  // unreadable. The kind is the caller's to set from the type.
  DirEntry record;
};

// false for a line that is not a machine listing entry: no facts, no blank,
// a fact without "=", a size that is not a number, an empty name.
// A modify fact that cannot be read only leaves the time unknown.
bool ParseMlsdLine(std::string_view line, MlsdEntry& entry);
