// A command line as words. The program's own arguments arrive as words and
// stay so; a line a person types (or a program's command line from a
// setting) is split as a shell splits it: blanks separate words, and single
// or double quotes keep blanks inside one. Blanks are spaces and tabs; a
// line break is part of its word. Nothing is expanded and a
// backslash is an ordinary character (paths may use it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

using CommandWords = std::vector<std::string>;

CommandWords SplitCommandWords(std::string_view line);
// The words joined by single blanks, as the program's old one-line form.
std::string JoinCommandWords(const CommandWords& words);
// argv[1] to argv[argc - 1].
CommandWords ProgramArguments(int argc, const char* const* argv);
