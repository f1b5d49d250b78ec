// The associations between file extensions and programs, kept in section
// "Extensions" of win.ini in the configuration directory: read when a file is
// opened, written by the associations dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_words.h"

constexpr uint16_t kAssociateHelpTopic = 530;
constexpr const char* kAssociationSection = "Extensions";
constexpr const char* kAssociationFile = "win.ini";
constexpr std::size_t kMaxAssociatedExtension = 3;
constexpr std::size_t kMaxAssociatedCommand = 78;
constexpr std::size_t kMaxAssociationValue = 255;

// Case ignored: the entry begins with the prefix.
bool BeginsWithIgnoringCase(std::string_view entry, std::string_view prefix);

// Associations. The file sits in the configuration directory (made, mode
// 0700, when first written); the file itself gets mode 0600.
std::string AssociationFilePath();
// The value for the extension (case ignored), "" when there is none.
std::string ReadAssociation(std::string_view extension);
// What the associations dialog offers: the extensions with a value, in lower
// case, and the programs (each value up to its first blank, in lower case,
// once each).
struct AssociationLists {
  std::vector<std::string> extensions;
  std::vector<std::string> programs;
};
AssociationLists ReadAssociationLists();
// The value OK writes: without "^" the command gets " ^.ext"; with a "^" but
// without the extension's text, everything from the "^" on becomes "^.ext".
std::string ComposeAssociation(std::string_view extension, std::string_view command);
// Writes the composed value; 0 (nothing written) when the extension or the
// command is empty, or the extension is no plain file extension.
int WriteAssociation(std::string_view extension, std::string_view command);
// Runs the associations dialog with the extension offered; 1 when written.
int AssociationsDialog(std::string_view extension);
// The program and its own arguments from a value: the words before the "^"
// (the document's path takes its place as one argument of its own).
CommandWords AssociationProgram(std::string_view value);
