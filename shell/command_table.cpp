/*
 * Maps command numbers to actions and decides whether each may run while a network operation is in
 * progress. DispatchCommand finds the entry, applies its busy rule against control.busyCount, then
 * runs the action or hands over to AbortSession. Actions are plain functions or template
 * instances, and those that need the server are wrapped so that a lost session is logged on again
 * first. Some actions dispatch a second command instead of doing the work themselves, so that
 * command's own rules apply too. Dropped files and the remote mask field bypass the table and go
 * through RunForWindow.
 */
#include "shell/command_table.h"

#include <algorithm>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/session.h"
#include "ftp/control_connection.h"
#include "ftp/remote_commands.h"
#include "operations/file_operations.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/remote_listing.h"
#include "ports/command_port.h"
#include "dialogs/host_dialog_logic.h"
#include "dialogs/options_menu.h"
#include "ports/dialog_port.h"
#include "ports/pane_port.h"
#include "ports/prompt_port.h"
#include "ports/status_port.h"
#include "core/prompts.h"
#include "transfer/command_line_transfer.h"
#include "operations/multi_file_transfer.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

ShellState shellState;

namespace {

// Shared by the table's help column and the prompts below, so a command's entry and its prompt
// name the same topic.
constexpr uint16_t kHelpCwd = 180;
constexpr uint16_t kHelpSite = 700;
constexpr uint16_t kHelpQuote = 710;
constexpr uint16_t kHelpMakeOrRemoveDir = 650;
constexpr uint16_t kHelpRetr = 640;
constexpr uint16_t kHelpStor = 630;

// DispatchCommand calls the action without a null test, so kAbortCommand needs a function here.
// Idle, the command does nothing; busy, it takes the abort path and this is not called.
void Nothing(const CommandRequest&) {}

// A command that talks to the server: after a session whose connection died
// it logs on again first, and does nothing when that fails.
template <CommandAction Action>
void WithServer(const CommandRequest& r) {
  // The action is a template argument, not a captured value, so each wrapped command is still an
  // ordinary function whose address fits CommandDef::action in the constexpr table.
  if (LogOnAgainIfLost()) Action(r);
}

void ShowMode(const CommandRequest&) {
  // All three marks are set on every call, which clears the old one. A mode other than 'A', 'I' or
  // 'L' leaves all three buttons unmarked.
  const uint16_t mode = transferMode();
  CommandPort& buttons = commandPort();
  buttons.setCommandChecked(kAsciiModeCommand, mode == 'A');
  buttons.setCommandChecked(kBinaryModeCommand, mode == 'I');
  buttons.setCommandChecked(kL8ModeCommand, mode == 'L');
}

template <char Mode>
void SetMode(const CommandRequest& r) {
  // The mode must be stored before ShowMode runs, because ShowMode reads it back from
  // transferMode().
  transferMode() = Mode;
  ShowMode(r);
}

// The mask a pane's field holds, cut to what the pane keeps.
void TakeMask(FilePane& pane, bool remote, std::size_t size) {
  // The size counts one more than the characters kept: a size of 10 keeps at most 9. It must be at
  // least 1, since 0 - 1 wraps to the largest size_t and would cut nothing.
  pane.mask = panePort().maskFieldText(remote).substr(0, size - 1);
}

// The directory lists: a double click changes into the entry, anything else
// only brings the buttons up to date.
void LocalDirList(const CommandRequest& r) {
  if (r.notification != kListDoubleClick) return UpdatePaneButtons(kLocalDirButtons);
  // The field is read before the directory change, so localPane already holds the typed mask when
  // ChangeDirectory runs.
  TakeMask(localPane, false, kLocalMaskSize);
  ChangeDirectory(Pane::Local);
}

void RemoteDirList(const CommandRequest& r) {
  if (r.notification != kListDoubleClick) return UpdatePaneButtons(kRemoteDirButtons);
  // The log-on is tested here and not by a WithServer wrapper in the table, because this function
  // also receives mere selection changes, and those must not start a log-on.
  if (!LogOnAgainIfLost()) return;
  TakeMask(remotePane, true, kRemoteMaskSize);
  ChangeDirectory(Pane::Remote);
}

// The file lists: a double click transfers or views by DBLCLK; with DBLCLK 2,
// or for any other notification, only the buttons follow.
void FileList(const CommandRequest& r, int transfer, int view, unsigned buttons) {
  // The double click is sent on as a command of its own, so it passes the same busy rule and, for
  // remote files, the same log-on test as the button. With DBLCLK 0 a remote file goes to
  // kReceiveFilesCommand, with 1 to kRemoteViewCommand.
  if (r.notification == kListDoubleClick && settings.DBLCLK == 0) {
    DispatchCommand(transfer);
  } else if (r.notification == kListDoubleClick && settings.DBLCLK == 1) {
    DispatchCommand(view);
  } else {
    UpdatePaneButtons(buttons);
  }
}
void LocalFileList(const CommandRequest& r) {
  FileList(r, kSendFilesCommand, kLocalViewCommand, kLocalFileButtons);
}
void RemoteFileList(const CommandRequest& r) {
  FileList(r, kReceiveFilesCommand, kRemoteViewCommand, kRemoteFileButtons);
}

// The button poses as a double click on the directory list, so both share one path: the mask is
// taken and, on the remote side, the session is checked in RemoteDirList.
void LocalChgDir(const CommandRequest&) { DispatchCommand(kLocalDirListCommand, kListDoubleClick); }
void RemoteChgDir(const CommandRequest&) { DispatchCommand(kRemoteDirListCommand, kListDoubleClick); }

void SendFiles(const CommandRequest&) {
  SendSelectedFiles();
  UpdatePaneButtons();
}
void ReceiveFiles(const CommandRequest&) {
  ReceiveSelectedFiles();
  UpdatePaneButtons();
}

template <PaneSide Side, FileAction Action>
void ViewOrRun(const CommandRequest&) {
  ViewOrRunFile(Side, Action);
}

void LocalRefresh(const CommandRequest&) {
  TakeMask(localPane, false, kLocalMaskSize);
  RefreshPane(Pane::Local);
}
void RemoteRefresh(const CommandRequest&) {
  TakeMask(remotePane, true, kRemoteMaskSize);
  RefreshPane(Pane::Remote);
}

// A pane command of the file operations, on the pane its command number names.
template <int (*Operation)(Pane), Pane Side>
void OnPane(const CommandRequest&) {
  // The operation's int result is dropped here, because a table action returns nothing.
  Operation(Side);
}

// Two entries share this action, so the command number is passed on to tell ConnectCommand which
// of them was used.
void Connect(const CommandRequest& r) { ConnectCommand(r.command); }
void Close(const CommandRequest&) { CloseSession(); }

void CloseMainWindow(const CommandRequest&) { commandPort().closeMainWindow(); }
void HelpContents(const CommandRequest&) { promptPort().showHelp(0); }
void ShowLog(const CommandRequest&) { statusPort().showLogWindow(); }
void AboutBox(const CommandRequest&) { dialogPort().showAbout(); }

void OptionsMenu(const CommandRequest&) { ShowOptionsMenu(); }

void Associations(const CommandRequest&) { AssociationsDialog(""); }
void Cancel(const CommandRequest&) { CancelTransfer(); }

void RunCommandLineTransfer(const CommandRequest& r) {
  // The words are optional, and a null pointer becomes an empty list. The result is stored before
  // the window is asked to close, so it is in shellState by the time closing starts.
  shellState.commandLineTransferResult = CommandLineTransfer(r.words ? *r.words : CommandWords{});
  commandPort().closeMainWindow();
}

// A prompted command: asks with its help topic; a cancelled prompt sends nothing.
bool Ask(uint16_t topic, const char* question) {
  // The topic is set before the prompt opens, so it is in place while the question is on screen.
  // The answer goes into the shared inputText, which nothing here clears between prompts. The
  // question is passed as an argument to "%s", so a percent sign in it is printed as it stands.
  promptHelpTopic = topic;
  return PromptForText(&inputText, "%s", question) == 1;
}

void Cwd(const CommandRequest&) {
  // The socket is read when the action runs, after WithServer has had its chance to log on again,
  // so it is the one the current session uses.
  if (Ask(kHelpCwd, "Enter remote directory name:")) ChangeRemoteDir(control.controlSocket, inputText);
}
void Pwd(const CommandRequest&) { GetRemoteDir(control.controlSocket); }
void FtpHelp(const CommandRequest&) { FtpCommand(control.controlSocket, "HELP"); }
void Syst(const CommandRequest&) { FtpCommand(control.controlSocket, "SYST"); }
void Site(const CommandRequest&) {
  if (Ask(kHelpSite, "Enter SITE string:")) FtpCommand(control.controlSocket, "SITE %s", inputText.c_str());
}
void Quote(const CommandRequest&) {
  if (Ask(kHelpQuote, "Enter command for remote host:")) SendUserCommand(control.controlSocket, inputText);
}
void Mkd(const CommandRequest&) {
  if (Ask(kHelpMakeOrRemoveDir, "Enter remote directory name:")) MakeRemoteDir(control.controlSocket, inputText);
}
void Rmd(const CommandRequest&) {
  if (Ask(kHelpMakeOrRemoveDir, "Enter remote directory name:")) RemoveRemoteDir(control.controlSocket, inputText);
}
void TypedListing(const CommandRequest& r) {
  // LIST and NLST share this action and differ only by the command number. Only a result of 2
  // opens the viewer on the listing file; after any other result the command simply ends.
  int result = ReceiveListing(control.controlSocket, r.command == kListCommand ? "LIST" : "NLST");
  if (result == 2) StartViewer(listingCache.listingFile);
}
// One file named in a prompt that starts empty; a cancelled prompt
// transfers nothing.
void Retr(const CommandRequest&) {
  // A local string takes the answer instead of inputText, so a file name typed here does not
  // replace the text the other prompts share.
  std::string name;
  promptHelpTopic = kHelpRetr;
  if (PromptForText(&name, "Enter remote file name:") == 1) ReceiveRemoteFile(name, 1, 1);
}
void Stor(const CommandRequest&) {
  std::string name;
  promptHelpTopic = kHelpStor;
  if (PromptForText(&name, "Enter local file name:") == 1) SendLocalFile(name, 1, 1);
}

// The profile dialog on its own: OK keeps the edits in editProfile for the next connect.
void EditProfiles(const CommandRequest&) { ShowHostDialog(); }

// Each command number must appear once, since FindCommand stops at the first match, and each entry
// needs an action that is not null. The wrapper and the busy rule are separate choices: WithServer
// acts on a lost session, WhenBusy on an operation still in progress.
constexpr CommandDef kCommands[] = {
    {kHostDialogCommand, "none", 0, WhenBusy::Ignored, EditProfiles},
    {kLocalDirListCommand, "local directory list", 0, WhenBusy::Ignored, LocalDirList},
    {kLocalFileListCommand, "local file list", 0, WhenBusy::Ignored, LocalFileList},
    {kRemoteDirListCommand, "remote directory list", 0, WhenBusy::Ignored, RemoteDirList},
    {kRemoteFileListCommand, "remote file list", 0, WhenBusy::Ignored, RemoteFileList},
    {kLocalChgDirCommand, "local \"ChgDir\"", 0, WhenBusy::Ignored, LocalChgDir},
    {kRemoteChgDirCommand, "remote \"ChgDir\"", 0, WhenBusy::Ignored, RemoteChgDir},
    {kLocalMkDirCommand, "local \"MkDir\"", 0, WhenBusy::Ignored, OnPane<MakeDirectory, Pane::Local>},
    {kRemoteMkDirCommand, "remote \"MkDir\"", 0, WhenBusy::Ignored, WithServer<OnPane<MakeDirectory, Pane::Remote>>},
    {kLocalRmDirCommand, "local \"RmDir\"", 0, WhenBusy::Ignored, OnPane<RemoveDirectory, Pane::Local>},
    {kRemoteRmDirCommand, "remote \"RmDir\"", 0, WhenBusy::Ignored, WithServer<OnPane<RemoveDirectory, Pane::Remote>>},
    {kSendFilesCommand, "\"-->\" or \"Send\", \">\", Alt+S", 0, WhenBusy::Ignored, WithServer<SendFiles>},
    {kReceiveFilesCommand, "\"<--\" or \"Receive\", \"<\", Alt+R", 0, WhenBusy::Ignored, WithServer<ReceiveFiles>},
    {kLocalViewCommand, "local \"View\"", 0, WhenBusy::Ignored, ViewOrRun<PaneSide::Local, FileAction::View>},
    {kRemoteViewCommand, "remote \"View\"", 0, WhenBusy::Ignored, WithServer<ViewOrRun<PaneSide::Remote, FileAction::View>>},
    {kLocalExecCommand, "local \"Exec\"", 0, WhenBusy::Ignored, ViewOrRun<PaneSide::Local, FileAction::Run>},
    {kRemoteExecCommand, "remote \"Exec\"", 0, WhenBusy::Ignored, WithServer<ViewOrRun<PaneSide::Remote, FileAction::Run>>},
    {kLocalRefreshCommand, "local \"Refresh\"", 0, WhenBusy::Ignored, LocalRefresh},
    {kRemoteRefreshCommand, "remote \"Refresh\"", 0, WhenBusy::Ignored, WithServer<RemoteRefresh>},
    {kLocalDeleteCommand, "local \"Delete\"", 0, WhenBusy::Ignored, OnPane<DeleteFiles, Pane::Local>},
    {kRemoteDeleteCommand, "remote \"Delete\"", 0, WhenBusy::Ignored, WithServer<OnPane<DeleteFiles, Pane::Remote>>},
    {kLocalRenameCommand, "local \"Rename\"", 0, WhenBusy::Ignored, OnPane<RenameFile, Pane::Local>},
    {kRemoteRenameCommand, "remote \"Rename\"", 0, WhenBusy::Ignored, WithServer<OnPane<RenameFile, Pane::Remote>>},
    {kLocalDirInfoCommand, "local \"DirInfo\"", 0, WhenBusy::Ignored, OnPane<ShowDirectoryInfo, Pane::Local>},
    {kRemoteDirInfoCommand, "remote \"DirInfo\"", 0, WhenBusy::Ignored, OnPane<ShowDirectoryInfo, Pane::Remote>},
    {kAsciiModeCommand, "\"ASCII\"", 0, WhenBusy::Ignored, SetMode<'A'>},
    {kAsciiModeAltCommand, "none", 0, WhenBusy::Ignored, SetMode<'A'>},
    {kBinaryModeCommand, "\"Binary\"", 0, WhenBusy::Ignored, SetMode<'I'>},
    {kBinaryModeAltCommand, "none", 0, WhenBusy::Ignored, SetMode<'I'>},
    {kL8ModeCommand, "\"L 8\"", 0, WhenBusy::Ignored, SetMode<'L'>},
    {kL8ModeAltCommand, "none", 0, WhenBusy::Ignored, SetMode<'L'>},
    {kShowModeCommand, "posted or sent by the program", 0, WhenBusy::Ignored, ShowMode},
    {kConnectCommand, "\"&Connect\" (or \"&Close\"), Alt+C, start-up", 0, WhenBusy::Ignored, Connect},
    {kMenuConnectCommand, "pop-up \"&Connect\"", 0, WhenBusy::Ignored, Connect},
    {kMenuCloseCommand, "pop-up \"C&lose\"", 0, WhenBusy::Aborts, Close},
    {kCancelCommand, "Alt+N, the progress dialog", 0, WhenBusy::Acts, Cancel},
    {kAbortCommand, "none", 0, WhenBusy::Aborts, Nothing},
    {kExitCommand, "\"E&xit\", Alt+X, pop-up \"E&xit\"", 0, WhenBusy::Aborts, CloseMainWindow},
    {kExitAltCommand, "none", 0, WhenBusy::Aborts, CloseMainWindow},
    {kAboutCommand, "\"&About\", Alt+A", 0, WhenBusy::Ignored, AboutBox},
    {kMenuAboutCommand, "pop-up \"A&bout\"", 0, WhenBusy::Ignored, AboutBox},
    {kHelpCommand, "\"&Help\", Alt+H, pop-up \"&Help\"", 0, WhenBusy::Ignored, HelpContents},
    {kLogWindowCommand, "\"&LogWnd\", Alt+L", 0, WhenBusy::Ignored, ShowLog},
    {kShowLogCommand, "pop-up \"&Show log...\"", 0, WhenBusy::Ignored, ShowLog},
    {kOptionsCommand, "\"&Options\", Alt+O", 0, WhenBusy::Ignored, OptionsMenu},
    {kMenuOptionsCommand, "pop-up \"&Options...\"", 0, WhenBusy::Ignored, OptionsMenu},
    {kAssociateCommand, "pop-up \"&Associate...\"", 0, WhenBusy::Ignored, Associations},
    {kCommandLineTransferCommand, "posted by start-up", 0, WhenBusy::Ignored, RunCommandLineTransfer},
    {kCwdCommand, "pop-up \"CWD\"", kHelpCwd, WhenBusy::Ignored, WithServer<Cwd>},
    {kPwdCommand, "pop-up \"PWD\"", 0, WhenBusy::Ignored, WithServer<Pwd>},
    {kFtpHelpCommand, "pop-up \"HELP\"", 0, WhenBusy::Ignored, WithServer<FtpHelp>},
    {kSystCommand, "pop-up \"SYST\"", 0, WhenBusy::Ignored, WithServer<Syst>},
    {kSiteCommand, "pop-up \"SITE\"", kHelpSite, WhenBusy::Ignored, WithServer<Site>},
    {kQuoteCommand, "pop-up \"QUOTE\"", kHelpQuote, WhenBusy::Ignored, WithServer<Quote>},
    {kListCommand, "pop-up \"LIST\"", 0, WhenBusy::Ignored, WithServer<TypedListing>},
    {kNlstCommand, "pop-up \"NLST\"", 0, WhenBusy::Ignored, WithServer<TypedListing>},
    {kMkdCommand, "none", kHelpMakeOrRemoveDir, WhenBusy::Ignored, WithServer<Mkd>},
    {kRmdCommand, "none", kHelpMakeOrRemoveDir, WhenBusy::Ignored, WithServer<Rmd>},
    {kRetrCommand, "pop-up \"RETR\"", kHelpRetr, WhenBusy::Ignored, WithServer<Retr>},
    {kStorCommand, "pop-up \"STOR\"", kHelpStor, WhenBusy::Ignored, WithServer<Stor>},
};

}  // namespace

