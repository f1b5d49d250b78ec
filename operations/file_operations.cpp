/*
 * Carries out the panes' commands and opens and closes the FTP session. A pane command takes its
 * name from the pane's list or from a prompt, makes the change through the local file system or
 * the control connection, then refreshes the listing and the buttons. Local names are relative, so
 * the process's working directory is what ties the local pane, the changes and the directory view
 * together. What must outlast one command is kept in ops: the installed callbacks, the view files
 * and the facts needed to log on again. LogOnAgainIfLost belongs before a command that needs the
 * server and EndSessionCommand after it, since the second sets the flag that the first uses up.
 */
#include "operations/file_operations.h"

#include <signal.h>
#include <sys/stat.h>
#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "ftp/session.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "platform/blocking_wait.h"
#include "platform/local_files.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "ports/prompt_port.h"
#include "core/session_profile.h"
#include "core/prompts.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOriginalDirectory = "origdir";
// Counted in characters, not bytes; ViewName both cuts and pads to it.
constexpr std::size_t kViewNameWidth = 20;

struct ViewFile {
  std::string path;
  int viewer;  // the viewer's process id, or -1 when none started
};

struct FileOperationsState {
  HostDialogRunner hostDialog;
  DirectoryViewer viewer;
  std::vector<ViewFile> viewFiles;
  // The remote directory the session was last known to be in.
  std::string sessionDir;
  // The session ended because its connection died: the next command that
  // needs the server logs on again.
  bool logOnAgain = false;
  // That logon was made: the directory is listed unless the command did.
  bool listAfterLogon = false;
  // The working directory at start-up, which a profile names as "origdir".
  std::string originalDir;
};
FileOperationsState ops;

FilePane& PaneOf(Pane pane) { return pane == Pane::Remote ? remotePane : localPane; }

// The name of a directory list's current item when the list has a selection.
bool SelectedCurrentEntry(const ListBox& list, std::string& text) {
  // An item can stay current with nothing selected, so both are checked; on false, text is left as
  // it was.
  if (list.selCount() <= 0 || list.curSel() == -1) return false;
  text = ListEntryName(list, list.curSel());
  return true;
}

// A prompt with an empty field; the answer is left in inputText.
bool AskEmpty(uint16_t topic, const char* question) {
  promptHelpTopic = topic;
  return PromptForText(nullptr, "%s", question) == 1;
}

// The result is the first digit of the server's reply: 250 gives 2, success, while 550 gives 5 and
// leaves the listing alone. With DOUPDATE off the pane keeps showing the state before the change.
void RefreshAfterRemoteChange(int result) {
  if (result == 2 && settings.DOUPDATE) RefreshRemoteListing();
}

int ChangeLocalDirectory() {
  std::string entry;
  if (SelectedCurrentEntry(localPane.dirList, entry)) {
    // A root is entered like the drive it stands for: the pane follows
    // whatever the change gave.
    if (!RootOfEntry(entry).empty()) {
      ChangeLocalDir(entry);
      FillLocalPane();
    } else if (ChangeLocalDir(entry) == 0) {
      FillLocalPane();
    }
  } else if (AskEmpty(kHelpChangeDir, "Enter local directory name:")) {
    // The pane is filled even when the change failed, and then shows the directory that is still
    // current.
    ChangeLocalDir(inputText);
    FillLocalPane();
  }
  UpdatePaneButtons();
  return 0;
}

int ChangeRemoteDirectory() {
  std::string dir;
  if (!SelectedCurrentEntry(remotePane.dirList, dir)) {
    promptHelpTopic = kHelpChangeDir;
    if (PromptWithHistory(listingState.currentRemoteDir, "Enter remote directory name:") != 1) return 0;
    dir = inputText;
  }
  // Only a change of directory happened, so a listing from the cache will do here; commands that
  // alter the server use RefreshRemoteListing instead.
  if (ChangeRemoteDir(control.controlSocket, dir) == 2) FetchRemoteListing();
  UpdatePaneButtons();
  return 0;
}

void DeleteOne(Pane pane, const std::string& name) {
  if (pane == Pane::Remote) {
    DeleteRemoteFile(control.controlSocket, name);
  } else {
    // The error_code overload keeps a failed removal from throwing; the file simply shows up again
    // when the pane is refilled.
    std::error_code error;
    fs::remove(fs::path(name), error);
  }
}

bool ProcessRunning(int pid) {
  // Must come first: waitpid would take -1 as any child and reap a stranger, and kill would take 0
  // or -1 as a whole group of processes.
  if (pid <= 0) return false;
  int status = 0;
  pid_t waited = ::waitpid(pid, &status, WNOHANG);
  if (waited == pid) return false;  // it ended; now reaped
  if (waited == 0) return true;
  return ::kill(pid, 0) == 0;  // not our child (or reaped elsewhere): ask the system
}

