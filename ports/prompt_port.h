// Questions to the user: the three input dialogs, message boxes, the beep,
// the help window and the session profile dialog.
#pragma once

#include <cstdint>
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

class PromptPort {
 public:
  virtual ~PromptPort() = default;
  // Runs one input dialog with its question, initial answer and help topic.
  // 1 confirmed (the answer in `answer`), 0 cancelled, -1 when no dialog
  // could be made; `answer` is written only on confirmation.
  virtual int runPrompt(PromptKind kind, std::string_view question, std::string_view initial,
                        uint16_t helpTopic, std::string& answer) = 0;
  virtual int messageBox(std::string_view text, std::string_view caption, unsigned flags) = 0;
  // Whether a person can answer a message box at all (false without a display).
  virtual bool canAsk() const = 0;
  virtual void beep(unsigned type) = 0;
  virtual int showHelp(unsigned topic) = 0;
  // Runs the session profile dialog ("Ferrix Setup") modally: IDOK or IDCANCEL.
  virtual int runHostDialog() = 0;
};

PromptPort& promptPort();
void InstallPromptPort(PromptPort* port);
