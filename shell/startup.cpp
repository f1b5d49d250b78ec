/*
 * Turns the command line and the settings file into a plan for the window layer, and shuts the
 * engine down at the end. PrepareStartup runs the main path: options, INI file, settings and
 * profile, then placement, show state and first command. Results travel partly as return values
 * and partly through globals such as iniPath, settings, currentProfile and startup, so order
 * matters: the INI path must stand before a setting is read, and the profile name before the
 * session settings. ProgramInfoFor goes a shorter way and works from the words alone.
 */
#include "shell/startup.h"
#include "operations/file_operations.h"

#include <strings.h>

#include <climits>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "listing/listing_cache.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "platform/winsock.h"
#include "core/session_profile.h"
#include "ports/prompt_port.h"
#include "transfer/command_line_transfer.h"

StartupState startup;


namespace {

constexpr const char* kWinsockDescription = "POSIX sockets with WinSock 1.1 calls";
constexpr std::size_t kMaxLocText = 79;

// Null means ShutdownProgram calls ClearListingCache itself.
void (*clearListingCacheAtShutdown)() = nullptr;

// Start-up reads these in this order; the session ones let the start-up
// profile's section override _config_.
struct StartupSetting {
  const char* key;
  bool perSession;
};
constexpr StartupSetting kStartupSettings[] = {
    {"MAILADDR", false}, {"VIEWER", false},   {"VERBOSE", false},  {"HASH", false},
    {"RECU", true},      {"STOU", true},      {"BELL", true},      {"PROMPT", true},
    {"DOUPDATE", true},  {"SORTLBX", true},   {"AUTOSAVE", false}, {"LONGDIR", false},
    {"DBLCLK", false},   {"AUTOSTART", false}, {"LAYOUT", false},  {"BONTOP", false},
    {"FONT", false},     {"SCALE", false},    {"VRFYDEL", false},  {"RBP", false},
    {"SBP", false},      {"MAXLISTING", false},
    {"KEEPTIME", false},
};

// Expects a lower-case letter and derives the capital from it: 'i' - 'a' + 'A' is 'I'. Only the
// first two characters count, so "-ifoo" is the option -i as well.
bool isOption(std::string_view s, char letter) {
  return s.size() >= 2 && s[0] == '-' && (s[1] == letter || s[1] == letter - 'a' + 'A');
}

// A line the command-line transfer takes: "-ask", or one that names a
// host and path.
bool isTransferLine(const CommandWords& words) {
  // Parsed only for the verdict; the request itself is dropped.
  TransferRequest request;
  return AsksForTransferLine(words) || ParseTransferLine(words, request) == TransferLineResult::Ok;
}

std::string underDirectory(const std::string& dir, const std::string& name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

// The file named with -i, made absolute when relative so that a later change
// of directory does not lose it; an absolute path is never re-rooted.
void takeIniOption(const std::string& given) {
  // An empty name, as when nothing followed -i, or one of a single character takes the same way as
  // a missing file: the default INI file and a message.
  if (given.size() < 2 || !platform::FileExists(given)) {
    iniPath = LocateProgramFile("Ferrix.INI");
    promptPort().messageBox("Failed to locate " + given + ", using " + iniPath, kProgramName, MB_OK);
    return;
  }
  std::string combined = underDirectory(platform::CurrentDirectory(), given);
  iniPath = given.front() != '/' && platform::FileExists(combined) ? combined : given;
}

// Runs before anything is loaded, so that no value of an earlier profile shows through where the
// new one sets none.
void clearStartupProfile() {
  currentProfile.profileName.clear();
  currentProfile.userId.clear();
  currentProfile.password.clear();
  currentProfile.remoteDir.clear();
  currentProfile.hostType = kAutoHostType;
  currentProfile.timeout = 65;
  mailAddress.clear();
  settings.MAILADDR.clear();
  settings.VIEWER.clear();
}

void readStartupSettings() {
  for (const StartupSetting& s : kStartupSettings) {
    const SettingDef* def = FindSetting(s.key);
    if (!def) continue;
    // The profile's section can override only settings that hold a number; a text setting would be
    // read from _config_ even if marked perSession.
    if (s.perSession && def->number)
      settings.*def->number = ReadSessionSetting(def->key, def->defaultNumber);
    else
      LoadConfigSetting(*def);
  }
  mailAddress = settings.MAILADDR;
}

// A number as the placement has always been read: blanks, a sign, digits. No
// digit at all means the part could not be read.
bool readNumber(std::string_view s, int* out) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Returns before *out is touched, which is how a caller's default survives an unreadable part.
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  long value = 0;
  // Digits stop being added once the value reaches INT_MAX, but the loop still consumes them, so a
  // long run cannot overflow a 64-bit long. 99999999999 stops growing at 9999999999 and is then
  // cut to 2147483647. Text behind the digits is ignored: "12px" gives 12.
  for (; !s.empty() && s.front() >= '0' && s.front() <= '9'; s.remove_prefix(1))
    if (value < INT_MAX) value = value * 10 + (s.front() - '0');
  if (value > INT_MAX) value = INT_MAX;
  *out = static_cast<int>(negative ? -value : value);
  return true;
}

}  // namespace

