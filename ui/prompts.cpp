/*
 * Turns a printf-style question into a prompt on the installed screen. Question, text and help
 * topic travel through the three globals, so a caller sets promptHelpTopic before the call and
 * run() clears it afterwards.
 */
#include "ui/prompts.h"

#include <cstdarg>
#include <cstdio>

#include "ui/screen.h"

std::string promptText = "input:";
std::string inputText;
uint16_t promptHelpTopic = 0;

namespace {

// Text beyond 509 characters is cut; if formatting fails, the previous question stays.
void formatQuestion(const char* format, va_list args) {
  char text[kPromptTextSize];
  if (std::vsnprintf(text, sizeof text, format, args) >= 0) promptText = text;
}

std::string fitted(const std::string& s, std::size_t limit) {
  return s.size() > limit ? s.substr(0, limit) : s;
}

int run(PromptKind kind, std::string* buffer) {
  // The initial text may have 79 bytes, but a confirmed answer is cut to 69. On cancel the
  // caller's buffer is not touched.
  inputText = buffer ? fitted(*buffer, kInputTextSize - 1) : std::string();
  int result = screen().runPrompt(kind);
  promptHelpTopic = 0;
  if (result != 0) {
    inputText = fitted(inputText, kMaxAnswer);
    if (buffer) *buffer = inputText;
  }
  return result;
}

}  // namespace

int PromptForText(std::string* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  return run(PromptKind::Text, buffer);
}

int PromptForPassword(std::string* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  return run(PromptKind::Password, buffer);
}

int PromptWithHistory(const std::string& initial, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  // A copy, so the caller's text stays unchanged; the answer is read from inputText.
  std::string start = initial;
  int result = run(PromptKind::History, &start);
  return result;
}

void ResetPrompts() {
  promptText = "input:";
  inputText.clear();
  promptHelpTopic = 0;
}