// "%-20.20s" by characters, so a UTF-8 name is neither cut inside a letter
// nor padded short.
std::string ViewName(const std::string& name) {
  std::string shown = FitCharacters(name, kViewNameWidth);
  std::size_t letters = 0;
  // UTF-8 continuation bytes have the top bits 10 and are not counted: "é.txt" is 6 bytes but 5
  // letters, so it gets 15 spaces.
  for (char c : shown) letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  // The subtraction is unsigned and relies on FitCharacters having left at most kViewNameWidth
  // letters.
  shown.append(kViewNameWidth - letters, ' ');
  return shown;
}

bool WriteLocalDirectoryView(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  const std::string dir = platform::CurrentDirectory();
  std::fprintf(out, " Directory of %s\n\n", dir.c_str());
  std::vector<platform::DirectoryEntry> entries = platform::ListDirectory(dir);
  // The parent is a directory of the listing like any other, except at the root.
  if (struct stat st {}; dir != "/" && ::stat("..", &st) == 0)
    std::fputs(DirectoryViewLine("..", true, 0, static_cast<int64_t>(st.st_mtime)).c_str(), out);
  // Two passes put directories before files. The pane's mask applies to files only.
  for (const auto& e : entries)
    if (e.directory) std::fputs(DirectoryViewLine(e.name, true, e.size, e.modified).c_str(), out);
  for (const auto& e : entries)
    if (!e.directory && platform::MatchesFileMask(e.name, localPane.mask))
      std::fputs(DirectoryViewLine(e.name, false, e.size, e.modified).c_str(), out);
  // Buffered text may reach the disk only at fclose, so its result counts as part of the writing;
  // on false the caller starts no viewer.
  return std::fclose(out) == 0;
}

// The viewer's process id, or -1 (logged) when none started.
int StartViewer(const std::string& path) {
  int pid = ops.viewer ? ops.viewer(settings.VIEWER, path) : -1;
  if (pid < 0) LogPrintf("can't start viewer %s", settings.VIEWER.c_str());
  return pid;
}

}  // namespace

int ChangeDirectory(Pane pane) { return pane == Pane::Remote ? ChangeRemoteDirectory() : ChangeLocalDirectory(); }

int ChangeLocalDir(const std::string& path) {
  std::string root = RootOfEntry(path);
  return platform::ChangeDirectory(root.empty() ? path : root) ? 0 : -1;
}

int MakeDirectory(Pane pane) {
  if (pane == Pane::Local) {
    if (AskEmpty(kHelpMakeDir, "Enter new local directory name:")) {
      std::error_code error;
      // Makes one level only: for "a/b", a must exist already. A failure is not reported, and the
      // pane is refilled either way.
      fs::create_directory(fs::path(inputText), error);
      FillLocalPane();
    }
  } else if (AskEmpty(kHelpMakeDir, "Enter new remote directory name:")) {
    RefreshAfterRemoteChange(MakeRemoteDir(control.controlSocket, inputText));
  }
  UpdatePaneButtons();
  return 0;
}

int RemoveDirectory(Pane pane) {
  std::string name;
  // The selected directory is confirmed whatever VRFYDEL says, unlike in DeleteFiles. With no
  // selection the local pane does nothing, while the remote one asks for a name.
  const bool selected = SelectedCurrentEntry(PaneOf(pane).dirList, name);
  if (pane == Pane::Local) {
    // symlink_status does not follow links, so a link to a directory is not taken for one and
    // stays.
    std::error_code error;
    // fs::remove takes a directory only when it is empty, as rmdir does.
    if (selected && ConfirmDelete(name) == IDYES && fs::is_directory(fs::symlink_status(name, error)) &&
        fs::remove(fs::path(name), error))
      FillLocalPane();
  } else {
    if (selected) {
      if (ConfirmDelete(name) != IDYES) return 0;
    } else {
      if (!AskEmpty(kHelpRemoveDir, "Enter remote directory name:")) return 0;
      name = inputText;
    }
    RefreshAfterRemoteChange(RemoveRemoteDir(control.controlSocket, name));
  }
  UpdatePaneButtons();
  return 0;
}

