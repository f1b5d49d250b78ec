/*
 * Splits a line into words in one pass, with quote holding the open quote character and inWord
 * telling an empty word from no word, and turns words back into a line without adding quotes.
 */
#include "platform/command_words.h"

CommandWords SplitCommandWords(std::string_view line) {
  CommandWords words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      // An opening quote already starts a word, so "" gives an empty word.
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // A quote left open ends with the line, and its text still counts as a word.
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string JoinCommandWords(const CommandWords& words) {
  std::string line;
  for (const std::string& w : words) {
    // The address test gives an empty first word its blank too.
    if (!line.empty() || &w != &words.front()) line += ' ';
    line += w;
  }
  return line;
}

CommandWords ProgramArguments(int argc, const char* const* argv) {
  CommandWords words;
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  return words;
}
