// The engine's only way to the screen. The program installs the Qt screen;
// tests install a fake that records what was shown and answers prompts from a
// script. Every method has a harmless default so a fake overrides only what
// its test looks at.
#pragma once

#include <string>
#include <string_view>

// Which of the three input dialogs a prompt runs.
enum class PromptKind { Text, Password, History };

// Message box buttons and answers, numbered as the program has always used them.
enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_ICONHAND = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONEXCLAMATION = 0x0030,
  MB_ICONASTERISK = 0x0040,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class Screen {
 public:
  virtual ~Screen() = default;

  // The two status lines of the main window (newest below, previous above).
  virtual void setNewestStatus(std::string_view text) {}
  virtual void setPreviousStatus(std::string_view text) {}
  // The Message Log window's list, while that window is open.
  virtual bool logWindowOpen() const { return false; }
  virtual void addLogWindowLine(std::string_view text) {}

  // Runs one input dialog on the question in promptText and the initial text in
  // inputText; on confirmation the answer is left in inputText. 1 confirmed, 0 cancelled.
  virtual int runPrompt(PromptKind kind) { return 0; }
  virtual int messageBox(std::string_view text, std::string_view caption, unsigned flags) {
    return IDCANCEL;
  }
  // Whether a person can answer a message box at all (false without a display).
  virtual bool canAsk() const { return false; }

  virtual void enableCommand(int command, bool enabled) {}
  // The remote pane's current-directory text.
  virtual void setRemoteDirText(std::string_view text) {}
  virtual void setMainTitle(std::string_view text) {}
  virtual void beep(unsigned type) {}
  // The main window's byte counter for a transfer shown without the progress
  // dialog: direction 2 the receive field, any other the send field.
  virtual void setProgressField(int direction, std::string_view text) {}
  virtual int showHelp(unsigned topic) { return 0; }
  // Runs a main-window command at once, as the program's own WM_COMMAND would
  // (8100: the mode buttons follow transferMode).
  virtual void sendCommand(int command) {}
};

void InstallScreen(Screen* screen);  // nullptr restores the silent default
Screen& screen();
