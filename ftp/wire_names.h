// Names on the wire are the server's bytes, and they go back to the server
// exactly so. The lists and local file names show them as UTF-8: as they are
// when the server speaks UTF-8 or the bytes are valid UTF-8, otherwise
// converted from the profile's CHARSET.
#pragma once

#include <string_view>

// The name as shown. A view of `wire` itself, or of a buffer that the next
// call overwrites. Bytes that neither UTF-8 nor the character set can show
// stay as they are without a character set (the lists show them by a
// substitute) and become the substitute character with one.
std::string_view ShownName(std::string_view wire);

// Back to start-up: no character set open, none refused yet.
void ResetWireNames();
