#include "ftp/server_types.h"

#include <strings.h>

#include <cstring>

#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "core/session_profile.h"
#include "ports/command_port.h"
#include "ports/commands.h"

using winsock::SOCKET;

ServerCaps serverCaps;

void ResetServerCaps() { serverCaps = ServerCaps{}; }

namespace {

constexpr Feature ServerCaps::*kFeatureFields[] = {
    &ServerCaps::epsv, &ServerCaps::eprt, &ServerCaps::mlst,    &ServerCaps::mlsd, &ServerCaps::utf8,
    &ServerCaps::restStream, &ServerCaps::size, &ServerCaps::mdtm, &ServerCaps::mfmt, &ServerCaps::authTls,
};

void setFeatures(Feature value) {
  for (Feature ServerCaps::*field : kFeatureFields) serverCaps.*field = value;
}

bool sameWord(std::string_view a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The words of a feature's parameters: REST lists "STREAM", AUTH its
// mechanisms ("TLS", or "TLS;TLS-C;SSL" on some servers).
bool hasParameter(std::string_view parameters, const char* word) {
  constexpr std::string_view kSeparators = " \t;,";
  size_t at = 0;
  while (at < parameters.size()) {
    size_t end = parameters.find_first_of(kSeparators, at);
    if (end == std::string_view::npos) end = parameters.size();
    if (sameWord(parameters.substr(at, end - at), word)) return true;
    at = end + 1;
  }
  return false;
}

void takeFeatureLine(std::string_view line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return;
  line.remove_prefix(start);
  size_t blank = line.find_first_of(" \t");
  std::string_view name = line.substr(0, blank);
  std::string_view parameters = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
  ServerCaps& caps = serverCaps;
  if (sameWord(name, "EPSV")) caps.epsv = Feature::Yes;
  if (sameWord(name, "EPRT")) caps.eprt = Feature::Yes;
  if (sameWord(name, "MLST")) caps.mlst = caps.mlsd = Feature::Yes;
  if (sameWord(name, "MLSD")) caps.mlsd = Feature::Yes;
  if (sameWord(name, "UTF8")) caps.utf8 = Feature::Yes;
  if (sameWord(name, "REST") && hasParameter(parameters, "STREAM")) caps.restStream = Feature::Yes;
  if (sameWord(name, "SIZE")) caps.size = Feature::Yes;
  if (sameWord(name, "MDTM")) caps.mdtm = Feature::Yes;
  if (sameWord(name, "MFMT")) caps.mfmt = Feature::Yes;
  if (sameWord(name, "AUTH") && hasParameter(parameters, "TLS")) caps.authTls = Feature::Yes;
}

}  // namespace

void ForgetServerFeatures() { setFeatures(Feature::Unknown); }

void FillServerCapsFromFeat(const Reply& feat) {
  if (feat.replyClass() != 2) {
    ForgetServerFeatures();
    return;
  }
  setFeatures(Feature::No);
  // The first line opens the list ("211-Features:") and the last closes it
  // ("211 End"); a one-line reply lists nothing.
  for (size_t i = 1; i + 1 < feat.lines.size(); ++i) takeFeatureLine(feat.lines[i]);
}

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

namespace {

struct SystKey {
  const char* key;  // lower case: the reply is lowered before the test
  uint16_t hostType;
};

// Tested in this order after the exact-case "RSX"; "vms" is split by "multinet".
constexpr SystKey kSystKeys[] = {
    {"windows_nt", kHostMicrosoftNt}, {" pc ", kHostMorvenix},     {"macos peter", kHostFerrixServer},
    {"os/2 operating", kHostIbmPcTcp}, {"ultrix", kHostUnix},       {"unix", kHostUnix},
    {"mvs", kHostMvs},                {"qvt", kHostWinQvt},         {"ncsa", kHostNcsa},
    {"chameleon", kHostChameleon},    {"netmanage", kHostChameleon}, {"vms", kHostVmsUcx},
    {"os/400", kHostAs400},           {" mts sys", kHostIbmPcTcp},  {" vm is ", kHostIbmVm},
};

// Types whose command set is known without asking HELP.
struct FixedCaps {
  uint16_t hostType;
  uint16_t canMakeDir, canRemoveDir, canRename, canDelete, canCdup;
};
constexpr FixedCaps kFixedCaps[] = {
    {kHostSolaris, 1, 1, 1, 1, 1},
    {kHostKa9q, 1, 1, 0, 1, 0},
    {kHostCdcCyber, 0, 0, 0, 1, 0},
    {kHostR1000, 0, 0, 0, 1, 1},
};

void setType(uint16_t hostType, int stage) {
  currentProfile.hostType = hostType;
  LogPrintf("Host type (%d): %s", stage, HostTypeName(hostType));
}

void identifyFromSystReply(char* line) {
  LowerCaseInPlace(line);
  for (const SystKey& k : kSystKeys) {
    if (!FindText(line, k.key)) continue;
    uint16_t type = k.hostType;
    if (type == kHostVmsUcx && FindText(line, "multinet")) type = kHostVmsMultinet;
    setType(type, 2);
    return;
  }
}

// The first line of the HELP reply decides a type that is still automatic.
void identifyFromHelpLine(const char* line) {
  if (currentProfile.hostType == kHostAuto) {
    uint16_t type = kHostUnix;
    if (FindText(line, "NCSA") || FindText(line, "CUTCP"))
      type = kHostNcsa;
    else if (FindText(line, "MACB"))
      type = kHostMacNcsa;
    else if (std::strncmp(line, "214-PC FTP server", 17) == 0 || FindText(line, "QVT"))
      type = kHostWinQvt;
    setType(type, 3);
  } else if (currentProfile.hostType == kHostNcsa && FindText(line, "MACB")) {
    setType(kHostMacNcsa, 4);
  }
}

// HELP goes out and comes back unlogged: it is asked before every listing and
// would bury the log. A failed send leaves the flags as they are. The keys are
// looked for in every line of the reply but its last (which closes it).
void scanHelp(SOCKET s) {
  std::string help = "HELP";
  if (SendCommandLine(s, help) < static_cast<int>(help.size()) + 2) return;
  control.lastReplyCode = 0;
  const Reply reply = ReadReplyRecord(s, ReplyLog::Quiet);
  if (reply.lines.empty()) return;
  identifyFromHelpLine(reply.lines.front().c_str());
  for (size_t i = 0; i + 1 < reply.lines.size(); ++i) {
    const std::string& line = reply.lines[i];
    if (FindText(line, "MKD")) serverCaps.canMakeDir = 1;
    if (FindText(line, "RMD")) serverCaps.canRemoveDir = 1;
    if (FindText(line, "RNFR")) serverCaps.canRename = 1;
    if (FindText(line, "DELE")) serverCaps.canDelete = 1;
  }
}

}  // namespace

void IdentifyFromSyst(SOCKET s) {
  ServerCaps& caps = serverCaps;
  caps.canDelete = caps.canRename = caps.canRemoveDir = caps.canMakeDir = 0;
  caps.canCdup = 1;

  if (currentProfile.hostType == kHostAuto && FtpCommand(s, "SYST") == 2) {
    if (FindText(control.replyLine, "RSX")) {
      // The listing asks again; with the type known no SYST goes out then.
      currentProfile.hostType = kHostRsx11m;
      caps.canDelete = 1;
      return;
    }
    identifyFromSystReply(control.replyLine);
  }

  const FixedCaps* fixed = nullptr;
  for (const FixedCaps& f : kFixedCaps)
    if (f.hostType == currentProfile.hostType) fixed = &f;
  if (fixed) {
    caps.canMakeDir = fixed->canMakeDir;
    caps.canRemoveDir = fixed->canRemoveDir;
    caps.canRename = fixed->canRename;
    caps.canDelete = fixed->canDelete;
    caps.canCdup = fixed->canCdup;
  } else {
    scanHelp(s);
  }
  if (currentProfile.hostType == kHostIbmVm) caps.canDelete = caps.canRename = 1;

  CommandPort& ui = commandPort();
  ui.enableCommand(kRemoteMkDirCommand, caps.canMakeDir != 0);
  ui.enableCommand(kRemoteRmDirCommand, caps.canRemoveDir != 0);
  ui.enableCommand(kRemoteRenameCommand, caps.canRename != 0);
  ui.enableCommand(kRemoteDeleteCommand, caps.canDelete != 0);
}
