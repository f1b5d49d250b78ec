// One-line questions to the user: text, password and directory-with-history
// prompts. The engine formats the question here and the installed screen runs
// the dialog.
#pragma once

#include <cstdint>
#include <string>

constexpr std::size_t kPromptTextSize = 510;
constexpr std::size_t kInputTextSize = 80;
constexpr std::size_t kMaxAnswer = 69;

extern std::string promptText;     // the question of the next prompt
extern std::string inputText;      // the initial text, then the answer
extern uint16_t promptHelpTopic;   // help topic of the next prompt; every prompt resets it

// 1 confirmed, 0 cancelled. With a buffer, its text is the initial answer and
// receives the confirmed one; the answer is always left in inputText.
int PromptForText(std::string* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int PromptForPassword(std::string* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
int PromptWithHistory(const std::string& initial, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void ResetPrompts();
