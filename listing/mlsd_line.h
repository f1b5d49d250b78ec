// One line of a machine listing (MLSD, RFC 3659): the facts before the first
// blank, the name after it. Only what the panes and transfers use is kept.
#pragma once

#include <cstdint>
#include <string_view>

enum class MlsdType : uint8_t { File, Directory, CurrentDir, ParentDir, Link, Other };

struct MlsdEntry {
  MlsdType type = MlsdType::File;
  bool typeGiven = false;
  bool sizeKnown = false;
  uint64_t size = 0;
  // The modify fact, in UTC as the RFC writes it; month 0 when absent or unreadable.
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string_view perm;
  std::string_view unique;
  std::string_view linkTarget;  // after "OS.unix=slink:" when the server gives it
  // Everything after the first blank, blanks included; a view into the line.
  std::string_view name;
};

// false for a line that is not a machine listing entry: no facts, no blank,
// a fact without "=", a size that is not a number, an empty name.
// A modify fact that cannot be read only leaves the time unknown.
bool ParseMlsdLine(std::string_view line, MlsdEntry& entry);
