#include "transfer/send.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "transfer/data_loop_pacer.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "core/session_profile.h"
#include "ftp/server_types.h"
#include "transfer/data_transfer.h"
#include "transfer/line_ends.h"
#include "transfer/receive.h"
#include "transfer/remote_file_facts.h"
#include "transfer/transfer_progress.h"
#include "core/prompts.h"
#include "ports/prompt_port.h"

uint16_t showErrorBoxes = 0;

namespace {

// The file is read, and the data connection written, in blocks of this
// size; the loop still takes them in SBP chunks, counting and showing each.
constexpr size_t kSendBlock = 128 * 1024;
char readBuffer[kSendBlock];
char wireBuffer[2 * kSendBlock];  // a type A block with a CR before every LF

// How many of a type A block's file bytes the first `sent` bytes of its wire
// form carry: each byte is one on the wire, an LF without a CR before it two.
size_t FileBytesSent(const char* file, size_t n, size_t sent, bool crBefore) {
  size_t wire = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t width = file[i] == '\n' && !crBefore ? 2 : 1;
    if (wire + width > sent) return i;
    wire += width;
    crBefore = file[i] == '\r';
  }
  return n;
}

// SendAll, telling the stall watch of every part the system takes, so a slow
// connection that moves is never taken for a stalled one. The count sent;
// a failure is logged as SendAll logs it.
size_t SendBlock(SOCKET dataSocket, const char* data, size_t length, DataLoopPacer& pacer) {
  ChannelFor channel(dataSocket);
  size_t sent = 0;
  while (sent < length) {
    int n = channel->send(data + sent, static_cast<int>(length - sent));
    if (n <= 0) {
      ReportSocketError("send", winsock::WSAGetLastError());
      break;
    }
    sent += static_cast<size_t>(n);
    pacer.moved();
  }
  return sent;
}

