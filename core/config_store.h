// The INI file: where it is found, the read and write helpers every other
// module goes through, and the table of program settings in section _config_.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern std::string iniPath;    // Ferrix.INI, found at start-up or named with -i
extern std::string helpPath;   // Ferrix.hlp
extern std::string extPath;    // Ferrix.EXT

constexpr const char* kConfigSection = "_config_";
constexpr uint16_t kDefaultMaxListingMiB = 256;

// The file in the user's configuration directory, whether or not it exists
// there yet; empty when the user has no home to hold it.
std::string LocateProgramFile(std::string_view name);
// A read-only file that ships with the program (the help), in its installed
// data directory.
std::string InstalledDataFile(std::string_view name);

void WriteIniInt(std::string_view section, std::string_view key, uint16_t value);
// key == nullptr deletes the section, value == nullptr the key.
void WriteIniString(std::string_view section, const char* key, const char* value);
// Writes the value into the section unless _config_ holds the same one, in
// which case the section's key is deleted; a _config_ value of 99 (or none)
// always writes.
void WriteProfileOverride(std::string_view section, std::string_view key, uint16_t value);
void WriteSessionOverride(std::string_view key, uint16_t value);  // section of currentProfile
uint16_t ReadSessionSetting(std::string_view key, int defaultValue);
uint16_t ReadProfileSetting(std::string_view section, std::string_view key, int defaultValue);
std::string ReadConfigString(std::string_view key, std::string_view defaultText, std::size_t size);
void WriteConfigString(std::string_view key, const char* text);  // nullptr deletes the key

// The program settings, by their INI keys. Loaded from _config_ at start-up;
// the ones of scope profile are loaded again with each profile.
struct ProgramSettings {
  std::string SESSION, MAILADDR, VIEWER, FNAME, LOC;
  uint16_t VERBOSE, HASH, RECU, STOU, BELL, PROMPT, DOUPDATE, SORTLBX, PASVMODE, FIREWALL, MODE,
      AMODE, VLINK, AUTOSAVE, LONGDIR, DBLCLK, AUTOSTART, LAYOUT, BONTOP, FONT, SCALE, VRFYDEL, RBP,
      SBP, FHEIGHT, FWIDTH, FWEIGHT, FPITCH, MAXIMIZE, MLSD, MAXLISTING, KEEPTIME;
};
extern ProgramSettings settings;

enum class SettingType { Text, Flag, Choice, Bytes, CharCode, Signed16, Unsigned16, Byte, Placement };
enum class SettingScope { Program, Profile };

struct SettingDef {
  const char* key;
  SettingType type;
  uint16_t defaultNumber;
  const char* defaultText;   // text settings; nullptr means absent
  uint16_t maxLength;        // text settings: characters kept
  SettingScope scope;
  uint16_t ProgramSettings::*number;
  std::string ProgramSettings::*text;
};

#define FX_NUM(key, type, def, scope) \
  SettingDef{#key, SettingType::type, def, nullptr, 0, SettingScope::scope, &ProgramSettings::key, nullptr}
#define FX_TEXT(key, def, len) \
  SettingDef{#key, SettingType::Text, 0, def, len, SettingScope::Program, nullptr, &ProgramSettings::key}

inline constexpr SettingDef kSettings[] = {
    FX_TEXT(SESSION, "", 78),
    FX_TEXT(MAILADDR, "", 126),
    FX_TEXT(VIEWER, "xdg-open", 119),
    FX_NUM(VERBOSE, Flag, 0, Program),
    FX_NUM(HASH, Flag, 1, Program),
    FX_NUM(RECU, Flag, 0, Profile),
    FX_NUM(STOU, Flag, 0, Profile),
    FX_NUM(BELL, Flag, 1, Profile),
    FX_NUM(PROMPT, Flag, 0, Profile),
    FX_NUM(DOUPDATE, Flag, 1, Profile),
    FX_NUM(SORTLBX, Flag, 0, Profile),
    // Passive by default: the active way fails behind address translation.
    FX_NUM(PASVMODE, Flag, 1, Profile),
    FX_NUM(FIREWALL, Flag, 0, Profile),
    FX_NUM(MODE, CharCode, 73, Profile),
    FX_NUM(AMODE, Flag, 0, Profile),
    FX_NUM(VLINK, Flag, 0, Profile),
    FX_NUM(AUTOSAVE, Flag, 0, Program),
    FX_NUM(LONGDIR, Flag, 0, Program),
    FX_NUM(DBLCLK, Choice, 0, Program),
    FX_NUM(AUTOSTART, Flag, 1, Program),
    FX_NUM(LAYOUT, Flag, 0, Program),
    FX_NUM(BONTOP, Flag, 0, Program),
    FX_NUM(FONT, Choice, 1, Program),
    FX_NUM(SCALE, Flag, 0, Program),
    FX_NUM(VRFYDEL, Flag, 1, Program),
    FX_NUM(RBP, Bytes, 4096, Program),
    FX_NUM(SBP, Bytes, 512, Program),
    FX_NUM(FHEIGHT, Signed16, static_cast<uint16_t>(-11), Program),
    FX_NUM(FWIDTH, Unsigned16, 0, Program),
    FX_NUM(FWEIGHT, Unsigned16, 400, Program),
    FX_NUM(FPITCH, Byte, 49, Program),
    FX_TEXT(FNAME, "Courier New", 30),
    SettingDef{"LOC", SettingType::Placement, 0, nullptr, 60, SettingScope::Program, nullptr,
               &ProgramSettings::LOC},
    FX_NUM(MAXIMIZE, Flag, 0, Program),
    // Listings by MLSD where the server offers it; 0 for a server whose MLSD is broken.
    FX_NUM(MLSD, Flag, 1, Profile),
    // The most a listing may bring, in MiB (0 counts as the default): a
    // server that never ends one cannot fill the disk.
    FX_NUM(MAXLISTING, Unsigned16, kDefaultMaxListingMiB, Program),
    // Received files take the server's modification time, sent ones give theirs (MFMT).
    FX_NUM(KEEPTIME, Flag, 0, Program),
};

#undef FX_NUM
#undef FX_TEXT

// The table's entry for a key (any case), or nullptr.
const SettingDef* FindSetting(std::string_view key);
// Every setting back to its default (tests, and before start-up reads the file).
void ResetSettings();
// The three file paths as before start-up looked for them.
void ResetFilePaths();
// Reads one setting of _config_ into `settings`.
void LoadConfigSetting(const SettingDef& def);