std::span<const CommandDef> CommandTable() { return kCommands; }

const CommandDef* FindCommand(int command) {
  // Searched from the front on each call, so the order of the table carries no meaning. A null
  // result is how DispatchCommand tells numbers that are not commands.
  auto* end = std::end(kCommands);
  auto* def = std::find_if(std::begin(kCommands), end, [command](const CommandDef& d) { return d.command == command; });
  return def == end ? nullptr : def;
}

int DispatchCommand(int command, int notification, const CommandWords* words) {
  const CommandDef* def = FindCommand(command);
  if (!def) return 0;
  // A count above 0 means this call arrived while another operation is still in progress, so the
  // entry's busy rule decides before any action can start.
  if (control.busyCount != 0) {
    switch (def->whenBusy) {
      case WhenBusy::Ignored:
        return 0;
      case WhenBusy::Aborts:
        // The entry's own action is not run here. Exit, for example, closes the window through
        // CloseMainWindow when idle, but through AbortSession when busy. The result is still 1,
        // because the command was handled.
        AbortSession(command);
        return 1;
      case WhenBusy::Acts:
        // Leaves the switch and runs the action below, although the other operation has not
        // finished.
        break;
    }
  }
  // Taken before the action, which may change the count. EndSessionCommand runs only if the count
  // was 0 both before and after. A cancel sent at count 1 has outermost false, so it does not end
  // the session command it interrupts.
  const bool outermost = control.busyCount == 0;
  def->action(CommandRequest{command, notification, words});
  if (outermost && control.busyCount == 0) EndSessionCommand();
  return 1;
}