int DeleteFiles(Pane pane) {
  FilePane& p = PaneOf(pane);
  // These are positions in the list, so the list must not be refilled before the loop has used
  // them all; the refresh comes once, after it.
  std::vector<int> items = p.fileList.selectedItems(kMaxSelectedItems);
  if (items.empty()) {
    UpdatePaneButtons();
    return 0;
  }
  for (int index : items) {
    std::string name = ListEntryName(p.fileList, index);
    if (settings.VRFYDEL) {
      int answer = ConfirmDelete(name);
      if (answer == IDNO) break;
      if (answer != IDYES) continue;
    }
    DeleteOne(pane, name);
  }
  if (pane == Pane::Local)
    FillLocalPane();
  else if (settings.DOUPDATE)
    RefreshRemoteListing();
  UpdatePaneButtons();
  return 0;
}

int ConfirmDelete(const std::string& name) {
  char text[kPromptTextSize];
  // A very long name is cut at the buffer's size, and the closing quote and question mark are lost
  // with it.
  std::snprintf(text, sizeof text, "Are you sure you want to delete \"%s\"?", name.c_str());
  promptText = FitCharacters(text, kPromptTextSize - 1);
  return promptPort().messageBox(promptText, kDeleteCaption, MB_YESNOCANCEL);
}

int RenameFile(Pane pane) {
  FilePane& p = PaneOf(pane);
  // Works on the current item alone, however many are selected.
  const int current = p.fileList.curSel();
  if (current == -1) {
    UpdatePaneButtons();
    return 0;
  }
  const std::string oldName = ListEntryName(p.fileList, current);
  if (PromptForText(nullptr, "Enter new name for \"%s\":", oldName.c_str()) != 1) return 0;
  // Copied because inputText is shared by all prompts.
  const std::string newName = inputText;
  if (pane == Pane::Local) {
    std::error_code error;
    // Never over an existing name: rename() would silently replace that file.
    if (!fs::exists(fs::symlink_status(newName, error))) {
      // A successful rename clears error, so whatever the existence check left in it does not
      // matter.
      fs::rename(fs::path(oldName), fs::path(newName), error);
      if (!error) FillLocalPane();
    }
  } else if (FtpCommand(control.controlSocket, "RNFR %s", oldName.c_str()) == 3) {
    // RNTO is valid only directly after an RNFR answered with 350, class 3; no other command may
    // come between them.
    RefreshAfterRemoteChange(FtpCommand(control.controlSocket, "RNTO %s", newName.c_str()));
  }
  UpdatePaneButtons();
  return 0;
}

int RefreshPane(Pane pane) {
  if (pane == Pane::Remote) {
    RefreshRemoteListing();
  } else {
    // The default stays in the pane, so later directory views filter by it too.
    if (localPane.mask.empty()) localPane.mask = kDefaultLocalMask;
    FillLocalPane();
  }
  UpdatePaneButtons();
  return 0;
}

std::string DirectoryViewLine(const std::string& name, bool directory, int64_t size, int64_t modified) {
  std::time_t t = static_cast<std::time_t>(modified);
  std::tm local{};
  ::localtime_r(&t, &local);
  // 14:07 becomes "2:07p" and 12:30 "12:30p", but midnight keeps its zero: 00:05 is "0:05a".
  const unsigned hour = static_cast<unsigned>(local.tm_hour);
  // Both forms are 12 characters wide, which keeps the dates aligned for sizes of up to 10 digits.
  char info[64];
  if (directory)
    std::snprintf(info, sizeof info, " <DIR>      ");
  else
    std::snprintf(info, sizeof info, " %10llu ", static_cast<unsigned long long>(size));
  char when[48];
  std::snprintf(when, sizeof when, "%02u-%02u-%02u  %2u:%02u%c\n", static_cast<unsigned>(local.tm_mon + 1),
                static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_year % 100),
                hour > 12 ? hour - 12 : hour, static_cast<unsigned>(local.tm_min), hour < 12 ? 'a' : 'p');
  return ViewName(name) + info + when;
}

int ShowDirectoryInfo(Pane pane) {
  if (pane == Pane::Remote) {
    if (control.connected != 1) return 0;
    // This file belongs to the listing cache, so it is not entered in viewFiles for removal.
    StartViewer(listingCache.listingFile);
    return 0;
  }
  const std::string path = platform::GetTempFileName(kDirectoryViewPrefix);
  if (path.empty()) return 0;
  // Recorded before it is written, so that a file whose writing or viewer failed is still removed
  // at the end; -1 counts as not running.
  ops.viewFiles.push_back({path, -1});
  if (WriteLocalDirectoryView(path)) ops.viewFiles.back().viewer = StartViewer(path);
  return 0;
}

