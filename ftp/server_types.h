// Server types: one row per kind of server, with its name and how it is
// recognised; the listing parser and the remote commands switch on the number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/winsock.h"

enum HostTypeNumber : uint16_t {
  kHostAuto = 6000,
  kHostChameleon = 6001,
  kHostPcTcp = 6002,
  kHostIbmPcTcp = 6003,
  kHostIbmVm = 6004,
  kHostKa9q = 6005,
  kHostNcsa = 6006,
  kHostSiNt = 6007,
  kHostSuperTcp = 6008,
  kHostExos = 6009,
  kHostUnix = 6010,
  kHostVmsMultinet = 6011,
  kHostVmsUcx = 6012,
  kHostWinQvt = 6013,
  kHostMacNcsa = 6014,
  kHostFerrixServer = 6015,
  kHostMicrosoftNt = 6016,
  kHostAs400 = 6017,
  kHostMvs = 6018,
  kHostRsx11m = 6019,
  kHostSolaris = 6020,
  kHostOs9 = 6021,
  kHostMorvenix = 6022,
  kHostBullGcos = 6023,
  kHostMvsKnet = 6024,
  kHostAmiga = 6025,
  kHostCdcCyber = 6026,
  kHostR1000 = 6027,
};

constexpr int kHostTypeCount = 28;
inline constexpr const char* kHostTypeNames[kHostTypeCount] = {
    "Automatic detect", "Chameleon",      "FTP PC/TCP",      "IBM PC TCP/IP",
    "IBM VM",           "KA9Q/NOS",       "NCSA/CUTCP",      "SI NT FTPD",
    "Super TCP",        "Unisys 5000 (EXOS)", "UNIX (standard)", "VMS MultiNet",
    "VMS UCX",          "WinQVT/Net",     "MAC NCSA",        "Ferrix FTP Server",
    "Microsoft NT",     "IBM AS/400",     "IBM MVS",         "PDP11 RSX11M",
    "Sun Solaris",      "OS/9",           "Morvenix",        "BULL GCOS",
    "IBM MVS/KNET",     "Amiga",          "CDC Cyber",       "IBM R1000",
};

// The name of a type, or "" for a number outside the table.
const char* HostTypeName(uint16_t hostType);

// What FEAT said of a feature: not asked yet (or FEAT refused), listed, not
// listed.
enum class Feature : uint8_t { Unknown, Yes, No };

// What the server is taken to accept; set by IdentifyFromSyst, and the
// features by FillServerCapsFromFeat.
struct ServerCaps {
  uint16_t canMakeDir = 0;
  uint16_t canRemoveDir = 0;
  uint16_t canRename = 0;
  uint16_t canDelete = 0;
  uint16_t canCdup = 1;
  uint16_t serverCapsKnown = 0;
  Feature epsv = Feature::Unknown;
  Feature eprt = Feature::Unknown;
  Feature mlst = Feature::Unknown;
  Feature mlsd = Feature::Unknown;  // MLST listed (it covers MLSD), or MLSD itself
  Feature utf8 = Feature::Unknown;
  Feature restStream = Feature::Unknown;  // "REST STREAM"
  Feature size = Feature::Unknown;
  Feature mdtm = Feature::Unknown;
  Feature mfmt = Feature::Unknown;
  Feature authTls = Feature::Unknown;  // AUTH listing TLS among its mechanisms
};
extern ServerCaps serverCaps;
void ResetServerCaps();

struct Reply;
// The features of serverCaps from a FEAT reply (RFC 2389): a positive reply
// makes each Yes when a line between its first and last names it (in any
// case, indented or not) and No otherwise; any other reply, a refusal or no
// reply at all, leaves them all Unknown.
void FillServerCapsFromFeat(const Reply& feat);
// The features back to Unknown (a new connection); the rest stays.
void ForgetServerFeatures();

// Greeting keys that identify one site and one person; made-up values of the
// shapes the rule expects (a call sign, a six-letter host name between blanks).
constexpr const char* kCallSignKey = "QX9ZZ";
constexpr const char* kHostNameKey = " zephyr ";

uint16_t IdentifyFromGreeting(const char* line);
void IdentifyFromSyst(winsock::SOCKET s);
bool FindText(std::string_view text, std::string_view key);
void LowerCaseInPlace(char* text);
