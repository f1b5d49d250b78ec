// The commands behind the panes' buttons (change, make and remove
// directories, delete, rename, refresh, directory information), each once for
// both panes, and the window's commands that open and close a session (the
// session itself opens and closes in ftp/session.h).
#pragma once

#include <functional>
#include <string>

// Which pane a command works on.
enum class Pane : bool { Local = false, Remote = true };

constexpr const char* kDeleteCaption = "Verify Deletion";
// The directory view's temporary files begin with this.
constexpr const char* kDirectoryViewPrefix = "DSP";

// Help topics of the commands' prompts.
constexpr uint16_t kHelpChangeDir = 180;
constexpr uint16_t kHelpMakeDir = 185;
constexpr uint16_t kHelpRemoveDir = 650;

// Every pane command returns 0.
int ChangeDirectory(Pane pane);
int MakeDirectory(Pane pane);
int RemoveDirectory(Pane pane);
int DeleteFiles(Pane pane);
int RenameFile(Pane pane);
int RefreshPane(Pane pane);
int ShowDirectoryInfo(Pane pane);

// Asks "Verify Deletion" about one name: IDYES, IDNO or IDCANCEL.
int ConfirmDelete(const std::string& name);
// Changes the local directory to a path or a root entry of the directory
// list ("[-/media/usb-]"); 0 on success, -1 otherwise.
int ChangeLocalDir(const std::string& path);

// 9000 and 1320: closes an open session, or runs the profile dialog and logs
// on with its profile; only 9000 lists the remote directory afterwards.
int ConnectCommand(int command);
// QUIT, the sockets closed, the window back to unconnected, the listings forgotten.
int CloseSession();
// Closes the connection unless a close is already running; returns connected.
int Disconnect();

// After each command the window runs, once it has unwound: a control
// connection found dead (control.lostSocket) ends the session as Close
// ends it, without QUIT, and the log says why; after a logon made by
// LogOnAgainIfLost, a command that listed nothing lists the directory.
void EndSessionCommand();
// Before a command that needs the server: after a session that ended because
// its connection died, logs on once with the same profile and goes back to
// the directory the session was in. 1 when the command may run, 0 when that
// logon failed (the session stays closed). A Connect or Close of the user's
// own ends the offer.
int LogOnAgainIfLost();

// The profile dialog that connecting runs: 1 confirmed, 0 cancelled. Until
// one is installed, connecting logs that there is none and connects nowhere.
using HostDialogRunner = std::function<int()>;
void SetHostDialog(HostDialogRunner dialog);

// The working directory at start-up: where a profile whose local directory
// is "origdir" goes.
void SetOriginalDirectory(std::string dir);

// Starts the viewer command (the VIEWER setting, split into words as a shell
// would split it, never run through one) on a file passed as one argument:
// the viewer's process id, or -1 when it could not be started (the caller
// logs that). Until one is installed no viewer starts.
using DirectoryViewer = std::function<int(const std::string& viewer, const std::string& path)>;
void SetDirectoryViewer(DirectoryViewer viewer);

// At the program's end: the directory views written in this run are removed,
// except those a viewer still shows.
void RemoveDirectoryViewFiles();

// One line of the local directory view for an entry, as DirInfo writes it.
std::string DirectoryViewLine(const std::string& name, bool directory, int64_t size, int64_t modified);

void ResetFileOperations();
