// Profiles for the password-store tests: one with a password to save, one
// loaded as the program loads it, and a key of the INI file.
#pragma once

#include <string>

#include "core/config_store.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"

// User "me" at ftp.example.org port 2121, Save Password checked.
inline SessionProfile ProfileToSave(const char* name, const char* password) {
  SessionProfile p;
  p.profileName = name;
  p.host = "ftp.example.org";
  p.port = 2121;
  p.userId = "me";
  p.password = password;
  p.savePassword = 1;
  return p;
}

inline SessionProfile LoadedProfile(const char* name) {
  SessionProfile p;
  p.profileName = name;
  LoadSessionProfile(p);
  return p;
}

// "(none)" when the key is absent.
inline std::string IniValue(const std::string& section, const char* key) {
  return platform::GetPrivateProfileString(section, key, "(none)", 200, iniPath);
}
