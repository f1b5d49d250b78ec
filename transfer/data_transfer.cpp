#include "transfer/data_transfer.h"

#include <algorithm>
#include <cstring>

#include "core/config_store.h"
#include "core/message_log.h"
#include "profiles/session_profile.h"
#include "transfer/data_connection.h"
#include "transfer/receive.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "platform/timer_service.h"

namespace {

int ReadCompletion(SOCKET controlSocket) {
  control.lastReplyCode = 0;
  int result = ReadReply(controlSocket);
  return result == 2 && dataLoop.failed ? kTransferFailedClass : result;
}

// The answer to a transfer whose data connection never came, read within
// `ms`. When none comes in time, replyLine keeps the server's last line (the
// preliminary reply) rather than the empty one of the failed read, so what
// the user is shown still quotes the server.
void ReadReplyWithin(SOCKET controlSocket, uint32_t ms) {
  std::string last = control.replyLine;
  control.lastReplyCode = 0;
  bool quiet;
  {
    DataStallWatch bound(ms, "no reply within %u secs");
    ReadReply(controlSocket);
    quiet = bound.stalled();
  }
  if (quiet) {
    std::memset(control.replyLine, 0, kReplyLineClear);
    last.copy(control.replyLine, std::min<size_t>(last.size(), kReplyLineClear - 1));
  }
}

}  // namespace

DataStallWatch::DataStallWatch(uint32_t limitMs, const char* format) : limitMs_(limitMs), format_(format) {
  if (limitMs_ == 0) return;
  lastMoved_ = platform::GetTickCount();
  platform::Timers().setTimer(kDataStallTimer, kDataStallCheckMs, [this] { check(); });
}

DataStallWatch::~DataStallWatch() {
  if (limitMs_ != 0) platform::Timers().killTimer(kDataStallTimer);
}

uint32_t DataStallWatch::SessionLimitMs() {
  // As the reply timer: below one tick of 5 seconds it is one tick.
  uint32_t seconds = currentProfile.timeout;
  if (seconds > 0 && seconds < kReplyTimerPeriodMs / 1000) seconds = kReplyTimerPeriodMs / 1000;
  return seconds * 1000;
}

void DataStallWatch::check() {
  uint32_t now = platform::GetTickCount();
  if (moved_) {
    moved_ = false;
    lastMoved_ = now;
    return;
  }
  if (now - lastMoved_ < limitMs_) return;
  platform::Timers().killTimer(kDataStallTimer);
  stalled_ = true;
  LogPrintf(format_, static_cast<unsigned>(limitMs_ / 1000));
  if (winsock::WSAIsBlocking()) winsock::WSACancelBlockingCall();
}

bool TransferMayStart(SOCKET controlSocket) {
  control.lastReplyCode = 0;
  if (controlSocket == -1) {
    LogLine("no ctrl_skt, ignored");
    return false;
  }
  if (control.busyCount > 0) {
    LogLine("command in process, ignored");
    return false;
  }
  return true;
}

char TransferTypeFor(std::string_view name, char type) {
  if (!settings.AMODE) return type;
  type = IsAsciiByExtension(name) ? 'A' : 'I';
  transferMode() = static_cast<uint16_t>(type);
  commandPort().sendCommand(kShowModeCommand);
  return type;
}

int RunDataTransfer(SOCKET controlSocket, std::string& command, const char* localPath, const TransferSide& side) {
  ControlConnection& c = control;
  if (currentProfile.passive) {
    c.dataSocket = ConnectPassive(controlSocket);
    if (c.dataSocket != -1) {
      if (side.sendCommand(controlSocket, command, false) != 1) {
        c.dataSocket = CloseSocketLogged(c.dataSocket);
        SoundTransferWarning();
        return 0;
      }
      if (!side.runLoop(c.dataSocket, localPath)) dataLoop.failed = true;
      c.dataSocket = CloseSocketLogged(c.dataSocket);
      return ReadCompletion(controlSocket);
    }
    // A cancel (or a control connection that broke) during PASV ends the
    // transfer here; only a server that cannot do PASV gets the active way.
    if (c.cancelFlag) {
      SoundTransferWarning();
      return 0;
    }
  }

  c.listenSocket = OpenPortListener(controlSocket);
  if (c.listenSocket != -1 && side.sendCommand(controlSocket, command, true) == 1) {
    bool userCancelled = false;
    if (!AcceptDataConnection(&userCancelled)) {
      // The server has started the transfer and will answer it; reading
      // that answer keeps the next command's reply in step. It gets the
      // tick the accept left over, so both waits last one time-out; after
      // the user's cancel nobody waits for it.
      if (!userCancelled) ReadReplyWithin(controlSocket, kReplyTimerPeriodMs);
      return 0;
    }
    if (!side.runLoop(c.dataSocket, localPath)) dataLoop.failed = true;
    if (side.logActiveClose) LogPrintf("[%u] closing socket", static_cast<unsigned>(c.dataSocket));
    c.dataSocket = CloseSocketLogged(c.dataSocket);
    if (side.logActiveClose) LogPrintf("[%u] looking for completion line", static_cast<unsigned>(controlSocket));
    return ReadCompletion(controlSocket);
  }
  c.listenSocket = CloseSocketLogged(c.listenSocket);
  SoundTransferWarning();
  return 0;
}
