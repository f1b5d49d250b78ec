/*
 * Keeps which command opens files of which extension, as one key per extension in a section of an
 * INI file. Reads and writes both find that file through AssociationFilePath, so they agree on its
 * place. A stored value is a command followed by a caret and the extension; ComposeAssociation
 * builds that form before a write, and AssociationProgram cuts it off again to get the command's
 * words.
 */
#include "core/associations.h"

#include <algorithm>
#include <cctype>

#include "core/prompts.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "ports/dialog_port.h"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 0x7F can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A key that the INI form keeps as one key: no blanks, no control
// characters, nothing that starts a comment, a section or a value.
bool plainExtension(std::string_view extension) {
  // An empty extension passes this test, so WriteAssociation checks for that itself.
  return std::none_of(extension.begin(), extension.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c <= ' ' || c == 0x7F || c == '=' || c == '[' || c == ']' || c == ';';
  });
}

}  // namespace

bool BeginsWithIgnoringCase(std::string_view entry, std::string_view prefix) {
  return entry.size() >= prefix.size() && lower(entry.substr(0, prefix.size())) == lower(prefix);
}

std::string AssociationFilePath() {
  const std::string dir = platform::ConfigDirectory();
  return dir.empty() ? std::string(kAssociationFile) : dir + "/" + kAssociationFile;
}

std::string ReadAssociation(std::string_view extension) {
  if (extension.empty()) return {};
  return platform::GetPrivateProfileString(kAssociationSection, extension, "", kMaxAssociationValue + 1,
                                           AssociationFilePath());
}

AssociationLists ReadAssociationLists() {
  AssociationLists lists;
  const std::string path = AssociationFilePath();
  for (const std::string& key : platform::GetProfileKeyNames(kAssociationSection, path)) {
    const std::string value = ReadAssociation(key);
    if (value.empty()) continue;
    lists.extensions.push_back(lower(key));
    // Only the text before the first blank; a value without one is taken whole.
    const std::string program = lower(value.substr(0, value.find(' ')));
    // An entry that merely begins with the program counts as a match: after "viewer2", "viewer" is
    // not added, while the other order keeps both.
    const bool known = std::any_of(lists.programs.begin(), lists.programs.end(),
                                   [&](const std::string& p) { return BeginsWithIgnoringCase(p, program); });
    if (!known) lists.programs.push_back(program);
  }
  return lists;
}

// For txt, "vi" becomes "vi ^.txt" and "vi ^.doc" becomes "vi ^.txt"; a command with a caret that
// already contains the extension is left alone.
std::string ComposeAssociation(std::string_view extension, std::string_view command) {
  std::string value(command);
  const std::string tail = "^." + std::string(extension);
  const std::size_t caret = value.find('^');
  if (caret == std::string::npos)
    value += " " + tail;
  else if (value.find(extension) == std::string::npos)
    value = value.substr(0, caret) + tail;
  return value;
}

int WriteAssociation(std::string_view extension, std::string_view command) {
  if (extension.empty() || command.empty() || !plainExtension(extension)) return 0;
  // The configuration directory is made for the user alone.
  platform::MakeDirectories(platform::ConfigDirectory());
  const std::string key(extension);
  const std::string value = ComposeAssociation(extension, command);
  return platform::WritePrivateProfileString(kAssociationSection, key.c_str(), value.c_str(), AssociationFilePath())
             ? 1
             : 0;
}

int AssociationsDialog(std::string_view extension) {
  // The dialog gets the extension through this shared string, so it must be set before the dialog
  // runs.
  inputText = std::string(extension);
  return dialogPort().runAssociations() == 1 ? 1 : 0;
}

CommandWords AssociationProgram(std::string_view value) {
  return SplitCommandWords(value.substr(0, value.find('^')));
}
