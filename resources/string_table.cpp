/*
 * Holds the network error texts in a table compiled into the program and finds one by its number
 * with a plain scan.
 */
#include "resources/string_table.h"

namespace {

struct StringEntry {
  unsigned id;
  std::string_view text;
};

// 1 to 27: the network error texts.
constexpr StringEntry kStrings[] = {
    {1, "Winsock version not supported"},
    {2, "No WinSock present"},
    {3, "app version not supported by DLL"},
    {4, "Host not found or server failure"},
    {5, "Non-recoverable: refused or not implemented"},
    {6, "Valid name, no data record for type"},
    {7, "WSA Startup not initialized"},
    {8, "Network subsystem failed"},
    {9, "Blocking operation in progress"},
    {10, "Blocking call cancelled"},
    {11, "address family not supported"},
    {12, "no file descriptors available"},
    {13, "no buffer space available"},
    {14, "specified protocol not supported"},
    {15, "protocol wrong type for this socket"},
    {16, "socket type not for address family"},
    {17, "descriptor is not a socket"},
    {18, "socket marked as non-blocking and SO_LINGER set not 0"},
    {19, "address already in use"},
    {20, "connection aborted"},
    {21, "connection reset"},
    {22, "not connected"},
    {23, "connection timed out"},
    {24, "connection refused"},
    {25, "host down"},
    {26, "host unreachable"},
    {27, "address not available"},
};

}  // namespace

std::string_view LoadString(unsigned id) {
  // The scan compares ids and doesn't use them as positions, so entries may stand in any order,
  // but a repeated id would hide the later one. Number 19 gives "address already in use"; 0 and 28
  // match nothing.
  for (const StringEntry& e : kStrings)
    if (e.id == id) return e.text;
  // The empty view has a null data pointer, so callers must go by its size.
  return {};
}
