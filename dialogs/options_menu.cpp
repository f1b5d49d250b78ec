#include "dialogs/options_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/listing_state.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "ports/dialog_port.h"
#include "ports/pane_port.h"
#include "core/session_profile.h"
#include "core/prompts.h"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool beginsWith(std::string_view entry, std::string_view prefix) {
  return entry.size() >= prefix.size() && lower(entry.substr(0, prefix.size())) == lower(prefix);
}

// A key that the INI form keeps as one key: no blanks, no control
// characters, nothing that starts a comment, a section or a value.
bool plainExtension(std::string_view extension) {
  return std::none_of(extension.begin(), extension.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c <= ' ' || c == 0x7F || c == '=' || c == '[' || c == ']' || c == ';';
  });
}

// Each missing directory of the path made, readable by the user alone.
void makePrivateDirectories(const std::string& path) {
  for (std::size_t at = path.find('/', 1); !path.empty(); at = path.find('/', at + 1)) {
    ::mkdir(path.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) break;
  }
}

}  // namespace

int ShowOptionsMenu() {
  dialogPort().runOptionsMenu();
  panePort().applyListFont();
  commandPort().sendCommand(kShowModeCommand);
  return 1;
}

bool CanSaveDirNames() { return control.connected != 0; }

void SaveDirNames() {
  if (!CanSaveDirNames()) return;
  const std::string& section = currentProfile.profileName;
  platform::WritePrivateProfileString(section, "DIR", listingState.currentRemoteDir.c_str(), iniPath);
  std::string local = platform::CurrentDirectory();
  if (local.size() > kMaxLocalDirName) local.resize(kMaxLocalDirName);
  platform::WritePrivateProfileString(section, "LOCDIR", local.c_str(), iniPath);
}

void SaveWindowPlacement(bool maximized, int left, int top, int width, int height) {
  if (maximized) {
    WriteIniString(kConfigSection, "MAXIMIZE", "1");
    return;
  }
  WriteIniString(kConfigSection, "MAXIMIZE", nullptr);
  const std::string loc = std::to_string(static_cast<unsigned>(left)) + "," +
                          std::to_string(static_cast<unsigned>(top)) + "," +
                          std::to_string(static_cast<unsigned>(width)) + "," +
                          std::to_string(static_cast<unsigned>(height));
  WriteIniString(kConfigSection, "LOC", loc.c_str());
}

int FindExtensionPrefix(const std::vector<std::string>& entries, std::string_view text) {
  if (text.empty()) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (beginsWith(entries[i], text)) return static_cast<int>(i);
  return -1;
}

bool CanAddExtension(const std::vector<std::string>& entries, std::string_view text) {
  return text.size() > 1 && FindExtensionPrefix(entries, text) < 0;
}

std::string AssociationFilePath() {
  const std::string dir = platform::ConfigDirectory();
  return dir.empty() ? std::string(kAssociationFile) : dir + "/" + kAssociationFile;
}

std::string ReadAssociation(std::string_view extension) {
  if (extension.empty()) return {};
  return platform::GetPrivateProfileString(kAssociationSection, extension, "", kMaxAssociationValue + 1,
                                           AssociationFilePath());
}

AssociationLists ReadAssociationLists() {
  AssociationLists lists;
  const std::string path = AssociationFilePath();
  for (const std::string& key : platform::GetProfileKeyNames(kAssociationSection, path)) {
    const std::string value = ReadAssociation(key);
    if (value.empty()) continue;
    lists.extensions.push_back(lower(key));
    const std::string program = lower(value.substr(0, value.find(' ')));
    const bool known = std::any_of(lists.programs.begin(), lists.programs.end(),
                                   [&](const std::string& p) { return beginsWith(p, program); });
    if (!known) lists.programs.push_back(program);
  }
  return lists;
}

std::string ComposeAssociation(std::string_view extension, std::string_view command) {
  std::string value(command);
  const std::string tail = "^." + std::string(extension);
  const std::size_t caret = value.find('^');
  if (caret == std::string::npos)
    value += " " + tail;
  else if (value.find(extension) == std::string::npos)
    value = value.substr(0, caret) + tail;
  return value;
}

int WriteAssociation(std::string_view extension, std::string_view command) {
  if (extension.empty() || command.empty() || !plainExtension(extension)) return 0;
  makePrivateDirectories(platform::ConfigDirectory());
  const std::string key(extension);
  const std::string value = ComposeAssociation(extension, command);
  return platform::WritePrivateProfileString(kAssociationSection, key.c_str(), value.c_str(), AssociationFilePath())
             ? 1
             : 0;
}

int AssociationsDialog(std::string_view extension) {
  inputText = std::string(extension);
  return dialogPort().runAssociations() == 1 ? 1 : 0;
}

CommandWords AssociationProgram(std::string_view value) {
  return SplitCommandWords(value.substr(0, value.find('^')));
}
