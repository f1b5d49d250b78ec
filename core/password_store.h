// Where saved profile passwords are kept. The INI file's PWD (its stored form)
// is the default; with a desktop keyring (a Secret Service) installed at
// start-up, a saved password goes there instead and PWD stays out of the INI
// file. The keyring itself lives outside the engine (it links GLib).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a kept password belongs to: found again only for the same profile,
// host, port and user, so a host changed by hand never receives it.
struct PasswordKey {
  std::string profile;
  std::string host;
  uint16_t port = 21;
  std::string user;
};

class PasswordStore {
 public:
  virtual ~PasswordStore() = default;
  // For the log line that says where passwords are kept.
  virtual const char* storeName() const = 0;
  // false: passwords are kept as the INI file's PWD.
  virtual bool keepsPasswords() const = 0;
  virtual std::optional<std::string> getPassword(const PasswordKey& key) = 0;
  // Replaces whatever the profile had; false when the store refused.
  virtual bool setPassword(const PasswordKey& key, const std::string& password) = 0;
  // Every password kept for the profile.
  virtual void removePasswords(const std::string& profile) = 0;
};

// Keeps nothing: the INI file's PWD does.
class IniPasswordStore : public PasswordStore {
 public:
  const char* storeName() const override { return "the INI file"; }
  bool keepsPasswords() const override { return false; }
  std::optional<std::string> getPassword(const PasswordKey&) override { return std::nullopt; }
  bool setPassword(const PasswordKey&, const std::string&) override { return false; }
  void removePasswords(const std::string&) override {}
};

// The installed store (the INI file's when none is); nullptr restores it.
PasswordStore& passwordStore();
void InstallPasswordStore(PasswordStore* store);
// Logs once per run where passwords are kept, when they are first touched.
void NotePasswordStore();
void ResetPasswordStoreNote();