void AbortSession(int command) {
  // The flag goes up before the connection is closed, so code that looks at it during or after the
  // close already sees the cancel.
  control.cancelFlag = 1;
  // When this returns false the rest is skipped: no button update, no window close and no new
  // listing come from this call.
  if (!CloseConnectionOnce()) return;
  UpdatePaneButtons(kRemoteButtons);
  // Both exit numbers go on to close the window. Any other command leaves it open, so the remote
  // pane is listed again to match the closed connection.
  if (command == kExitCommand || command == kExitAltCommand)
    commandPort().closeMainWindow();
  else
    FetchRemoteListing();
}

namespace {

// A window action outside the table, under the table's session rules.
template <typename Action>
void RunForWindow(Action action) {
  // During another operation the action runs at once, with no log-on test and no
  // EndSessionCommand, which stay with the operation in progress. When idle, EndSessionCommand
  // follows even if the log-on failed and the action never ran, provided the count is back at 0.
  if (control.busyCount != 0) {
    action();
    return;
  }
  if (LogOnAgainIfLost()) action();
  if (control.busyCount == 0) EndSessionCommand();
}

}  // namespace

void FilesDropped(const CommandWords& paths) {
  // Capturing the list by reference is enough, because RunForWindow calls the lambda before it
  // returns and doesn't keep it.
  RunForWindow([&] { SendDroppedFiles(paths); });
}

void RefreshRemoteFromMask() { RunForWindow(RefreshRemoteListing); }

void ResetShellState() { shellState = ShellState{}; }
