// The main window's command controls and frame: buttons enabled, renamed and
// checked by command number, the caption, the busy state, and commands the
// engine sends to the window.
#pragma once

#include <string_view>

// The main window's caption while unconnected, and the connect button's two captions.
constexpr const char* kMainCaption = "Ferrix";
constexpr const char* kConnectCaption = "&Connect";
constexpr const char* kCloseCaption = "&Close";

class CommandPort {
 public:
  virtual ~CommandPort() = default;
  virtual void enableCommand(int command, bool enabled) = 0;
  // A button's caption ("&Connect" becomes "&Close" while connected).
  virtual void setCommandCaption(int command, std::string_view caption) = 0;
  // The mode buttons' checked state.
  virtual void setCommandChecked(int command, bool checked) = 0;
  virtual void setMainTitle(std::string_view text) = 0;
  // busyCount left 0 (true) or came back to it (false): the wait cursor.
  virtual void busyChanged(bool busy) = 0;
  // Runs a main-window command at once, as the window's own command would.
  virtual void sendCommand(int command) = 0;
  // Closes the main window, which ends the program.
  virtual void closeMainWindow() = 0;
};

CommandPort& commandPort();
void InstallCommandPort(CommandPort* port);
