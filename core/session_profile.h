// A session profile: everything needed to reach and log on to one server,
// kept as one section of the INI file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/password_store.h"

// Field sizes in bytes, terminating zero included; a read keeps two fewer characters.
constexpr std::size_t kProfileTextSize = 80;
constexpr std::size_t kProfilePathSize = 144;
constexpr std::size_t kMailAddressSize = 128;
constexpr uint16_t kAutoHostType = 6000;
// Help topic of the prompt for the e-mail address.
constexpr uint16_t kMailAddressHelpTopic = 270;
// Characters a field holds in memory (its size less the terminating zero).
constexpr std::size_t kMaxProfileText = kProfileTextSize - 1;
constexpr std::size_t kMaxMailAddress = kMailAddressSize - 2;
// The stored form takes two characters per password character.
constexpr std::size_t kMaxStoredPassword = 2 * kMaxProfileText;

// The profile key TLS.
enum TlsChoice : uint16_t {
  kTlsPlain = 0,       // plain FTP
  kTlsWhenOffered = 1, // AUTH TLS; plain FTP when the server refuses it
  kTlsRequired = 2,    // AUTH TLS; the session ends when the server refuses it
  kTlsImplicit = 3,    // TLS from the first byte
};
constexpr uint16_t kImplicitTlsPort = 990;
// Where trusted certificates' fingerprints are kept, one key per host and port.
constexpr const char* kCertificateSection = "_certificates_";

// The TLS choice of a profile without the key: TLS when offered for a direct
// logon, plain through a firewall (a proxy may not pass AUTH through); the
// `_config_` section's TLS, when it has one, wins over both.
uint16_t DefaultTlsChoice(bool useFirewall);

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
  uint16_t passive = 1;  // PASVMODE: passive unless a profile says 0
  uint16_t useFirewall = 0;
  // CHARSET: the character set of names that are not UTF-8 (windows-1251,
  // ISO-8859-5, Shift_JIS ...); empty shows such names by their bytes.
  std::string charset;
  uint16_t tls = 0;  // TLS: 0 plain, 1 when offered, 2 required, 3 implicit
};

extern SessionProfile currentProfile;  // the session's
extern SessionProfile editProfile;     // the profile dialog's
extern std::string mailAddress;        // MAILADDR, offered as the anonymous password

// Fills the record from the section named by its profileName (set by the
// caller) and loads the per-profile session options into `settings`; returns 1.
int LoadSessionProfile(SessionProfile& profile);
// Rewrites the record's section from scratch.
void SaveSessionProfile(const SessionProfile& profile);
// The INI form of a password: as typed for the user "anonymous", otherwise two
// upper-case hexadecimal digits per byte.
std::string EncodePassword(const std::string& userId, const std::string& password);
std::string DecodePassword(const std::string& userId, const std::string& stored);
// The password the keyring keeps for a profile without PWD (cut to fit the
// field); none without a keyring.
std::optional<std::string> KeptPassword(const PasswordKey& key);
// The e-mail address as an anonymous password, cut to fit the password field.
std::string MailAddressAsPassword();
// Asks "Enter your e-mail address:" while mailAddress is empty; an empty
// answer asks again, a cancelled prompt stops asking.
void AskForMailAddress();
void ResetProfiles();