void ReportUnreadable(const DataTransferRequest& request, int error, DataTransferResult& result) {
  char text[kLogFormatSize];
  std::snprintf(text, sizeof text, "failed to open file %s (%u)", request.localPath.c_str(),
                static_cast<unsigned>(error));
  LogLine(text);
  SoundTransferWarning(request.quiet);
  if (showErrorBoxes) promptPort().messageBox(text, "Ferrix", MB_OK);
  result.fail(TransferOutcome::LocalFileError, text);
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

// A continued send: REST and STOR, right before the data, where the server
// lists REST STREAM; APPE where it does not, or refuses the REST. Either way
// the data continue at the end of the remote file.
void ContinueStore(SOCKET controlSocket, DataTransferRequest& request) {
  if (serverCaps.restStream == Feature::Yes) {
    FtpCommand(controlSocket, "REST %llu", static_cast<unsigned long long>(request.startOffset));
    if (control.lastReplyCode == 350) return;
  }
  request.command = "APPE " + std::string(request.remotePath());
}

// The store command, sent again as STOR once when the server does not know
// STOU; the same in both ways.
int SendStoreCommand(SOCKET controlSocket, DataTransferRequest& request, bool) {
  std::string& command = request.command;
  if (request.startOffset > 0) ContinueStore(controlSocket, request);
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
  receiveInPlace = false;
}

DataTransferResult SendFromFile(SOCKET controlSocket, DataTransferRequest& request) {
  DataTransferResult result;
  if (!TransferMayStart(controlSocket, result)) return result;
  // Checked before the store command: once the server accepts it, it holds
  // an empty file under the target name, perhaps in place of a good one.
  int probe = OpenForReading(request.localPath.c_str());
  if (probe < 0) {
    ReportUnreadable(request, errno, result);
    return result;
  }
  ::close(probe);

  SelectTransferType(controlSocket, TransferTypeFor(request, request.localPath));
  std::string& command = request.command;
  if (settings.STOU == 1 && command.size() >= 4 && command[3] == 'R') command[3] = 'U';
  request.startOffset = request.expectedSize = 0;
  // A remote file shorter than the local one is continued, in types I and L
  // (where an offset counts the file's bytes) and under the name given.
  struct stat st;
  if (request.resume == ResumeRule::Continue && control.lastTypeSent != 'A' && !IsStou(command) &&
      ::stat(request.localPath.c_str(), &st) == 0) {
    const auto local = static_cast<ByteCount>(st.st_size);
    const ByteCount there = RemoteFileSize(controlSocket, request.remotePath());
    if (there > 0 && there < local) {
      LogPrintf("resuming %s at %llu of %llu bytes", request.localPath.c_str(), static_cast<unsigned long long>(there),
                static_cast<unsigned long long>(local));
      request.startOffset = there;
    }
  }
  RunDataTransfer(controlSocket, request, {SendStoreCommand, SendLoop, false}, result);
  if (result.succeeded()) KeepSentFileTime(controlSocket, request);
  return result;
}

int SendLoop(SOCKET dataSocket, DataTransferRequest& request, DataTransferResult& result) {
  ControlConnection& c = control;
  if (dataSocket == -1 || !c.connected) return 0;
  BusyScope busy;
  c.cancelFlag = 0;

  const char* localPath = request.localPath.c_str();
  const char* typeWord = control.lastTypeSent == 'A' ? "ASCII" : "BINARY";
  char info[kPromptTextSize];
  struct stat st;
  if (::stat(localPath, &st) == 0)
    std::snprintf(info, sizeof info, "Sending %s file %s (%lld bytes)", typeWord, localPath,
                  static_cast<long long>(st.st_size));
  else
    std::snprintf(info, sizeof info, "Sending %s file %s", typeWord, localPath);
  request.info = info;
  ShowTransferDialog(kSending, request.info, request.quiet);
  UpdateTransferProgress(request.startOffset);

  int loopResult = 0;
  int fd = OpenForReading(localPath);
  if (fd >= 0 && request.startOffset > 0 && ::lseek(fd, static_cast<off_t>(request.startOffset), SEEK_SET) < 0) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    ReportUnreadable(request, errno, result);
  } else {
    const size_t block = BlockSize(settings.SBP);
    const bool text = control.lastTypeSent == 'A';
    bool prevCr = false;
    // Counted as read from the file, so the count meets the size announced;
    // shown as the chunks are taken, in the statistics once they were sent.
    ByteCount shown = 0;
    ByteCount total = 0;
    bool broke = false;  // the data connection failed under the loop
    DataLoopPacer pacer(request.startOffset);
    while (!c.cancelFlag && !pacer.stalled()) {
      ssize_t n = ::read(fd, readBuffer, kSendBlock);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        char line[kLogFormatSize];
        std::snprintf(line, sizeof line, "failed to read file %s (%u)", localPath, static_cast<unsigned>(errno));
        LogLine(line);
        result.fail(TransferOutcome::LocalFileError, line);
      }
      if (n <= 0) break;
      const bool crBefore = prevCr;
      // The conversion runs over the whole block: the same bytes as chunk by
      // chunk, in far fewer calls.
      const size_t wire = text ? LfToCrLf(readBuffer, static_cast<size_t>(n), wireBuffer, &prevCr) : 0;
      size_t taken = 0;
      while (taken < static_cast<size_t>(n)) {
        size_t k = std::min(block, static_cast<size_t>(n) - taken);
        taken += k;
        shown += k;
        pacer.afterChunk(shown);
        if (c.cancelFlag || pacer.stalled()) break;
      }
      // A cancel ends the loop at once: the chunks not yet sent stay here.
      if (c.cancelFlag || pacer.stalled()) break;
      const char* out = text ? wireBuffer : readBuffer;
      const size_t length = text ? wire : taken;
      size_t sent = SendBlock(dataSocket, out, length, pacer);
      if (sent < length) {
        // SendBlock has logged the failure; the rest of the file would only
        // log it again, block after block.
        total += text ? FileBytesSent(readBuffer, taken, sent, crBefore) : sent;
        broke = true;
        break;
      }
      total += taken;
    }
    const uint32_t end = platform::GetTickCount();
    ::close(fd);
    const TransferOutcome broken = c.cancelFlag      ? TransferOutcome::Cancelled
                                   : pacer.stalled() ? TransferOutcome::Stalled
                                   : broke           ? TransferOutcome::ConnectionFailed
                                                     : TransferOutcome::Succeeded;
    std::string report = ReportTransfer("Transmitted", total, pacer.start(), end,
                                        !result.succeeded() || broken != TransferOutcome::Succeeded);
    if (broken != TransferOutcome::Succeeded) result.fail(broken, report);
    SoundTransferDone(request.quiet);
    result.bytes = total;
    loopResult = 1;
  }
  busy.release();
  UpdateTransferProgress(0);
  CloseTransferDialog();
  return loopResult;
}
