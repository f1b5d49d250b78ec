/*
 * Reads and writes the INI file and fills the global settings from it, driven by the kSettings
 * table. The paths are plain globals, and each read or write uses iniPath as it stands at that
 * moment, so start-up must settle it before loading anything. Settings hold the table's defaults
 * until LoadConfigSetting replaces them one at a time. Profile values are layered: a profile's own
 * section wins over _config_, which wins over the caller's default.
 */
#include "core/config_store.h"

#include <strings.h>

#include <cstring>

#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"

namespace {
constexpr const char* kStartIniPath = "Ferrix.INI";
constexpr const char* kStartHelpPath = "Ferrix.hlp";
constexpr const char* kStartExtPath = "Ferrix.EXT";
}  // namespace

std::string iniPath = kStartIniPath;
std::string helpPath = kStartHelpPath;
std::string extPath = kStartExtPath;
ProgramSettings settings;

namespace {

// The configuration directory is made the first time something is written.
void ensureIniFolder() {
  // A bare file name has no slash and lies in the current directory, and a slash at position 0
  // means the root; neither needs a folder made.
  size_t slash = iniPath.find_last_of('/');
  if (slash != std::string::npos && slash > 0) platform::MakeDirectories(iniPath.substr(0, slash));
}

void write(std::string_view section, const char* key, const char* value) {
  ensureIniFolder();
  platform::WritePrivateProfileString(section, key, value, iniPath);
}

std::string joined(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace

std::string LocateProgramFile(std::string_view name) {
  // Never the current directory or the program's: a file received from a
  // server could stand there and become the next run's settings.
  std::string config = platform::ConfigDirectory();
  // joined turns an empty directory into "/name", so a missing configuration directory must be
  // caught here.
  return config.empty() ? std::string() : joined(config, name);
}

std::string InstalledDataFile(std::string_view name) { return joined(FERRIX_DATA_DIR, name); }

void WriteIniString(std::string_view section, const char* key, const char* value) {
  write(section, key, value);
}

void WriteIniInt(std::string_view section, std::string_view key, uint16_t value) {
  std::string k(key);
  write(section, k.c_str(), std::to_string(value).c_str());
}

void WriteProfileOverride(std::string_view section, std::string_view key, uint16_t value) {
  // 99 stands for no value in _config_. With BELL=1 there, saving 1 deletes the section's key, so
  // a later change in _config_ reaches the profile, while saving 0 writes BELL=0.
  uint16_t inConfig = platform::GetPrivateProfileInt(kConfigSection, key, 99, iniPath);
  if (inConfig == 99 || inConfig != value) {
    WriteIniInt(section, key, value);
  } else {
    std::string k(key);
    write(section, k.c_str(), nullptr);
  }
}

void WriteSessionOverride(std::string_view key, uint16_t value) {
  WriteProfileOverride(currentProfile.profileName, key, value);
}

uint16_t ReadProfileSetting(std::string_view section, std::string_view key, int defaultValue) {
  uint16_t fromConfig = platform::GetPrivateProfileInt(kConfigSection, key, defaultValue, iniPath);
  return platform::GetPrivateProfileInt(section, key, fromConfig, iniPath);
}

uint16_t ReadSessionSetting(std::string_view key, int defaultValue) {
  return ReadProfileSetting(currentProfile.profileName, key, defaultValue);
}

std::string ReadConfigString(std::string_view key, std::string_view defaultText, std::size_t size) {
  return platform::GetPrivateProfileString(kConfigSection, key, defaultText, size, iniPath);
}

void WriteConfigString(std::string_view key, const char* text) {
  std::string k(key);
  write(kConfigSection, k.c_str(), text);
}

// The view need not end in a zero, so lengths are compared first and strncasecmp is bounded by
// them.
const SettingDef* FindSetting(std::string_view key) {
  for (const SettingDef& def : kSettings)
    if (key.size() == std::strlen(def.key) && ::strncasecmp(def.key, key.data(), key.size()) == 0)
      return &def;
  return nullptr;
}

void ResetFilePaths() {
  iniPath = kStartIniPath;
  helpPath = kStartHelpPath;
  extPath = kStartExtPath;
}

void ResetSettings() {
  for (const SettingDef& def : kSettings) {
    // A table entry has either number or text set; a null default text, as for LOC, becomes an
    // empty string.
    if (def.number) settings.*def.number = def.defaultNumber;
    if (def.text) settings.*def.text = def.defaultText ? def.defaultText : "";
  }
}

void LoadConfigSetting(const SettingDef& def) {
  if (def.number) {
    settings.*def.number = platform::GetPrivateProfileInt(kConfigSection, def.key, def.defaultNumber, iniPath);
  } else if (def.text) {
    settings.*def.text = ReadConfigString(def.key, def.defaultText ? def.defaultText : "",
                                          static_cast<std::size_t>(def.maxLength) + 1);
  }
}

namespace {
// The settings hold their defaults before anything is read.
struct DefaultsAtStart {
  // settings is defined earlier in this file, so it is constructed before this runs.
  DefaultsAtStart() { ResetSettings(); }
} defaultsAtStart;
}  // namespace
