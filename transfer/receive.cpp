#include "transfer/receive.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/server_types.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "core/session_profile.h"
#include "transfer/data_loop_pacer.h"
#include "transfer/data_transfer.h"
#include "transfer/line_ends.h"
#include "transfer/remote_file_facts.h"
#include "transfer/transfer_progress.h"
#include "core/prompts.h"

bool receiveInPlace = false;

namespace {

// The file side of the receive loop: recv() fills this buffer directly, in
// reads of at least kMinSocketRead bytes, and the file gets it in writes of
// up to its size (less a CR that may begin a CR LF split across two chunks,
// which waits at its start for the next read).
char fileBuffer[kFileBufferSize];

mode_t CurrentUmask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The local side of a receive. The data go into a new temporary file beside
// the target, which takes the target's place only once the transfer has
// succeeded, so a transfer that fails leaves the old file (or none) exactly
// as it was. A target that is not a plain file (a device, a pipe), and one
// whose directory takes no new file, are written in place.
class IncomingFile {
 public:
  // At exit in the middle of a transfer: nothing is logged any more, but the
  // partial data do not stay behind.
  ~IncomingFile() {
    close();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  // The next start() writes its file in place (a listing).
  void writeNextInPlace(bool inPlace) { nextInPlace_ = inPlace; }

  // A new transfer into path; nothing is created yet.
  void start(const char* path) {
    finish(false);
    path_ = path;
    target_ = path;
    inPlace_ = receiveInPlace || nextInPlace_;
    nextInPlace_ = false;
    opened_ = failed_ = false;
    source_ = Source::Fresh;
    resumedFrom_ = 0;
    failureText_.clear();
    struct stat st;
    // The file a symbolic link names is the one replaced; a dangling link is
    // followed by open() as it always was.
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(path, resolved))
        target_ = resolved;
      else
        inPlace_ = true;
    }
    if (::stat(target_.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) inPlace_ = true;
      mode_ = st.st_mode & 07777;
    } else {
      mode_ = 0666 & ~CurrentUmask();
    }
  }
  // NAME.part beside the target: the data of a receive that broke.
  std::string partPath() const { return target_ + kPartSuffix; }
  // The bytes a receive may continue from: a NAME.part that is a plain file,
  // or with `orTarget` and no part, the target itself; 0 for none (and for a
  // target written in place).
  ByteCount resumable(bool orTarget) {
    source_ = Source::Fresh;
    if (inPlace_) return 0;
    struct stat st;
    if (::lstat(partPath().c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return 0;
      source_ = Source::Part;
      return static_cast<ByteCount>(st.st_size);
    }
    if (orTarget && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      source_ = Source::Target;
      return static_cast<ByteCount>(st.st_size);
    }
    return 0;
  }
  bool hasPart() const { return source_ == Source::Part; }
  // Created only once the data flow, so a transfer that never starts leaves
  // everything as it was. A receive that continues (offset above 0) appends
  // to the file it continues, which must still end at the offset.
  void open(ByteCount offset) {
    if (opened_) return;
    opened_ = true;
    resumedFrom_ = 0;
    if (offset > 0 && source_ != Source::Fresh) {
      const std::string& from = source_ == Source::Part ? partPath() : target_;
      fd_ = ::open(from.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
      struct stat st;
      if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && static_cast<ByteCount>(st.st_size) == offset) {
        resumedFrom_ = offset;
        return;
      }
      if (fd_ >= 0) {
        // Changed under the transfer: appending would make no whole file.
        ::close(fd_);
        fd_ = -1;
        errno = 0;
      }
      fail("failed to continue file %s (%u)");
      return;
    }
    if (!inPlace_) {
      std::string directory = DirectoryOf(target_);
      std::string name = directory + "/.ferrix-XXXXXX";
      // mkostemp: a name nobody else can have prepared, mode 0600 until the
      // file has the mode it will keep.
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd_ >= 0) {
        temp_ = name;
        ::fchmod(fd_, mode_);
        return;
      }
      LogPrintf("writing %s in place: no new file in its directory (%u)", path_.c_str(),
                static_cast<unsigned>(errno));
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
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
  const std::string& failureText() const { return failureText_; }

  // The transfer's outcome: the temporary file (or the part continued)
  // replaces the target, or goes; with `keepPart` what it received stays as
  // NAME.part. A continued file that `overran` (the server sent more than
  // the rest of the file) is cut back to where it began. False when the
  // data could not take the target's place.
  bool finish(bool succeeded, bool keepPart = false, bool overran = false) {
    close();
    if (resumedFrom_ > 0) return finishResumed(succeeded, overran);
    if (temp_.empty()) return true;
    std::string temp = std::move(temp_);
    temp_.clear();
    if (succeeded) {
      if (::rename(temp.c_str(), target_.c_str()) == 0) {
        // A part left by an earlier receive belongs to no file now.
        if (source_ == Source::Part) ::unlink(partPath().c_str());
        source_ = Source::Fresh;
        return true;
      }
      failed_ = false;
      fail("failed to replace %s (%u)");
    } else if (keepPart && ::rename(temp.c_str(), partPath().c_str()) == 0) {
      const std::string part = partPath();
      LogPrintf("%s left as it was; the data received were kept in %s", path_.c_str(),
                part.substr(part.rfind('/') + 1).c_str());
      return false;
    } else {
      LogPrintf("%s left as it was; the data received were removed", path_.c_str());
    }
    ::unlink(temp.c_str());
    return false;
  }

 private:
  void fail(const char* format) {
    if (failed_) return;
    char text[kLogFormatSize];
    std::snprintf(text, sizeof text, format, path_.c_str(), static_cast<unsigned>(errno));
    LogLine(text);
    failureText_ = text;
    failed_ = true;
  }
  bool finishResumed(bool succeeded, bool overran) {
    const ByteCount from = resumedFrom_;
    resumedFrom_ = 0;
    const bool part = source_ == Source::Part;
    source_ = Source::Fresh;
    const std::string file = part ? partPath() : target_;
    if (succeeded) {
      if (!part || ::rename(file.c_str(), target_.c_str()) == 0) return true;
      failed_ = false;
      fail("failed to replace %s (%u)");
      return false;
    }
    if (overran) {
      if (::truncate(file.c_str(), static_cast<off_t>(from)) == 0)
        LogPrintf("%s cut back to the %llu bytes it had", file.c_str(), static_cast<unsigned long long>(from));
      else
        LogPrintf("failed to cut %s back to %llu bytes (%u)", file.c_str(), static_cast<unsigned long long>(from),
                  static_cast<unsigned>(errno));
    }
    if (part) LogPrintf("%s left as it was; %s kept for resuming", path_.c_str(), file.c_str());
    return false;
  }

  enum class Source { Fresh, Part, Target };
  Source source_ = Source::Fresh;  // what resumable() found
  ByteCount resumedFrom_ = 0;      // the offset the open file was continued at

  std::string path_;    // as given, for the log and for writing in place
  std::string target_;  // the file replaced: the end of a symbolic link
  std::string temp_;    // the temporary file while it holds data
  mode_t mode_ = 0644;  // the replaced file's permission bits, or a new file's
  bool inPlace_ = false;
  bool nextInPlace_ = false;
  int fd_ = -1;
  bool opened_ = false;
  bool failed_ = false;
  std::string failureText_;  // the line that told of the first failure
};
IncomingFile incoming;
// Set for a LIST or NLST, whose data are bounded by MAXLISTING.
bool boundedListing = false;

uint64_t ListingLimitBytes() {
  const uint64_t mib = settings.MAXLISTING != 0 ? settings.MAXLISTING : kDefaultMaxListingMiB;
  return mib * 1024 * 1024;
}

// A listing's file is a temporary file of its own, and what a failed
// listing brought is still shown: it is written in place.
bool IsListingCommand(const std::string& command) {
  for (const char* word : {"LIST", "NLST"})
    if (::strncasecmp(command.c_str(), word, 4) == 0 && (command.size() == 4 || command[4] == ' ')) return true;
  return false;
}

// The size that the preliminary reply announced in bytes ("(1234 bytes)"),
// or 0. A size in K is rounded and can say nothing about a byte count.
ByteCount AnnouncedBytes(std::string_view info) {
  ByteCount size = ExpectedSizeFromInfo(info);
  if (size == 0) return 0;
  std::string_view text = info.substr(0, info.find('\0'));
  text = text.substr(0, text.rfind(')'));
  std::string_view rest = text.substr(text.rfind('(') + 1);
  size_t digits = rest.find_first_not_of(" \t");
  if (digits == std::string_view::npos) return 0;
  size_t word = rest.find_first_not_of("0123456789", digits);
  if (word == digits || word == std::string_view::npos) return 0;
  word = rest.find_first_not_of(" \t", word);
  if (word == std::string_view::npos || rest.size() - word < 5 || ::strncasecmp(rest.data() + word, "bytes", 5) != 0)
    return 0;
  return size;
}

// A continued transfer's REST right before its command, as RFC 959 wants
// it; a server that refuses it gets the whole file instead.
int SendRestartAndCommand(SOCKET controlSocket, DataTransferRequest& request) {
  if (request.startOffset > 0) {
    FtpCommand(controlSocket, "REST %llu", static_cast<unsigned long long>(request.startOffset));
    if (control.lastReplyCode != 350) {
      LogPrintf("REST refused: %s received whole", request.localPath.c_str());
      request.startOffset = 0;
    }
  }
  return FtpCommand(controlSocket, "%s", request.command.c_str());
}

bool IsRetrieve(const std::string& command) {
  return ::strncasecmp(command.c_str(), "RETR ", 5) == 0;
}

// Outcomes after which the data that came are worth continuing: the
// connection broke or stalled, the user cancelled, or the server failed
// for the moment (426, 451).
bool Broken(TransferOutcome outcome) {
  return outcome == TransferOutcome::Cancelled || outcome == TransferOutcome::Stalled ||
         outcome == TransferOutcome::ConnectionFailed || outcome == TransferOutcome::ServerFailedTemporarily;
}

// The command (RETR, or a listing's LIST or NLST), sent again with its
// argument quoted after a 550 from IBM MVS/KNET in the active way. The
// preliminary reply becomes the info text, cut to what the progress
// dialog's text holds.
int SendRetrieveCommand(SOCKET controlSocket, DataTransferRequest& request, bool active) {
  std::string& command = request.command;
  int result = SendRestartAndCommand(controlSocket, request);
  if (active && control.lastReplyCode == 550 && currentProfile.hostType == kHostMvsKnet) {
    QuoteCommandArgument(command);
    result = SendRestartAndCommand(controlSocket, request);
  }
  if (result == 1) request.info.assign(control.replyLine, ::strnlen(control.replyLine, kPromptTextSize - 1));
  return result;
}

}  // namespace

uint16_t BlockSize(uint16_t setting) {
  if (setting < kMinBlockSize) return kMinBlockSize;
  if (setting > kMaxBlockSize) return kMaxBlockSize;
  return setting;
}

void SelectTransferType(SOCKET controlSocket, char type) {
  if (type == control.lastTypeSent) return;
  if (type == 'L')
    FtpCommand(controlSocket, "TYPE L 8");
  else
    FtpCommand(controlSocket, "TYPE %c", type);
  control.lastTypeSent = type;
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

DataTransferResult ReceiveToFile(SOCKET controlSocket, DataTransferRequest& request) {
  DataTransferResult result;
  if (!TransferMayStart(controlSocket, result)) return result;
  SelectTransferType(controlSocket, TransferTypeFor(request, request.command));
  const char* localPath = request.localPath.c_str();
  if (!CanWriteLocalFile(localPath)) {
    char text[kLogFormatSize];
    std::snprintf(text, sizeof text, "FAILED TO OPEN %s FOR WRITE!", localPath);
    LogLine(text);
    result.fail(TransferOutcome::LocalFileError, text);
    return result;
  }
  transferProgress.expectedSize = 0;
  request.info.clear();
  request.startOffset = request.expectedSize = 0;
  boundedListing = IsListingCommand(request.command);
  const bool listing = boundedListing;
  incoming.writeNextInPlace(listing);
  incoming.start(localPath);
  // Offsets and sizes count the bytes of the file only in types I and L.
  const bool binary = IsRetrieve(request.command) && control.lastTypeSent != 'A';
  if (binary)
    request.expectedSize = request.listedSize != 0 ? request.listedSize : RemoteFileSize(controlSocket, request.remotePath());
  const bool resumable = binary && request.resume != ResumeRule::Off && serverCaps.restStream == Feature::Yes;
  // A part found is continued only where the whole size is known to check
  // against; otherwise (and when it is longer than the file) it goes once
  // the file has come whole.
  const ByteCount have = resumable ? incoming.resumable(request.resume == ResumeRule::Continue) : 0;
  if (have > 0 && request.resume >= ResumeRule::FromPart && request.expectedSize > 0) {
    if (have > request.expectedSize) {
      LogPrintf("%s is longer than the remote file: received again from the start",
                incoming.hasPart() ? incoming.partPath().c_str() : localPath);
    } else if (have > 0) {
      LogPrintf("resuming %s at %llu of %llu bytes", localPath, static_cast<unsigned long long>(have),
                static_cast<unsigned long long>(request.expectedSize));
      request.startOffset = have;
    }
  }
  RunDataTransfer(controlSocket, request, {SendRetrieveCommand, ReceiveLoop, true}, result);
  // A 426 or 451 after a short file is a break too, whichever failure was found first.
  const bool keepPart = resumable && !result.succeeded() && result.bytes > 0 &&
                        (Broken(result.outcome) || result.replyClass == 4);
  const bool overran = request.startOffset > 0 && request.startOffset + result.bytes > request.expectedSize;
  if (!incoming.finish(result.succeeded(), keepPart, overran) && result.succeeded())
    result.fail(TransferOutcome::LocalFileError, incoming.failureText());
  if (result.succeeded() && !listing) KeepReceivedFileTime(controlSocket, request);
  return result;
}

int ReceiveLoop(SOCKET dataSocket, DataTransferRequest& request, DataTransferResult& result) {
  ControlConnection& c = control;
  if (dataSocket == -1 || !c.connected) return 0;
  BusyScope busy;
  KillReplyTimer();
  c.cancelFlag = 0;
  // A continued file's percentage is of the whole file, from SIZE: what the
  // preliminary reply announces then may be the rest or the whole.
  const ByteCount offset = request.startOffset;
  const bool announces = ExpectedSizeFromInfo(request.info) != 0;
  ShowTransferDialog(kReceiving, request.info, request.quiet,
                     offset > 0 || !announces ? request.expectedSize : 0);
  UpdateTransferProgress(offset);

  const size_t block = BlockSize(settings.RBP);
  const bool text = control.lastTypeSent == 'A';
  ByteCount total = 0;
  size_t fill = 0;      // bytes of fileBuffer ready for the file
  bool held = false;    // a CR waits at fileBuffer[fill]
  int last = 0;
  int error = 0;
  DataLoopPacer pacer(offset);
  ChannelFor data(dataSocket);
  const uint64_t limit = boundedListing ? ListingLimitBytes() : UINT64_MAX;
  bool overLimit = false;
  std::string overLimitText;

  while (!c.cancelFlag && !pacer.stalled() && !overLimit) {
    // A held CR takes a byte of the room too: bytes in use may reach the
    // buffer's very end.
    size_t used = fill + (held ? 1 : 0);
    if (kFileBufferSize - used < kMinSocketRead) {
      incoming.write(fileBuffer, fill);
      if (held) fileBuffer[0] = '\r';
      fill = 0;
      used = held ? 1 : 0;
    }
    // The system is asked for all the room there is; the loop still takes
    // the data in RBP chunks, counting and showing them as they come.
    char* from = fileBuffer + used;
    last = data->recv(from, static_cast<int>(kFileBufferSize - used));
    if (last <= 0) {
      if (last < 0) error = winsock::WSAGetLastError();
      break;
    }
    if (total == 0) incoming.open(offset);
    for (size_t left = static_cast<size_t>(last); left > 0;) {
      size_t n = left < block ? left : block;
      if (text) {
        // Each chunk is converted where the converted text ends, behind a
        // held CR; the line ends dropped so far open a gap in front of it.
        char* to = fileBuffer + fill + (held ? 1 : 0);
        if (to != from) std::memmove(to, from, n);
        fill += CrLfToLf(fileBuffer + fill, n + (held ? 1 : 0), &held);
      } else {
        fill += n;
      }
      from += n;
      left -= n;
      total += n;
      if (total > limit) {
        char line[kLogFormatSize];
        std::snprintf(line, sizeof line, "listing ended: more than %u MiB of data (MAXLISTING)",
                      static_cast<unsigned>(limit / (1024 * 1024)));
        LogLine(line);
        overLimitText = line;
        overLimit = true;
        break;
      }
      pacer.afterChunk(total);
      if (c.cancelFlag || pacer.stalled()) break;
    }
  }
  // A CR at the very end was not the start of a line end after all.
  if (held) ++fill;
  if (last == 0 && total == 0) incoming.open(offset);  // an empty file is still a file
  incoming.write(fileBuffer, fill);
  incoming.close();
  // Part of a directory must not pass for the whole of it later (from the
  // cache), nor keep its bytes on the disk.
  if (overLimit && ::truncate(request.localPath.c_str(), 0) != 0)
    LogPrintf("failed to empty %s (%u)", request.localPath.c_str(), static_cast<unsigned>(errno));
  const uint32_t end = platform::GetTickCount();

  if (last < 0) {
    ReportSocketError("recv", error);
    if (total == 0) {
      SoundTransferWarning(request.quiet);
      busy.release();
      UpdateTransferProgress(0);
      CloseTransferDialog();
      result.bytes = 0;
      return 0;
    }
  }
  if (incoming.failed()) result.fail(TransferOutcome::LocalFileError, incoming.failureText());
  if (overLimit) result.fail(TransferOutcome::ConnectionFailed, overLimitText);
  // Binary data must arrive whole: a count other than the one announced is a
  // file cut short, or one with bytes that are not the file's. In type A the
  // server may count line ends differently.
  // SIZE tells the whole size where the reply announces none; a continued
  // file must come to the whole size with the part it continued (a server
  // that took REST and sent the whole file all the same does not).
  if (result.succeeded() && !text && !c.cancelFlag && last >= 0 && !pacer.stalled()) {
    const ByteCount announced = AnnouncedBytes(request.info);
    const ByteCount whole = offset > 0 ? request.expectedSize : announced != 0 ? announced : request.expectedSize;
    if (whole != 0 && offset + total != whole) {
      char line[kLogFormatSize];
      if (offset > 0)
        std::snprintf(line, sizeof line, "size check failed: %llu bytes received after %llu, the file has %llu",
                      static_cast<unsigned long long>(total), static_cast<unsigned long long>(offset),
                      static_cast<unsigned long long>(whole));
      else
        std::snprintf(line, sizeof line, "size check failed: %llu bytes received, %llu announced",
                      static_cast<unsigned long long>(total), static_cast<unsigned long long>(whole));
      LogLine(line);
      result.fail(TransferOutcome::Short, line);
    }
  }
  // A connection that broke or was cancelled may have lost data: it is a
  // failure even when the bytes that came were written. The statistics line
  // tells of it.
  const TransferOutcome broken = c.cancelFlag        ? TransferOutcome::Cancelled
                                 : pacer.stalled()   ? TransferOutcome::Stalled
                                 : last < 0          ? TransferOutcome::ConnectionFailed
                                                     : TransferOutcome::Succeeded;
  const bool failed = !result.succeeded() || broken != TransferOutcome::Succeeded;
  std::string report = ReportTransfer("Received", total, pacer.start(), end, failed);
  if (broken != TransferOutcome::Succeeded) result.fail(broken, report);
  SoundTransferDone(request.quiet);
  if (c.cancelFlag) LogLine("You may have to press Cancel and/or Close this connection.");
  result.bytes = total;
  busy.release();
  UpdateTransferProgress(0);
  CloseTransferDialog();
  return 1;
}
