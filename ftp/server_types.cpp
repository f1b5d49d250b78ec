#include "ftp/server_types.h"

#include "core/message_log.h"
#include "profiles/session_profile.h"

ServerCaps serverCaps;

void ResetServerCaps() { serverCaps = ServerCaps{}; }

const char* HostTypeName(uint16_t hostType) {
  if (hostType < kHostAuto || hostType >= kHostAuto + kHostTypeCount) return "";
  return kHostTypeNames[hostType - kHostAuto];
}

bool FindText(std::string_view text, std::string_view key) {
  return !text.empty() && text.find(key) != std::string_view::npos;
}

void LowerCaseInPlace(char* text) {
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

namespace {

struct GreetingKey {
  const char* key;
  uint16_t hostType;
};

// Tested in this order; the first key found in a line decides.
constexpr GreetingKey kGreetingKeys[] = {
    {"Novell LAN W", kHostSuperTcp}, {"(EXOS", kHostExos},        {"MultiNet FTP", kHostVmsMultinet},
    {"KNET/MVS", kHostMvsKnet},      {"RSX", kHostRsx11m},        {kCallSignKey, kHostKa9q},
    {"IBM OS/2 TCP/IP", kHostIbmPcTcp}, {kHostNameKey, kHostWinQvt}, {" OS-9 ", kHostOs9},
    {"GCOS", kHostBullGcos},         {"BULL", kHostBullGcos},     {"Amiga ", kHostAmiga},
    {"JNOS", kHostKa9q},             {"Rational FTP", kHostR1000},
};

}  // namespace

uint16_t IdentifyFromGreeting(const char* line) {
  if (currentProfile.hostType != kHostAuto) return currentProfile.hostType;
  for (const GreetingKey& k : kGreetingKeys) {
    if (FindText(line, k.key)) {
      currentProfile.hostType = k.hostType;
      LogPrintf("Host type (1): %s", HostTypeName(k.hostType));
      break;
    }
  }
  return currentProfile.hostType;
}
