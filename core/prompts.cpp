/*
 * Formats a question, has the installed prompt port ask it, and leaves the answer in inputText.
 * The three public prompts differ in their kind and in whether a caller's buffer supplies and
 * receives the text. State passes through globals, so a help topic must be set just before each
 * prompt.
 */
#include "core/prompts.h"

#include <cstdarg>
#include <cstdio>

#include "ports/prompt_port.h"

std::string promptText = "input:";
std::string inputText;
uint16_t promptHelpTopic = 0;

std::string FitCharacters(const std::string& s, std::size_t limit) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character, so only the others count. With limit 1,
    // "aé" is cut at the first byte of é, giving "a".
    bool continuation = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    if (!continuation && chars++ == limit) return s.substr(0, i);
  }
  return s;
}

namespace {

PromptHistorySource historySource = nullptr;

void formatQuestion(const char* format, va_list args) {
  char text[kPromptTextSize];
  if (std::vsnprintf(text, sizeof text, format, args) >= 0) promptText = text;
}

int run(PromptKind kind, const std::string& initial) {
  inputText = FitCharacters(initial, kInputTextSize - 1);
  // Cleared before the dialog runs, so the topic serves this prompt alone.
  uint16_t topic = promptHelpTopic;
  promptHelpTopic = 0;
  std::string answer;
  int result = promptPort().runPrompt(kind, promptText, inputText, topic, answer);
  if (result > 0) inputText = FitCharacters(answer, kMaxAnswer);
  return result;
}

int runInto(PromptKind kind, std::string* buffer) {
  int result = run(kind, buffer ? *buffer : std::string());
  // A cancelled or failed prompt leaves the caller's buffer as it was.
  if (result > 0 && buffer) *buffer = inputText;
  return result;
}

}  // namespace

int PromptForText(std::string* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  return runInto(PromptKind::Text, buffer);
}

int PromptForPassword(std::string* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  return runInto(PromptKind::Password, buffer);
}

int PromptWithHistory(const std::string& initial, const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatQuestion(format, args);
  va_end(args);
  return run(PromptKind::History, initial);
}

void SetPromptHistorySource(PromptHistorySource source) { historySource = source; }

std::vector<std::string> PromptHistoryDirectories() {
  return historySource ? historySource() : std::vector<std::string>{};
}

void ResetPrompts() {
  promptText = "input:";
  inputText.clear();
  promptHelpTopic = 0;
}