int ConnectCommand(int command) {
  ControlConnection& c = control;
  // The same command works as a toggle: with a control socket open it closes the session and shows
  // no dialog.
  if (c.controlSocket != -1) return CloseSession();
  ops.logOnAgain = false;
  ops.sessionDir.clear();
  ClearListingCache();
  int confirmed = 0;
  if (ops.hostDialog)
    confirmed = ops.hostDialog();
  else
    LogLine("no profile dialog");
  if (confirmed == 1) {
    c.cancelFlag = 0;
    // Kept as a copy because LogOnAgainIfLost uses it later without the dialog.
    currentProfile = editProfile;
    const std::string& localDir = currentProfile.localDir;
    if (!localDir.empty()) {
      ChangeLocalDir(::strcasecmp(localDir.c_str(), kOriginalDirectory) == 0 ? ops.originalDir : localDir);
      FillLocalPane();
    }
    remotePane.fileList.recreate(settings.SORTLBX != 0);
    // The logon comes first in the condition, so it is made for either command; only the listing
    // depends on which one it was.
    if (OpenSession(currentProfile, true, currentProfile.remoteDir) != -1 && command == kConnectCommand)
      FetchRemoteListing();
  }
  UpdatePaneButtons();
  commandPort().sendCommand(kShowModeCommand);
  return 0;
}

int CloseSession() {
  ops.logOnAgain = false;
  Disconnect();
  UpdatePaneButtons();
  commandPort().setMainTitle(kMainCaption);
  // Comes after Disconnect, which still calls FetchRemoteListing and could put something in the
  // cache.
  ClearListingCache();
  return 0;
}

int Disconnect() {
  if (!CloseConnectionOnce()) return control.connected;
  FetchRemoteListing();
  // Keeps one server's abilities from carrying over into the next session.
  serverCaps.canDelete = serverCaps.canRename = serverCaps.canRemoveDir = serverCaps.canMakeDir = 0;
  serverCaps.canCdup = 1;
  UpdatePaneButtons();
  return control.connected;
}

void EndSessionCommand() {
  ControlConnection& c = control;
  if (c.lostSocket != -1) {
    // Closed already when the user's Close or a failed logon ended it.
    if (c.lostSocket == c.controlSocket) {
      LogPrintf("Connection to %s lost (%s); session closed", currentProfile.host.c_str(), c.lostReason.c_str());
      // Still marked dead, so no QUIT goes out to wait for an answer.
      CloseSession();
      // Set after CloseSession, which clears it.
      ops.logOnAgain = true;
    }
    ClearConnectionLost();
    ops.listAfterLogon = false;
    return;
  }
  if (!c.connected) return;
  if (ops.listAfterLogon) {
    ops.listAfterLogon = false;
    // The cache was emptied at the logon: an empty one means nothing was listed.
    if (listingCache.count == 0) FetchRemoteListing();
  }
  // An unknown directory does not overwrite the last known one, which a new logon would return to.
  if (listingState.currentRemoteDir != kUnknownRemoteDir) ops.sessionDir = listingState.currentRemoteDir;
}

int LogOnAgainIfLost() {
  ControlConnection& c = control;
  if (!ops.logOnAgain || c.controlSocket != -1) return 1;
  // Cleared before the attempt, so one lost connection leads to one logon at most, even if that
  // fails.
  ops.logOnAgain = false;
  LogPrintf("Logging on to %s again", currentProfile.host.c_str());
  c.cancelFlag = 0;
  ClearListingCache();
  if (OpenSession(currentProfile, false, ops.sessionDir.empty() ? currentProfile.remoteDir : ops.sessionDir) == -1) {
    UpdatePaneButtons();
    return 0;
  }
  ops.listAfterLogon = true;
  UpdatePaneButtons();
  // The new connection may itself have died during the logon: with both sockets 7 the command must
  // not run, with lostSocket -1 and controlSocket 7 it may.
  return c.lostSocket == c.controlSocket ? 0 : 1;
}

void SetHostDialog(HostDialogRunner dialog) { ops.hostDialog = std::move(dialog); }
void SetOriginalDirectory(std::string dir) { ops.originalDir = std::move(dir); }
void SetDirectoryViewer(DirectoryViewer viewer) { ops.viewer = std::move(viewer); }

void RemoveDirectoryViewFiles() {
  for (const ViewFile& f : ops.viewFiles)
    if (!ProcessRunning(f.viewer)) std::remove(f.path.c_str());
  // A file kept for a running viewer is forgotten here as well, so a second call would not remove
  // it.
  ops.viewFiles.clear();
}

// Drops the installed callbacks and the list of view files without deleting them, so
// RemoveDirectoryViewFiles has to run before this.
void ResetFileOperations() { ops = FileOperationsState{}; }
