// Text from outside (names in listings, server replies) as it may reach the
// disk and the screen. The engine keeps such text raw, byte for byte, so
// that a name sent back to the server is the server's own; these helpers make
// the forms that are safe to show or to use as a local file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The next character of a UTF-8 text at `at`, which moves past it. A byte
// that starts no valid sequence (a stray continuation, an overlong form, a
// surrogate, beyond U+10FFFF, cut short) is returned as kInvalidUtf8 and
// only that one byte is passed.
constexpr char32_t kInvalidUtf8 = 0xFFFFFFFF;
char32_t NextUtf8(std::string_view text, std::size_t& at);

// A control character (U+0000 to U+001F, U+007F) or a bidirectional control
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069): characters
// that move or hide the text around them, so that a name can pass for
// another ("bidi<U+202E>txt.exe" shows as "bidiexe.txt").
bool IsControlOrBidi(char32_t c);

// Each control or bidirectional control replaced by `substitute`; every
// other byte, invalid UTF-8 included, stays as it is.
std::string ReplaceControlsAndBidi(std::string_view text, char substitute);

// The text as the screen shows it: valid UTF-8 in which each control and
// bidirectional control is written out by its code ("<U+001B>", "<U+202E>")
// and each byte that is no valid UTF-8 is U+FFFD.
std::string VisibleText(std::string_view text);
// The same for a file list entry: its first "\t| " is the list's own column
// separator and stays; everything else is made visible.
std::string VisibleEntryText(std::string_view entry);

// The same for a text of lines (a message, a question, a reply shown in a
// dialog or on standard error): its line breaks (CR, LF) and tabs stay,
// every other control is written out, so that no name or reply in it can
// move the text around it or send a terminal its escapes.
std::string VisibleLines(std::string_view text);

// The longest start of the text of at most `limit` bytes that does not cut
// a UTF-8 character in two.
std::size_t Utf8Prefix(std::string_view text, std::size_t limit);
