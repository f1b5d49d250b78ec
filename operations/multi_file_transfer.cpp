#include "operations/multi_file_transfer.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "platform/blocking_wait.h"
#include "platform/local_files.h"
#include "core/associations.h"
#include "platform/local_tree.h"
#include "platform/start_program.h"
#include "core/prompts.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "operations/folder_transfer.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

namespace {

// A temporary file of ours, and the viewer last started on it (0: none).
struct TemporaryFile {
  std::string path;
  pid_t viewer = 0;
};

struct MultiFileState {
  std::vector<TemporaryFile> temporaryFiles;
  std::string viewFile;  // the one the remote view receives into
  bool removalAtExit = false;
};
MultiFileState state;

TemporaryFile* FindTemporaryFile(const std::string& path) {
  auto it = std::find_if(state.temporaryFiles.begin(), state.temporaryFiles.end(),
                         [&](const TemporaryFile& f) { return f.path == path; });
  return it == state.temporaryFiles.end() ? nullptr : &*it;
}

bool StillViewed(const TemporaryFile& f) { return f.viewer != 0 && platform::ProgramRunning(f.viewer); }

// The view file is reused, unless a viewer still shows its last contents:
// that file stays with its viewer and the next view gets a new one.
std::string ViewFile() {
  TemporaryFile* f = state.viewFile.empty() ? nullptr : FindTemporaryFile(state.viewFile);
  if (!f || StillViewed(*f) || !platform::FileExists(f->path)) state.viewFile = MakeTemporaryFile(kViewFilePrefix);
  return state.viewFile;
}

void Yield() { winsock::CurrentBlockingWait().yield(); }

// Programs are started with an absolute path, so that a name beginning with
// "-" reaches them as a file and never as an option.
std::string AbsoluteLocalPath(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return platform::CurrentDirectory() + "/" + name;
}

std::string NameOfPath(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file's place in its batch, shown by the progress dialog while it moves.
class BatchPosition {
 public:
  BatchPosition(unsigned number, unsigned count) {
    if (count > 1) transferProgress.batchPosition = std::to_string(number) + " of " + std::to_string(count);
  }
  ~BatchPosition() { transferProgress.batchPosition.clear(); }
  BatchPosition(const BatchPosition&) = delete;
  BatchPosition& operator=(const BatchPosition&) = delete;
};

// ASCII letters only: the bytes of a UTF-8 name stay as they are.
std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

int SendLocalFileAs(const std::string& localPath, std::string target, unsigned number, unsigned count) {
  if (settings.PROMPT) {
    promptHelpTopic = kRemoteNameHelpTopic;
    if (PromptForText(&target, "Enter remote file name for %s:", localPath.c_str()) != 1) {
      LogLine("cancelled");
      return 2;
    }
  }
  LogPrintf("sending %s as %s (%u of %u)", localPath.c_str(), target.c_str(), number, count);
  DataTransferRequest request(TransferDirection::Send, "STOR " + target, localPath, TransferModeLetter());
  BatchPosition position(number, count);
  return SendFromFile(control.controlSocket, request).asClass();
}

namespace {

// The selected entries of a file list in list order, at most a batch.
std::vector<std::string> SelectedNames(const ListBox& list) {
  std::vector<std::string> names;
  for (int index : list.selectedItems(kMaxSelectedItems)) names.push_back(ListEntryName(list, index));
  return names;
}

void ViewOrRunLocal(FileAction action) {
  int current = localPane.fileList.curSel();
  if (current < 0) return;
  std::string path = AbsoluteLocalPath(ListEntryName(localPane.fileList, current));
  action == FileAction::View ? StartViewer(path) : RunWithAssociation(path);
}

void ViewOrRunRemote(FileAction action) {
  int current = remotePane.fileList.curSel();
  if (remotePane.fileList.selCount() == 0 || current < 0) return;
  std::string name = ListEntryName(remotePane.fileList, current);
  DataTransferRequest request(TransferDirection::Receive, "RETR " + name, "", 'I');
  if (action == FileAction::View) {
    std::string path = ViewFile();
    if (path.empty()) {
      LogLine("can't make a temporary file for viewing");
    } else {
      // A view is read as text, whatever its extension.
      request.localPath = path;
      request.type = 'A';
      request.autoType = false;
      if (ReceiveToFile(control.controlSocket, request).succeeded()) StartViewer(path);
    }
  } else {
    std::string localName;
    MakeUniqueLocalName(localName, name);
    // The random part leads, so the document keeps its own name's extension
    // for the opener; the whole file name still fits the file system.
    const std::size_t room = kMaxLocalName - std::string_view(kRunFilePrefix).size() - platform::kTempUniquePart - 1;
    localName = JoinLocalName(SplitLocalName(localName), "", room);
    std::string path = MakeTemporaryFile(kRunFilePrefix, "-" + localName);
    if (path.empty()) {
      LogLine("can't make a temporary file for opening");
    } else {
      LogPrintf("receiving %s as %s", name.c_str(), path.c_str());
      request.localPath = path;
      request.type = 'I';
      if (ReceiveToFile(control.controlSocket, request).succeeded()) RunWithAssociation(path);
    }
  }
  FillLocalPane();
}

}  // namespace

std::string MakeTemporaryFile(const char* prefix, const std::string& suffix) {
  std::string path = platform::GetTempFileName(prefix, suffix);
  if (path.empty()) return path;
  state.temporaryFiles.push_back({path, 0});
  if (!state.removalAtExit) {
    state.removalAtExit = true;
    std::atexit(RemoveTemporaryFiles);
  }
  return path;
}

int ReceiveRemoteFile(const std::string& remoteName, unsigned number, unsigned count, uint64_t listedSize,
                      int64_t listedTime) {
  std::string localName;
  MakeUniqueLocalName(localName, remoteName);
  if (settings.PROMPT) {
    promptHelpTopic = kLocalNameHelpTopic;
    if (PromptForText(&localName, "Enter local file name for %s:", remoteName.c_str()) != 1) {
      LogLine("cancelled");
      return 2;
    }
  }
  transferProgress.expectedSize = 0;
  LogPrintf("receiving %s as %s (%u of %u)", remoteName.c_str(), localName.c_str(), number, count);
  DataTransferRequest request(TransferDirection::Receive, "RETR " + remoteName, localName, TransferModeLetter());
  BatchPosition position(number, count);
  request.resume = ResumeRule::FromPart;
  request.listedSize = listedSize;
  request.remoteTime = listedTime;
  return ReceiveToFile(control.controlSocket, request).asClass();
}

int SendLocalFile(const std::string& localPath, unsigned number, unsigned count) {
  return SendLocalFileAs(localPath, NameOfPath(localPath), number, count);
}

void SendSelectedFiles() {
  std::vector<std::string> names = SelectedNames(localPane.fileList);
  std::vector<std::string> trees = names.empty() ? SelectedLocalDirectories() : std::vector<std::string>{};
  if (!trees.empty()) {
    for (const std::string& tree : trees)
      if (SendLocalTree(AbsoluteLocalPath(tree), tree) != 2) break;
  } else if (names.empty()) {
    promptHelpTopic = kLocalNameHelpTopic;
    std::string answer;
    if (PromptForText(&answer, "Enter local file name:") != 1) return;
    if (SendLocalFile(answer, 1, 1) != 2) return;
  } else {
    const auto count = static_cast<unsigned>(names.size());
    for (unsigned i = 0; i < count; ++i) {
      if (SendLocalFile(names[i], i + 1, count) != 2) break;
      Yield();
    }
  }
  if (settings.DOUPDATE) RefreshRemoteListing();
}

void ReceiveSelectedFiles() {
  std::vector<std::string> names = SelectedNames(remotePane.fileList);
  std::vector<std::string> trees = names.empty() ? SelectedRemoteDirectories() : std::vector<std::string>{};
  if (!trees.empty()) {
    for (const std::string& tree : trees)
      if (ReceiveRemoteTree(tree, LocalTreeName(tree)) != 2) break;
    // The tree's listings went through the remote pane: it shows its own
    // directory again, with the directories that were received selected.
    FetchRemoteListing();
    SelectRemoteDirectories(trees);
    FillLocalPane();
    return;
  }
  if (names.empty()) {
    promptHelpTopic = kRemoteNameHelpTopic;
    std::string answer;
    if (PromptForText(&answer, "Enter remote file name:") == 1 && ReceiveRemoteFile(answer, 1, 1) == 2)
      AddFileEntry(localPane, answer);
    return;
  }
  const auto count = static_cast<unsigned>(names.size());
  for (unsigned i = 0; i < count; ++i) {
    if (ReceiveRemoteFile(names[i], i + 1, count) != 2) break;
    AddFileEntry(localPane, names[i]);
    Yield();
  }
  FillLocalPane();
}

void SendDroppedFiles(const CommandWords& paths) {
  if (!control.connected) {
    LogLine("NOT CONNECTED!! File(s) ignored.");
    return;
  }
  if (control.busyCount > 0) {
    LogLine("Busy!! File(s) ignored.");
    return;
  }
  const auto count = static_cast<unsigned>(paths.size());
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = LowerCase(NameOfPath(paths[i]));
    int result = platform::IsDirectory(paths[i]) ? SendLocalTree(paths[i], name)
                                                 : SendLocalFileAs(paths[i], name, i + 1, count);
    if (result != 2) break;
  }
  if (settings.DOUPDATE) RefreshRemoteListing();
}

void ViewOrRunFile(PaneSide side, FileAction action) {
  side == PaneSide::Local ? ViewOrRunLocal(action) : ViewOrRunRemote(action);
  UpdatePaneButtons();
}

int StartViewer(const std::string& path) {
  pid_t pid = 0;
  if (!platform::StartProgram(SplitCommandWords(settings.VIEWER), path, &pid)) {
    LogPrintf("can't start viewer %s", settings.VIEWER.c_str());
    return 0;
  }
  if (TemporaryFile* f = FindTemporaryFile(path)) f->viewer = pid;
  return 1;
}

int RunWithAssociation(const std::string& path) {
  // The extension is what follows the first "." of the file's name (a dot in
  // a directory's name is none); a name without one is left alone.
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos || dot + 1 == path.size()) return 0;
  const std::string extension = path.substr(dot + 1);
  // Programs (.exe, .bat ...) are looked up like any document: a received
  // file is never started as a program. Without an association the user is
  // asked for one.
  std::string value = ReadAssociation(extension);
  if (value.empty() && AssociationsDialog(extension) == 1) value = ReadAssociation(extension);
  // The program and its own words come from the association; the document
  // stays one argument, so nothing in its name is read as a word or option.
  CommandWords program = AssociationProgram(value);
  if (program.empty()) return 0;
  pid_t pid = 0;
  if (!platform::StartProgram(program, path, &pid)) {
    LogPrintf("can't start %s", program.front().c_str());
    return 0;
  }
  if (TemporaryFile* f = FindTemporaryFile(path)) f->viewer = pid;
  return 1;
}

void RemoveTemporaryFiles() {
  std::erase_if(state.temporaryFiles, [](const TemporaryFile& f) {
    if (StillViewed(f)) return false;
    std::remove(f.path.c_str());
    return true;
  });
  if (!FindTemporaryFile(state.viewFile)) state.viewFile.clear();
}

void ResetMultiFileTransfer() {
  RemoveTemporaryFiles();
  bool registered = state.removalAtExit;
  state = MultiFileState{};
  state.removalAtExit = registered;
}
