// One-line questions to the user: text, password and directory-with-history
// prompts. The engine formats the question here and the installed screen runs
// the dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t kPromptTextSize = 510;
constexpr std::size_t kInputTextSize = 80;
constexpr std::size_t kMaxAnswer = 69;

extern std::string promptText;     // the question of the next prompt
extern std::string inputText;      // the initial text, then the answer
extern uint16_t promptHelpTopic;   // help topic of the next prompt; every prompt resets it

// 1 confirmed, 0 cancelled (-1 from a dialog that could not be made, with the
// initial text left as the answer). With a buffer, its text is the initial
// answer and receives the confirmed one; the answer is always left in inputText.
int PromptForText(std::string* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int PromptForPassword(std::string* buffer, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Offers the directories of the listing cache; the answer is only in inputText.
int PromptWithHistory(const std::string& initial, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The listing cache's directory names, in cache order, for the history prompt.
// The cache installs its source; without one the list is empty.
using PromptHistorySource = std::vector<std::string> (*)();
void SetPromptHistorySource(PromptHistorySource source);
std::vector<std::string> PromptHistoryDirectories();

// At most `limit` characters, never cutting a UTF-8 sequence in two.
std::string FitCharacters(const std::string& s, std::size_t limit);

void ResetPrompts();
