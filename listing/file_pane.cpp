/*
 * Fills the local and remote panes' lists, keeps them wide enough to scroll, and enables their
 * buttons by rule. AddFileEntry stores a display text with its DirEntry and tracks the longest
 * text, which goes back to zero when a file list is recreated. UpdatePaneButtons evaluates a table
 * of conditions on selection, connection and server capabilities, so it has to be called again
 * after one of these changes.
 */
#include "listing/file_pane.h"

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "ports/pane_port.h"

FilePane localPane{true, kDefaultLocalMask};
FilePane remotePane{false, ""};
uint16_t unitX = 0, unitY = 0;

void FilePane::reset() {
  dirList.recreate(true);
  fileList.recreate(sortedFiles_);
  mask = defaultMask_;
  widestEntry = 0;
}

void AddFileEntry(FilePane& pane, std::string_view text, const DirEntry& entry) {
  ListBox& list = pane.fileList;
  list.addEntry(text, entry);
  // Text is measured only when it is longer than all before it: lengths 5, 9 and 7 set the extent
  // twice, at 5 and 9.
  if (static_cast<int>(text.size()) > pane.widestEntry) {
    pane.widestEntry = static_cast<int>(text.size());
    list.setHorizontalExtent(list.textExtent(text) + kExtentMarginUnits * unitX);
  }
}

void AddFileEntry(FilePane& pane, std::string_view name) { AddFileEntry(pane, name, DirEntry::Named(name)); }

std::string ListEntryName(const ListBox& list, int index) {
  // The record's name is preferred because the shown text may differ from it; the text serves only
  // where the list has no record.
  if (std::optional<DirEntry> e = list.entry(index)) return std::string(e->name);
  return list.text(index);
}

namespace {

struct ButtonRule {
  unsigned part;
  int command;
  bool (*enabled)();
};

bool Connected() { return control.connected == 1; }
int LocalFilesSelected() { return localPane.fileList.selCount(); }
int RemoteFilesSelected() { return remotePane.fileList.selCount(); }

// Buttons never named here (local ChgDir, MkDir, Refresh, DirInfo) are
// never disabled.
constexpr ButtonRule kButtonRules[] = {
    {kLocalDirButtons, kLocalRmDirCommand, [] { return localPane.dirList.curSel() != -1; }},
    {kLocalFileButtons, kLocalViewCommand, [] { return LocalFilesSelected() == 1; }},
    {kLocalFileButtons, kLocalExecCommand, [] { return LocalFilesSelected() == 1; }},
    {kLocalFileButtons, kLocalRenameCommand, [] { return LocalFilesSelected() == 1; }},
    {kLocalFileButtons, kLocalDeleteCommand, [] { return LocalFilesSelected() >= 1; }},
    {kRemoteDirButtons, kRemoteRmDirCommand,
     [] { return remotePane.dirList.curSel() != -1 && Connected() && serverCaps.canRemoveDir == 1; }},
    {kRemoteDirButtons, kRemoteChgDirCommand, Connected},
    {kRemoteDirButtons, kRemoteMkDirCommand, [] { return Connected() && serverCaps.canMakeDir == 1; }},
    {kRemoteDirButtons, kSendFilesCommand, Connected},
    {kRemoteDirButtons, kReceiveFilesCommand, Connected},
    {kRemoteDirButtons, kRemoteRefreshCommand, Connected},
    {kRemoteDirButtons, kRemoteDirInfoCommand, Connected},
    {kRemoteFileButtons, kRemoteViewCommand, [] { return RemoteFilesSelected() == 1; }},
    {kRemoteFileButtons, kRemoteExecCommand, [] { return RemoteFilesSelected() == 1; }},
    {kRemoteFileButtons, kRemoteRenameCommand, [] { return RemoteFilesSelected() == 1 && serverCaps.canRename == 1; }},
    {kRemoteFileButtons, kRemoteDeleteCommand, [] { return RemoteFilesSelected() >= 1 && serverCaps.canDelete == 1; }},
};

}  // namespace

void UpdatePaneButtons(unsigned parts) {
  CommandPort& buttons = commandPort();
  // `parts` is a bit mask, so one call can refresh several groups; buttons of other groups keep
  // their state.
  for (const ButtonRule& rule : kButtonRules)
    if (rule.part & parts) buttons.enableCommand(rule.command, rule.enabled());
}

// Takes up the current sort setting. The width restarts at zero so that the first new entry sets
// the extent again, and the font is applied after the list is recreated.
void RecreateRemoteFileList() {
  remotePane.fileList.recreate(settings.SORTLBX != 0);
  remotePane.widestEntry = 0;
  panePort().applyListFont();
}

void ResetFilePanes() {
  localPane.reset();
  remotePane.reset();
  // With unitX at zero the extent margin in AddFileEntry is zero too, until the units are set
  // again.
  unitX = unitY = 0;
}
