/*
 * Loads and saves session profiles, one INI section each, named by profileName, which the caller
 * must set before LoadSessionProfile. Loading fills the profile's fields and also overwrites the
 * session options in the global settings. Order matters: host and user are read before the
 * password they help to find, the firewall choice before the TLS default and TLS before the port
 * default, while saving erases the section before writing it. Saved passwords go to the installed
 * store when it accepts them, otherwise to PWD; loading looks at PWD first.
 */
#include "core/session_profile.h"

#include <strings.h>

#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "core/password_store.h"
#include "core/prompts.h"

uint16_t DefaultTlsChoice(bool useFirewall) {
  const int builtIn = useFirewall ? kTlsPlain : kTlsWhenOffered;
  return platform::GetPrivateProfileInt(kConfigSection, "TLS", builtIn, iniPath);
}

SessionProfile currentProfile;
SessionProfile editProfile;
std::string mailAddress;

namespace {

std::string readText(const std::string& section, const char* key, std::size_t fieldSize) {
  // A field of n bytes has always been read with a buffer of n - 1.
  return platform::GetPrivateProfileString(section, key, "", fieldSize - 1, iniPath);
}

uint16_t readInt(const std::string& section, const char* key, int defaultValue) {
  return platform::GetPrivateProfileInt(section, key, defaultValue, iniPath);
}

void writeText(const std::string& section, const char* key, const char* value) {
  WriteIniString(section, key, value);
}

void writeNumber(const std::string& section, const char* key, unsigned value) {
  writeText(section, key, std::to_string(value).c_str());
}

bool isStoredForm(const std::string& stored) {
  if (stored.size() % 2 != 0) return false;
  // Lower-case a to f fail too, because DecodePassword's digit maps only upper-case letters to 10
  // to 15.
  for (char c : stored)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// The session options that every profile may override, with what the program had as fallback.
constexpr const char* kSessionOptionKeys[] = {"RECU",     "STOU",    "BELL", "PROMPT", "DOUPDATE",
                                              "SORTLBX", "MODE",    "AMODE", "VLINK", "MLSD"};

void loadSessionOptions(const std::string& section) {
  for (const char* key : kSessionOptionKeys) {
    const SettingDef* def = FindSetting(key);
    if (!def || !def->number) continue;
    uint16_t& value = settings.*def->number;
    // The section wins, then _config_, then the value already in settings, which is why the
    // current value goes in as the default.
    value = ReadProfileSetting(section, key, value);
    if (def->type == SettingType::CharCode) value &= 0xFF;
  }
}

}  // namespace

std::string EncodePassword(const std::string& userId, const std::string& password) {
  if (userId == "anonymous") return password;
  // (byte + position) modulo 256 reads back through the modulo-256 decoding
  // for every byte, and for 7-bit text it is the signed sum itself.
  std::string stored;
  // "ab" gives 61 + 0 and 62 + 1 in hexadecimal, stored as "6163". Byte FF at position 1 wraps to
  // 00.
  for (std::size_t i = 0; i < password.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X",
                  (static_cast<unsigned char>(password[i]) + static_cast<unsigned>(i)) & 0xFFu);
    stored += hex;
  }
  return stored;
}

std::string DecodePassword(const std::string& userId, const std::string& stored) {
  // The test is exact, as in EncodePassword, so the two agree on "Anonymous", which is encoded.
  if (userId == "anonymous") return stored;
  auto digit = [](char c) { return c <= '9' ? c - 48 : c - 55; };
  std::string plain;
  for (std::size_t k = 0; 2 * k < stored.size(); ++k) {
    // An odd-length text pairs its last digit with the terminating zero.
    char second = 2 * k + 1 < stored.size() ? stored[2 * k + 1] : '\0';
    // Undoes the position shift: in "6163" the second pair is 99 - 1 = 98, "b". A negative result
    // wraps through the mask, so 00 at position 1 gives -1 and then byte FF.
    int value = 16 * digit(stored[2 * k]) + digit(second) - static_cast<int>(k);
    char byte = static_cast<char>(value & 0xFF);
    if (byte == '\0') break;  // the password ends at a zero byte, as it always has
    plain += byte;
  }
  return plain;
}

std::string MailAddressAsPassword() { return mailAddress.substr(0, kMaxProfileText); }

void AskForMailAddress() {
  while (mailAddress.empty()) {
    // Set on every round, because each prompt clears the topic; a confirmed but empty answer asks
    // again.
    promptHelpTopic = kMailAddressHelpTopic;
    std::string answer;
    // A dialog that could not be made (-1) would otherwise ask for ever.
    if (PromptForText(&answer, "Enter your e-mail address:") <= 0) break;
    mailAddress = answer.substr(0, kMaxMailAddress);
  }
}

std::optional<std::string> KeptPassword(const PasswordKey& key) {
  NotePasswordStore();
  if (!passwordStore().keepsPasswords()) return std::nullopt;
  std::optional<std::string> kept = passwordStore().getPassword(key);
  if (kept) *kept = FitCharacters(*kept, kMaxProfileText);
  return kept;
}

// A saved password goes to the keyring when there is one; PWD stays out of
// the INI file then. A keyring that refuses it leaves it in PWD, never lost.
static void keepPassword(const SessionProfile& p) {
  PasswordStore& store = passwordStore();
  if (store.keepsPasswords()) {
    // An empty password is removed from the keyring rather than stored, and no PWD is written.
    if (p.password.empty()) {
      store.removePasswords(p.profileName);
      return;
    }
    if (store.setPassword(PasswordKey{p.profileName, p.host, p.port, p.userId}, p.password)) return;
    LogPrintf("Password of profile %s not taken by %s; kept in the INI file", p.profileName.c_str(),
              store.storeName());
  }
  writeText(p.profileName, "PWD", EncodePassword(p.userId, p.password).c_str());
}

