// A keyring for tests: one kept password per profile, handed out only for the
// same host, port and user, as the desktop keyring does; it can be told to
// refuse what it is given.
#pragma once

#include <strings.h>

#include <map>
#include <string>

#include "core/password_store.h"

struct FakePasswordStore : PasswordStore {
  struct Kept {
    PasswordKey key;
    std::string password;
  };
  struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
  };
  std::map<std::string, Kept, NoCase> kept;
  bool refuse = false;
  int lookups = 0;

  const char* storeName() const override { return "the desktop keyring"; }
  bool keepsPasswords() const override { return true; }
  std::optional<std::string> getPassword(const PasswordKey& key) override {
    ++lookups;
    auto it = kept.find(key.profile);
    if (it == kept.end()) return std::nullopt;
    const PasswordKey& k = it->second.key;
    if (::strcasecmp(k.host.c_str(), key.host.c_str()) != 0 || k.port != key.port || k.user != key.user)
      return std::nullopt;
    return it->second.password;
  }
  bool setPassword(const PasswordKey& key, const std::string& password) override {
    if (refuse) return false;
    kept[key.profile] = Kept{key, password};
    return true;
  }
  void removePasswords(const std::string& profile) override { kept.erase(profile); }
};
