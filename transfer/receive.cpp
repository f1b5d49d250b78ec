#include "transfer/receive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/server_types.h"
#include "ftp/session_state.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "profiles/session_profile.h"
#include "transfer/data_loop_pacer.h"
#include "transfer/data_transfer.h"
#include "transfer/line_ends.h"
#include "transfer/transfer_progress.h"
#include "shell/prompts.h"

DataLoopState dataLoop;

namespace {

// The file side of the receive loop: the data go straight from recv() into
// this buffer and reach the file in writes of up to its size. One spare byte
// keeps a CR that may begin a CR LF split across two chunks.
char fileBuffer[kFileBufferSize + 1];

class ReceivedFile {
 public:
  explicit ReceivedFile(const char* path) : path_(path) {}
  ~ReceivedFile() { close(); }

  // Created (or truncated) only once the data flow, so a transfer that never
  // starts leaves an existing file as it was.
  void open() {
    if (opened_) return;
    opened_ = true;
    fd_ = ::open(path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) fail("failed to open file %s (%u)");
  }
  // Writes the buffer's first n bytes; after a failure the data are dropped
  // (the connection is still read to its end, so the server can finish).
  void write(const char* data, size_t n) {
    while (fd_ >= 0 && n > 0) {
      ssize_t k = ::write(fd_, data, n);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        fail("failed to write file %s (%u)");
        ::close(fd_);
        fd_ = -1;
        return;
      }
      data += k;
      n -= static_cast<size_t>(k);
    }
  }
  void close() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0) fail("failed to write file %s (%u)");
    fd_ = -1;
  }
  bool failed() const { return failed_; }

 private:
  void fail(const char* format) {
    if (!failed_) LogPrintf(format, path_, static_cast<unsigned>(errno));
    failed_ = true;
  }
  const char* path_;
  int fd_ = -1;
  bool opened_ = false;
  bool failed_ = false;
};

// The preliminary reply becomes the transfer info text, cut to what the
// progress dialog's text holds.
void SetInfoFromReply() { promptText.assign(control.replyLine, ::strnlen(control.replyLine, kPromptTextSize - 1)); }

// The command (RETR, or a listing's LIST or NLST), sent again with its
// argument quoted after a 550 from IBM MVS/KNET in the active way. The
// preliminary reply becomes the info text.
int SendRetrieveCommand(SOCKET controlSocket, std::string& command, bool active) {
  int result = FtpCommand(controlSocket, "%s", command.c_str());
  if (active && control.lastReplyCode == 550 && currentProfile.hostType == kHostMvsKnet) {
    QuoteCommandArgument(command);
    result = FtpCommand(controlSocket, "%s", command.c_str());
  }
  if (result == 1) SetInfoFromReply();
  return result;
}

}  // namespace

uint16_t BlockSize(uint16_t setting) {
  if (setting < kMinBlockSize) return kMinBlockSize;
  if (setting > kMaxBlockSize) return kMaxBlockSize;
  return setting;
}

void SelectTransferType(SOCKET controlSocket, char type) {
  if (type == lastTypeSent) return;
  if (type == 'L')
    FtpCommand(controlSocket, "TYPE L 8");
  else
    FtpCommand(controlSocket, "TYPE %c", type);
  lastTypeSent = type;
}

bool CanWriteLocalFile(const char* path) {
  // O_NONBLOCK: a named pipe without a reader must not hang the program here.
  int fd = ::open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;
  fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(path);
  return true;
}

void QuoteCommandArgument(std::string& command) {
  size_t wordEnd = command.find(' ');
  if (wordEnd == std::string::npos) return;
  size_t argument = command.find_first_not_of(' ', wordEnd);
  if (argument == std::string::npos) return;
  std::string quoted = command.substr(0, argument) + "'" + command.substr(argument) + "'";
  if (quoted.size() > kQuoteBufferSize - 1) quoted.resize(kQuoteBufferSize - 1);
  command = quoted;
}

int ReceiveToFile(SOCKET controlSocket, std::string& command, const char* localPath, char type) {
  if (!TransferMayStart(controlSocket)) return 0;
  SelectTransferType(controlSocket, TransferTypeFor(command, type));
  if (!CanWriteLocalFile(localPath)) {
    LogPrintf("FAILED TO OPEN %s FOR WRITE!", localPath);
    return 0;
  }
  transferProgress.expectedSize = 0;
  dataLoop = DataLoopState{};
  return RunDataTransfer(controlSocket, command, localPath, {SendRetrieveCommand, ReceiveLoop, true});
}

int ReceiveLoop(SOCKET dataSocket, const char* localPath) {
  ControlConnection& c = control;
  if (dataSocket == -1 || !c.connected) return 0;
  ++c.busyCount;
  KillReplyTimer();
  c.cancelFlag = 0;
  ShowTransferDialog(kReceiving);
  UpdateTransferProgress(0);

  const int block = BlockSize(settings.RBP);
  const bool text = lastTypeSent == 'A';
  ReceivedFile file(localPath);
  uint32_t total = 0;
  size_t fill = 0;      // bytes of fileBuffer ready for the file
  bool held = false;    // a CR waits at fileBuffer[fill]
  int last = 0;
  int error = 0;
  DataLoopPacer pacer;

  while (!c.cancelFlag) {
    if (fill + 1 + static_cast<size_t>(block) > kFileBufferSize) {
      file.write(fileBuffer, fill);
      if (held) fileBuffer[0] = '\r';
      fill = 0;
    }
    char* at = fileBuffer + fill + (held ? 1 : 0);
    last = winsock::recv(dataSocket, at, block);
    if (last <= 0) {
      if (last < 0) error = winsock::WSAGetLastError();
      break;
    }
    if (total == 0) file.open();
    total += static_cast<uint32_t>(last);
    if (text)
      fill += CrLfToLf(fileBuffer + fill, static_cast<size_t>(last) + (held ? 1 : 0), &held);
    else
      fill += static_cast<size_t>(last);

    pacer.afterChunk(total);
  }
  // A CR at the very end was not the start of a line end after all.
  if (held) ++fill;
  if (last == 0 && total == 0) file.open();  // an empty file is still a file
  file.write(fileBuffer, fill);
  file.close();
  const uint32_t end = platform::GetTickCount();

  if (last < 0) {
    ReportSocketError("recv", error);
    if (total == 0) {
      SoundTransferWarning();
      --c.busyCount;
      UpdateTransferProgress(0);
      CloseTransferDialog();
      dataLoop = DataLoopState{0, true};
      return 0;
    }
  }
  // A connection that broke or was cancelled may have lost data: it is a
  // failure even when the bytes that came were written.
  bool failed = file.failed() || c.cancelFlag || last < 0;
  ReportTransfer("Received", total, pacer.start(), end, failed);
  SoundTransferDone();
  if (c.cancelFlag) LogLine("You may have to press Cancel and/or Close this connection.");
  dataLoop = DataLoopState{total, failed};
  --c.busyCount;
  UpdateTransferProgress(0);
  CloseTransferDialog();
  return 1;
}