int LoadSessionProfile(SessionProfile& p) {
  const std::string& section = p.profileName;

  std::string host = readText(section, "HOST", kProfileTextSize);
  // A section without HOST takes its own name as the host, so a profile called myhost needs no
  // key.
  p.host = host.empty() ? p.profileName.substr(0, kMaxProfileText) : host;
  p.userId = readText(section, "UID", kProfileTextSize);

  NotePasswordStore();
  // The profile may have been used before, so the old password and flag must not survive when
  // nothing is found.
  p.password.clear();
  p.savePassword = 0;
  std::string stored = platform::GetPrivateProfileString(section, "PWD", "",
                                                         kMaxStoredPassword + 1, iniPath);
  // PWD is tried before the keyring, and without a user name neither is used. savePassword becomes
  // 1 so that saving the profile again keeps the password.
  if (!p.userId.empty() && !stored.empty()) {
    if (p.userId != "anonymous" && !isStoredForm(stored))
      LogPrintf("Stored password of profile %s is not in upper-case hexadecimal form",
                section.c_str());
    p.password = DecodePassword(p.userId, stored).substr(0, kMaxProfileText);
    p.savePassword = 1;
  } else if (!p.userId.empty()) {
    // The key's port as the profile will have it (read again below).
    if (std::optional<std::string> kept = KeptPassword({section, p.host, readInt(section, "PORT", 21), p.userId})) {
      p.password = *kept;
      p.savePassword = 1;
    }
  }

  if (::strcasecmp(p.userId.c_str(), "anonymous") == 0 && p.password.empty()) {
    // Reached when no password was found for any spelling of anonymous. The address stands in for
    // it and is remembered as MAILADDR in _config_, not in the profile's section.
    AskForMailAddress();
    p.password = MailAddressAsPassword();
    if (!mailAddress.empty()) {
      settings.MAILADDR = mailAddress;
      WriteConfigString("MAILADDR", mailAddress.c_str());
    }
  }

  p.remoteDir = readText(section, "DIR", kProfilePathSize);
  p.account = readText(section, "ACT", kProfileTextSize);
  p.useFirewall = ReadProfileSetting(section, "FIREWALL", 0);
  p.hostType = readInt(section, "TYPE", kAutoHostType);
  p.timeout = readInt(section, "TIMEOUT", 65);
  p.localDir = readText(section, "LOCDIR", kProfilePathSize);
  p.initCommand = readText(section, "INITCMD", kProfileTextSize);
  p.tls = ReadProfileSetting(section, "TLS", DefaultTlsChoice(p.useFirewall));
  if (p.tls > kTlsImplicit) {
    LogPrintf("Profile %s: TLS=%u is no choice; TLS when offered is used", section.c_str(),
              static_cast<unsigned>(p.tls));
    // Corrected before the port is read, since only kTlsImplicit changes the port's default.
    p.tls = kTlsWhenOffered;
  }
  p.port = readInt(section, "PORT", p.tls == kTlsImplicit ? kImplicitTlsPort : 21);
  p.passive = ReadProfileSetting(section, "PASVMODE", 1);
  p.retries = readInt(section, "RETRIES", 0);
  p.charset = readText(section, "CHARSET", kProfileTextSize);
  loadSessionOptions(section);
  return 1;
}

void SaveSessionProfile(const SessionProfile& p) {
  const std::string& section = p.profileName;
  // Starting from nothing also drops what the session options dialog put here.
  writeText(section, nullptr, nullptr);

  // HOST and UID are written whatever they hold. Further down, many fields are left out at their
  // built-in value: a timeout of 65 writes no TIMEOUT, and loading supplies 65 again.
  writeText(section, "HOST", p.host.c_str());
  writeText(section, "UID", p.userId.c_str());
  NotePasswordStore();
  // The section was just erased, so an old PWD is gone; without savePassword only the keyring's
  // copy is left to remove.
  if (p.savePassword) keepPassword(p);
  else if (passwordStore().keepsPasswords()) passwordStore().removePasswords(section);
  if (!p.account.empty()) writeText(section, "ACT", p.account.c_str());
  if (p.hostType != kAutoHostType) writeNumber(section, "TYPE", p.hostType);
  if (p.timeout != 65) writeNumber(section, "TIMEOUT", p.timeout);
  if (!p.localDir.empty()) writeText(section, "LOCDIR", p.localDir.c_str());
  if (!p.remoteDir.empty()) writeText(section, "DIR", p.remoteDir.c_str());
  if (p.useFirewall) writeText(section, "FIREWALL", "1");
  if (p.fireType != 0 && p.fireType != 99) writeNumber(section, "FIRETYPE", p.fireType);
  if (p.retries != 0) writeNumber(section, "RETRIES", p.retries);
  // With implicit TLS it is port 21 that must be written out, since loading would otherwise assume
  // kImplicitTlsPort.
  if (p.port != (p.tls == kTlsImplicit ? kImplicitTlsPort : 21)) writeNumber(section, "PORT", p.port);
  // Written only when it is not what the profile would get without the key.
  if (p.tls != DefaultTlsChoice(p.useFirewall)) writeNumber(section, "TLS", p.tls);
  if (!p.initCommand.empty()) writeText(section, "INITCMD", p.initCommand.c_str());
  if (!p.charset.empty()) writeText(section, "CHARSET", p.charset.c_str());
  // Runs after the erase, so the key ends up here only when _config_ has no PASVMODE or a
  // different one.
  WriteProfileOverride(section, "PASVMODE", p.passive);
}

void ResetProfiles() {
  ResetPasswordStoreNote();
  currentProfile = SessionProfile{};
  editProfile = SessionProfile{};
  mailAddress.clear();
}
