// The three small decisions around every transfer: the representation type
// (the mode letter, or automatic mode by the extension list file), the local
// 8.3 name a received file gets, and the extension list file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The extension list is read in pieces of this many characters; shorter
// entries than kMinExtensionEntry are ignored when read and not written.
constexpr std::size_t kExtensionPiece = 9;
constexpr std::size_t kMinExtensionEntry = 2;
// The longest file name the file system takes, in bytes.
constexpr std::size_t kMaxLocalName = 255;
// Numbered unique names tried with RECU on: 000 to 098.
constexpr unsigned kUniqueNameTries = 99;

// The transfer mode letter 'A', 'I' or 'L'. It is the MODE setting itself
// (settings.MODE holds the letter's character code), so the mode buttons, the
// options dialog, the profiles and the transfers all see one value:
//   transferMode() = 'A';   if (transferMode() == 'L') ...
uint16_t& transferMode();
// The letter to send as the type: MODE as 'A', 'I' or 'L'; a value read from
// a damaged INI file counts as 'I', the default.
char TransferModeLetter();

// 1 when the name ends with an entry of the extension list (the default list
// is ".TXT"), else 0. The name may be a local path or a whole command such as
// "RETR notes.txt"; a VMS version behind ";" is not looked at.
int IsAsciiByExtension(std::string_view name);

// Writes the local name made from a remote name into `out` and returns 1:
// the remote name as it stands, without its leading dots (no received file
// becomes a hidden start-up file) and a VMS version (";1"), each "/", "\\",
// control and bidirectional control made "_", "aaremote" for a name of dots
// and blanks only, and at most kMaxLocalName bytes (the base cut before the
// extension, at a character boundary). So it never leaves the current local
// directory. With RECU on the name is numbered (base, three digits, the
// extension; or name ".NNN") until no file of that name exists there; 0 and
// an empty name when all kUniqueNameTries numbers are taken.
int MakeUniqueLocalName(std::string& out, std::string_view remoteName);

// The parts a local name is made of: all before the last dot, and the
// extension behind it ("" when there is none).
struct LocalNameParts {
  std::string base;
  std::string extension;
};
LocalNameParts SplitLocalName(std::string_view remoteName);
// base, number, ".", extension (or base ".", number without an extension;
// the name alone when number is empty), cut to `limit` bytes.
std::string JoinLocalName(const LocalNameParts& parts, std::string_view number, std::size_t limit);

// For the extensions dialog: the entries in file order (".TXT" when the file
// is missing), and the list written anew (entries of 2 or more characters, one
// a line). When the file cannot be created nothing is written and a line says so.
std::vector<std::string> ReadExtensionList();
void WriteExtensionList(const std::vector<std::string>& entries);

// The local directory a remote directory is received into: the name behind
// its path's last "/" in the safe form a received file's name gets, never
// numbered, so that a tree received again goes into the same directories.
std::string LocalTreeName(const std::string& remoteDirectory);