int StartWinsock() {
  int code = winsock::WSAStartup();
  if (code != 0) promptPort().messageBox(WinsockErrorText(code), "WSAStartup", MB_ICONEXCLAMATION);
  return code;
}

void SetDialogBaseUnits(uint16_t x, uint16_t y) {
  startup.baseUnitX = unitX = x;
  startup.baseUnitY = unitY = y;
}

StartupOptions ParseStartupOptions(const CommandWords& words) {
  StartupOptions options;
  // The word behind an option is its value (the option word itself is
  // skipped whole, "-ifoo" too).
  auto rest = words.begin();
  // Steps over the option, then returns the next word and steps over that too. With the option as
  // the last word it returns an empty string and leaves rest at the end, so the later checks and
  // the final assign stay valid.
  auto takeValue = [&]() -> std::string {
    ++rest;
    return rest == words.end() ? std::string() : *rest++;
  };
  if (rest != words.end() && isOption(*rest, 'i')) {
    options.iniGiven = true;
    options.iniFile = takeValue();
  }
  // Looked for only where -i and its value ended. "-i a.ini -p work host:/f" leaves "host:/f" as
  // the rest, while "-p work -i a.ini" leaves "-i a.ini" there unread.
  if (rest != words.end() && isOption(*rest, 'p')) options.profile = takeValue();
  options.rest.assign(rest, words.end());
  return options;
}

CommandWords LoadProgramSettings(const CommandWords& words) {
  clearStartupProfile();
  StartupOptions options = ParseStartupOptions(words);
  if (options.iniGiven) {
    takeIniOption(options.iniFile);
  } else {
    iniPath = LocateProgramFile("Ferrix.INI");
  }
  helpPath = InstalledDataFile("Ferrix.hlp");
  extPath = LocateProgramFile("Ferrix.EXT");

  std::string profileName = options.profile.substr(0, kMaxProfileText);
  // Also the case when -p came without a value: the remembered SESSION is used. It is read from
  // iniPath's file, so the path must be settled by now.
  if (profileName.empty()) {
    const SettingDef* session = FindSetting("SESSION");
    LoadConfigSetting(*session);
    profileName = settings.SESSION;
  }
  // Set before readStartupSettings, because the session settings are looked up in this profile's
  // section.
  currentProfile.profileName = profileName;

  readStartupSettings();
  LoadSessionProfile(currentProfile);
  // The move is spelled out because returning a member of a local variable would copy it.
  return std::move(options.rest);
}

const char* const kProgramUsage =
    "Usage: ferrix [-i INI_FILE] [-p PROFILE]\n"
    "       ferrix [-i INI_FILE] [-p PROFILE] HOST:PATH [local:PATH] [-ascii] [-recursive] [-continue]\n"
    "       ferrix [-i INI_FILE] [-p PROFILE] local:PATH HOST:PATH [-ascii] [-recursive] [-continue]\n"
    "       ferrix [-i INI_FILE] [-p PROFILE] -ask\n"
    "       ferrix --help | --version\n"
    "\n"
    "Without a transfer, opens the main window. With one, receives HOST:PATH (into\n"
    "PATH's name, or local:PATH) or sends local:PATH, and ends: status 0 only when\n"
    "the transfer succeeded. HOST may be a saved profile's name; HOST:PATH may also\n"
    "be written ftp://[USER[:PASSWORD]@]HOST[:PORT]/PATH, file://HOST/PATH or\n"
    "//HOST/PATH.\n"
    "\n"
    "  -i INI_FILE   the settings file (else $XDG_CONFIG_HOME/ferrix/Ferrix.INI,\n"
    "                by default ~/.config/ferrix/Ferrix.INI)\n"
    "  -p PROFILE    the start-up profile (else the SESSION setting)\n"
    "  -ascii        transfer in ASCII (else binary)\n"
    "  -recursive    transfer a whole directory (a remote PATH ending in / is one)\n"
    "  -continue     resume a broken binary transfer: receive the rest into\n"
    "                PATH.part (or a shorter PATH), or send the rest of the file\n"
    "  -ask          ask for the transfer line\n"
    "\n"
    "See ferrix(1).\n";

