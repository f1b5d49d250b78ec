// A session profile: everything needed to reach and log on to one server,
// kept as one section of the INI file.
#pragma once

#include <cstdint>
#include <string>

// Field sizes in bytes, terminating zero included; a read keeps two fewer characters.
constexpr std::size_t kProfileTextSize = 80;
constexpr std::size_t kProfilePathSize = 144;
constexpr std::size_t kMailAddressSize = 128;
constexpr uint16_t kAutoHostType = 6000;

struct SessionProfile {
  std::string profileName;
  std::string host;
  std::string userId;
  std::string password;     // plain in memory only
  std::string account;
  std::string remoteDir;
  std::string localDir;
  std::string initCommand;
  uint16_t timeout = 65;
  uint16_t hostType = kAutoHostType;
  uint16_t port = 21;
  uint16_t fireType = 0;
  uint16_t retries = 0;
  uint16_t savePassword = 0;
  uint16_t passive = 0;
  uint16_t useFirewall = 0;
};

extern SessionProfile currentProfile;  // the session's
extern SessionProfile editProfile;     // the profile dialog's
extern std::string mailAddress;        // MAILADDR, offered as the anonymous password

int LoadSessionProfile(SessionProfile& profile);
void SaveSessionProfile(const SessionProfile& profile);
std::string EncodePassword(const std::string& userId, const std::string& password);
std::string DecodePassword(const std::string& userId, const std::string& stored);
void ResetProfiles();
