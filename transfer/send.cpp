#include "transfer/send.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/session_state.h"
#include "transfer/data_loop_pacer.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "profiles/session_profile.h"
#include "transfer/data_transfer.h"
#include "transfer/line_ends.h"
#include "transfer/receive.h"
#include "transfer/transfer_progress.h"
#include "shell/prompts.h"
#include "ports/prompt_port.h"

uint16_t showErrorBoxes = 0;

namespace {

char readBuffer[kMaxBlockSize];
char wireBuffer[2 * kMaxBlockSize];  // a type A block with a CR before every LF

void ReportUnreadable(const char* path, int error) {
  char text[kLogFormatSize];
  std::snprintf(text, sizeof text, "failed to open file %s (%u)", path, static_cast<unsigned>(error));
  LogLine(text);
  SoundTransferWarning();
  if (showErrorBoxes) promptPort().messageBox(text, "Ferrix", MB_OK);
}

// Opens the file for reading; a directory counts as unreadable (open()
// takes it, read() would not). -1 with errno set on failure.
int OpenForReading(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // Reading blocks like a plain file again (O_NONBLOCK only kept open() of a
  // FIFO from waiting for a writer).
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool IsStou(const std::string& command) { return command.size() >= 4 && command[3] == 'U'; }

// The store command, sent again as STOR once when the server does not know
// STOU; the same in both ways.
int SendStoreCommand(SOCKET controlSocket, std::string& command, bool) {
  int result = FtpCommand(controlSocket, "%s", command.c_str());
  if (result == 5 && control.lastReplyCode == 500 && IsStou(command) && settings.STOU == 1) {
    command[3] = 'R';
    result = FtpCommand(controlSocket, "%s", command.c_str());
  }
  return result;
}

}  // namespace

void ResetTransferDrivers() {
  showErrorBoxes = 0;
  dataLoop = DataLoopState{};
}

int SendFromFile(SOCKET controlSocket, std::string& command, const char* localPath, char type) {
  if (!TransferMayStart(controlSocket)) return 0;
  // Checked before the store command: once the server accepts it, it holds
  // an empty file under the target name, perhaps in place of a good one.
  int probe = OpenForReading(localPath);
  if (probe < 0) {
    ReportUnreadable(localPath, errno);
    return 0;
  }
  ::close(probe);

  SelectTransferType(controlSocket, TransferTypeFor(localPath, type));
  if (settings.STOU == 1 && command.size() >= 4 && command[3] == 'R') command[3] = 'U';
  dataLoop = DataLoopState{};
  return RunDataTransfer(controlSocket, command, localPath, {SendStoreCommand, SendLoop, false});
}

int SendLoop(SOCKET dataSocket, const char* localPath) {
  ControlConnection& c = control;
  if (dataSocket == -1 || !c.connected) return 0;
  ++c.busyCount;
  c.cancelFlag = 0;

  const char* typeWord = lastTypeSent == 'A' ? "ASCII" : "BINARY";
  char info[kPromptTextSize];
  struct stat st;
  if (::stat(localPath, &st) == 0)
    std::snprintf(info, sizeof info, "Sending %s file %s (%ld bytes)", typeWord, localPath,
                  static_cast<long>(st.st_size));
  else
    std::snprintf(info, sizeof info, "Sending %s file %s", typeWord, localPath);
  promptText = info;
  ShowTransferDialog(kSending);
  UpdateTransferProgress(0);

  int result = 0;
  int fd = OpenForReading(localPath);
  if (fd < 0) {
    ReportUnreadable(localPath, errno);
    dataLoop = DataLoopState{0, true};
  } else {
    const int block = BlockSize(settings.SBP);
    const bool text = lastTypeSent == 'A';
    bool prevCr = false;
    bool failed = false;
    // Counted as read from the file, so the count meets the size announced.
    uint32_t total = 0;
    DataLoopPacer pacer;
    while (!c.cancelFlag) {
      ssize_t n = ::read(fd, readBuffer, static_cast<size_t>(block));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        LogPrintf("failed to read file %s (%u)", localPath, static_cast<unsigned>(errno));
        failed = true;
      }
      if (n <= 0) break;
      const char* out = readBuffer;
      int length = static_cast<int>(n);
      if (text) {
        length = static_cast<int>(LfToCrLf(readBuffer, static_cast<size_t>(n), wireBuffer, &prevCr));
        out = wireBuffer;
      }
      // SendAll has logged the failure; the rest of the file would only
      // log it again, chunk after chunk.
      if (SendAll(dataSocket, out, length) < length) {
        failed = true;
        break;
      }
      total += static_cast<uint32_t>(n);
      pacer.afterChunk(total);
    }
    const uint32_t end = platform::GetTickCount();
    ::close(fd);
    failed = failed || c.cancelFlag;
    ReportTransfer("Transmitted", total, pacer.start(), end, failed);
    SoundTransferDone();
    dataLoop = DataLoopState{total, failed};
    result = 1;
  }
  --c.busyCount;
  UpdateTransferProgress(0);
  CloseTransferDialog();
  return result;
}