ProgramInfo ProgramInfoFor(const CommandWords& words) {
  const CommandWords rest = ParseStartupOptions(words).rest;
  ProgramInfo info;
  // Counted after -i and -p are taken off, so "-i a.ini --version" still answers, but "--version"
  // beside another word does not.
  if (rest.size() != 1) return info;
  const std::string& word = rest.front();
  if (word == "--help" || word == "-h") {
    info.kind = ProgramInfoKind::Help;
    info.text = kProgramUsage;
  } else if (word == "--version") {
    info.kind = ProgramInfoKind::Version;
    info.text = std::string(kProgramName) + " " + kProgramVersion + "\n";
  } else if (word.starts_with('-') && !isTransferLine(rest)) {
    info.kind = ProgramInfoKind::BadOption;
    info.exitStatus = 2;
    info.toStandardError = true;
    info.text = "ferrix: unknown option \"" + word + "\"\n" + kProgramUsage;
  }
  return info;
}

WindowPlacement ParseWindowPlacement(std::string_view loc, WindowPlacement p) {
  if (loc.empty()) return p;
  std::size_t first = loc.find(',');
  // The result of readNumber is ignored on purpose, since a failed part leaves its field alone:
  // "20,,600,400" over the defaults gives left 20, top still 10, width 600, height 400. Without a
  // comma the whole text is the first part.
  readNumber(loc.substr(0, first), &p.left);
  if (first == std::string_view::npos) return p;
  std::size_t second = loc.find(',', first + 1);
  if (second == std::string_view::npos) return p;
  readNumber(loc.substr(first + 1, second - first - 1), &p.top);
  std::size_t third = loc.find(',', second + 1);
  if (third == std::string_view::npos) return p;
  readNumber(loc.substr(second + 1, third - second - 1), &p.width);
  readNumber(loc.substr(third + 1), &p.height);
  return p;
}

WindowPlacement ReadWindowPlacement() {
  return ParseWindowPlacement(ReadConfigString("LOC", "", kMaxLocText + 1), WindowPlacement{});
}

StartupPlan PrepareStartup(const CommandWords& words, bool minimizedRequested) {
  StartupPlan plan;
  // Must come first: it settles iniPath, from which the placement and MAXIMIZE are read below.
  plan.rest = LoadProgramSettings(words);
  plan.placement = startup.placement = ReadWindowPlacement();
  // Judged by the length of the joined words, not by their meaning; "-ask" is just long enough
  // with four characters.
  startup.commandLineTransfer = JoinCommandWords(plan.rest).size() > kMaxCommandLineTransfer ? 1 : 0;

  // Read here directly, as kStartupSettings does not list it.
  settings.MAXIMIZE = platform::GetPrivateProfileInt(kConfigSection, "MAXIMIZE", 0, iniPath);
  // A transfer or a request for a minimised window outranks MAXIMIZE.
  if (startup.commandLineTransfer || minimizedRequested)
    plan.show = StartShow::Minimized;
  else
    plan.show = settings.MAXIMIZE == 1 ? StartShow::Maximized : StartShow::Normal;

  startup.localDirectory = platform::CurrentDirectory();
  SetOriginalDirectory(startup.localDirectory);
  // Only one first command can be planned, so a transfer on the command line suppresses
  // AUTOSTART's connect.
  if (startup.commandLineTransfer)
    plan.command = kCommandLineTransferCommand;
  else if (settings.AUTOSTART != 0)
    plan.command = kConnectCommand;
  return plan;
}

void ShowWithBanner(StartShow show, const std::function<void(StartShow)>& showWindow) {
  if (show == StartShow::Minimized) {
    showWindow(show);
    LogStartupBanner();
  } else {
    LogStartupBanner();
    showWindow(show);
  }
}

void LogStartupBanner() {
  LogPrintf("WINSOCK.DLL: %s", kWinsockDescription);
  LogPrintf("%s %s, %s", kProgramName, kProgramVersion, kProgramNotice);
}

void ShutdownProgram() {
  // The sockets go before WSACleanup, because sending QUIT still needs WinSock running.
  CloseSessionSockets();
  winsock::WSACleanup();
  // The cached listings' temporary files go with the program.
  clearListingCacheAtShutdown ? clearListingCacheAtShutdown() : ClearListingCache();
}

void SetShutdownListingCacheClear(void (*clearListingCache)()) {
  clearListingCacheAtShutdown = clearListingCache;
}

void ResetStartup() {
  startup = StartupState{};

}
