// The options menu and what hangs from it besides the two options dialogs:
// the current directories saved into the session profile, the main window's
// placement saved for the next start, the extension list that automatic mode
// sends as ASCII, and the associations between file extensions and programs,
// kept in section "Extensions" of win.ini in the configuration directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_words.h"

constexpr uint16_t kOptionsMenuHelpTopic = 260;
constexpr uint16_t kExtensionsHelpTopic = 265;
constexpr uint16_t kAssociateHelpTopic = 530;
constexpr const char* kAssociationSection = "Extensions";
constexpr const char* kAssociationFile = "win.ini";
// Characters the dialogs' fields take.
constexpr std::size_t kMaxExtensionField = 9;
constexpr std::size_t kMaxAssociatedExtension = 3;
constexpr std::size_t kMaxAssociatedCommand = 78;
constexpr std::size_t kMaxAssociationValue = 255;
constexpr std::size_t kMaxLocalDirName = 143;

// Runs the options menu; afterwards the lists take the list font and the
// mode buttons show the transfer mode again. Returns 1.
int ShowOptionsMenu();

// "Sa&ve Dir Name": only while connected, the remote and the local current
// directory written as DIR and LOCDIR into the session profile's section.
bool CanSaveDirNames();
void SaveDirNames();
// "Save &Win Loc": a maximised window writes MAXIMIZE=1 only; otherwise
// MAXIMIZE goes and LOC is written as "left,top,width,height".
void SaveWindowPlacement(bool maximized, int left, int top, int width, int height);

// The extensions dialog's list: the index of the first entry that begins with
// the text (case ignored), -1 when none does or the text is empty.
int FindExtensionPrefix(const std::vector<std::string>& entries, std::string_view text);
// "&Add": a text of 2 or more characters that no entry begins with.
bool CanAddExtension(const std::vector<std::string>& entries, std::string_view text);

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
