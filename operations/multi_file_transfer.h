// The user's transfer commands: the selected files of a pane sent or
// received one after the other, files dropped from the file manager sent,
// one file named in a prompt sent or received, and one file, local or
// remote, viewed or opened. Each file is one complete transfer; a batch ends
// at the first file whose result is not 2.
#pragma once

#include <cstdint>
#include <string>

#include "platform/command_words.h"

// Help topics of the name prompts.
constexpr uint16_t kLocalNameHelpTopic = 630;
constexpr uint16_t kRemoteNameHelpTopic = 640;
// Temporary files: the view file, and the file a remote document is opened from.
constexpr const char* kViewFilePrefix = "DSP";
constexpr const char* kRunFilePrefix = "txt";
// The desktop's opener: it opens a document with the program the desktop
// associates with it.
constexpr const char* kDesktopOpener = "xdg-open";

enum class PaneSide { Local, Remote };
enum class FileAction { Run, View };

// RETR of one remote file into the local name made from it (asked for when
// PROMPT is on). 2 when it was received, or when the user cancelled the
// name prompt (so that a batch goes on); the server's class (4, 5) when it
// failed the transfer; else 0.
// A listed size (exact, from a machine listing) spares the SIZE command, a
// listed time (seconds since 1970, UTC; INT64_MIN for none) the MDTM that
// "Keep file times" would send.
int ReceiveRemoteFile(const std::string& remoteName, unsigned number, unsigned count, uint64_t listedSize = 0,
                      int64_t listedTime = INT64_MIN);
// STOR of one local file under the name behind the path's last "/" (asked
// for when PROMPT is on); results as ReceiveRemoteFile.
int SendLocalFile(const std::string& localPath, unsigned number, unsigned count);
// The same under a remote name of the caller's.
int SendLocalFileAs(const std::string& localPath, std::string target, unsigned number, unsigned count);

// The selected files of the local pane sent, or of the remote pane received;
// with no file selected, the selected directories as whole trees, and with
// neither, one file named in a prompt.
void SendSelectedFiles();
void ReceiveSelectedFiles();
// Files dropped on the main window, as local paths: each is opened as it was
// dropped and stored under its name in lower case; a dropped directory is
// sent as a tree under its name in lower case.
void SendDroppedFiles(const CommandWords& paths);

// The file under the caret of a pane's file list viewed with VIEWER or opened
// as a document; a remote file is received into a temporary file first.
void ViewOrRunFile(PaneSide side, FileAction action);

// Starts VIEWER on a file, directly and with the path as one argument.
// 1 when it started, else 0 with "can't start viewer" logged.
int StartViewer(const std::string& path);
// Opens a file as a document with the program associated with its extension
// (section "Extensions" of win.ini), asking for one with the Associate dialog
// when there is none; a name without an extension is left alone. Never runs
// the file itself as a program. 1 when one started.
int RunWithAssociation(const std::string& path);

// A new private temporary file (mode 0600) in $TMPDIR whose name starts with
// the prefix and ends with the suffix; "" when none can be made. It is
// removed when the program ends, unless a viewer started on it still runs.
std::string MakeTemporaryFile(const char* prefix, const std::string& suffix = "");
// Removes the temporary files made here, except one a viewer started on it
// still has open. Runs by itself when the program ends.
void RemoveTemporaryFiles();
void ResetMultiFileTransfer();
