#include "ftp/wire_names.h"

#include <string>

#include "core/message_log.h"
#include "ftp/server_types.h"
#include "platform/charset.h"
#include "core/session_profile.h"

namespace {

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The converter of the profile's set, kept open between names, and the set
// last found unknown, so that the log says so once.
struct WireNames {
  platform::CharsetDecoder decoder;
  std::string refused;
};
WireNames wireNames;

}  // namespace

void ResetWireNames() {
  wireNames.decoder.open("");
  wireNames.refused.clear();
}

std::string_view ShownName(std::string_view wire) {
  // Most names are ASCII, and ASCII is the same in every set worth naming.
  // Every name of a listing comes here, so the tests that cost nothing go first.
  if (currentProfile.charset.empty() || serverCaps.utf8 == Feature::Yes || IsAscii(wire) ||
      platform::IsValidUtf8(wire))
    return wire;
  platform::CharsetDecoder& decoder = wireNames.decoder;
  std::string& refused = wireNames.refused;
  if (decoder.charset() != currentProfile.charset && !decoder.open(currentProfile.charset)) {
    // Said once per set, not once per name of a listing.
    if (refused != currentProfile.charset) {
      refused = currentProfile.charset;
      LogPrintf("unknown character set %s, names shown as they are", refused.c_str());
    }
    return wire;
  }
  static std::string shown;
  shown = decoder.toUtf8(wire);
  return shown;
}
