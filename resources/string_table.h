// The program's string table: texts loaded by number.
#pragma once

#include <string_view>

// The text with this number, or an empty text when there is none.
std::string_view LoadString(unsigned id);
