/*
 * Carries out the options menu and its neighbours: it refreshes the panes after the menu closes,
 * stores the current directories in the session profile's section and the window placement in the
 * program's own, and decides whether an extension may join a list.
 */
#include "dialogs/options_menu.h"


#include <algorithm>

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

int ShowOptionsMenu() {
  dialogPort().runOptionsMenu();
  panePort().applyListFont();
  commandPort().sendCommand(kShowModeCommand);
  return 1;
}

bool CanSaveDirNames() { return control.connected != 0; }

void SaveDirNames() {
  // The check is repeated here, so a call without a connection writes nothing.
  if (!CanSaveDirNames()) return;
  const std::string& section = currentProfile.profileName;
  platform::WritePrivateProfileString(section, "DIR", listingState.currentRemoteDir.c_str(), iniPath);
  std::string local = platform::CurrentDirectory();
  if (local.size() > kMaxLocalDirName) local.resize(kMaxLocalDirName);
  platform::WritePrivateProfileString(section, "LOCDIR", local.c_str(), iniPath);
}

void SaveWindowPlacement(bool maximized, int left, int top, int width, int height) {
  // LOC is left alone while maximized, so the last normal placement stays in the file.
  if (maximized) {
    WriteIniString(kConfigSection, "MAXIMIZE", "1");
    return;
  }
  WriteIniString(kConfigSection, "MAXIMIZE", nullptr);
  // Negative positions are written as unsigned numbers: with 32-bit int, -8 becomes 4294967288.
  const std::string loc = std::to_string(static_cast<unsigned>(left)) + "," +
                          std::to_string(static_cast<unsigned>(top)) + "," +
                          std::to_string(static_cast<unsigned>(width)) + "," +
                          std::to_string(static_cast<unsigned>(height));
  WriteIniString(kConfigSection, "LOC", loc.c_str());
}

int FindExtensionPrefix(const std::vector<std::string>& entries, std::string_view text) {
  // Every entry begins with an empty text, so without this test the first one would match.
  if (text.empty()) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (BeginsWithIgnoringCase(entries[i], text)) return static_cast<int>(i);
  return -1;
}

bool CanAddExtension(const std::vector<std::string>& entries, std::string_view text) {
  // An entry that merely begins with the text blocks it too: with ".txt" listed, ".tx" is refused.
  return text.size() > 1 && FindExtensionPrefix(entries, text) < 0;
}







