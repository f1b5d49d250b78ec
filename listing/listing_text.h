// The small text operations the listing rules share. All of them work in
// place on a line that ends with a zero byte; none reads or writes past it.
#pragma once

#include <cstddef>
#include <cstdint>

// The last word of a text: trailing blanks are removed (in place), then the
// word is what follows the last blank, or with no blank the last tab, any
// further blanks and tabs skipped. A text without blank or tab is its own word.
char* LastWord(char* text);

// Ends a line just before a word found in it, so that the line holds only what
// precedes the word; a word at the very start leaves the line whole.
void EndBeforeWord(char* line, char* word);

// From a position: past the characters up to the next blank or tab, then past
// the blanks and tabs.
char* NextField(char* position);

// Trailing and leading blanks dropped and every inner blank deleted.
char* RemoveBlanks(char* text);

// Tabs become blanks, runs of blanks shrink to one, "-" and ":" vanish:
// "12-24-94 10:30" becomes "122494 1030".
char* SqueezeInfo(char* text);
// The same for a text of known length (its strlen); returns the new length.
std::size_t SqueezeInfoSized(char* text, std::size_t length);

// Whether the text holds " DIR ", " dir ", " Dir ", "<DIR>", "<DIRECTORY>" or "<dir>".
bool HasDirMarker(const char* text);
// The same for the first `length` characters of a text.
bool HasDirMarker(const char* text, std::size_t length);

// Whether the text ends with "/" or a backslash; if so that character is removed.
bool RemoveTrailingSlash(char* text);

// Whether the text begins with the prefix (exact case).
bool StartsWith(const char* text, const char* prefix);

// The text from a column on; the empty text at the line's end when the line
// does not reach that column.
char* TextFrom(char* line, std::size_t column);
// Ends the line at a column (when it reaches that far).
void EndAt(char* line, std::size_t column);
void EndAtFirstBlank(char* line);
// Trailing blanks (not tabs) removed; returns the text.
char* RemoveTrailingBlanks(char* text);

// Numbers written into a buffer for an information text, two digits a
// division: a listing writes some on every line. Neither writes a zero byte.
// A count right-aligned in `width` columns, wider when it needs; returns its length.
std::size_t RightAligned(uint64_t value, std::size_t width, char* out);
// Two digits of 0 to 99 (the last two of anything else); returns the end.
char* PutTwoDigits(char* out, unsigned value);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
