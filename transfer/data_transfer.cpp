#include "transfer/data_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "core/config_store.h"
#include "core/message_log.h"
#include "core/session_profile.h"
#include "transfer/data_connection.h"
#include "transfer/receive.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "platform/timer_service.h"

namespace {

void ReadCompletion(SOCKET controlSocket, DataTransferResult& result) {
  control.lastReplyCode = 0;
  result.replyClass = ReadReply(controlSocket);
  if (result.replyClass != 2) result.fail(OutcomeOfReplyClass(result.replyClass), control.replyLine);
}

// The transfer command was not taken: the server's answer says why, or, for
// a command never sent, the line that said so.
void CommandRefused(int replyClass, DataTransferResult& result) {
  if (replyClass >= 4)
    result.fail(OutcomeOfReplyClass(replyClass), control.replyLine);
  else if (control.lastReplyCode == 0)
    result.fail(TransferOutcome::NotStarted, NewestLogLine());
  else
    result.fail(TransferOutcome::ServerRefused, control.replyLine);
}

// The answer to a transfer whose data connection never came, read within
// `ms` (0: within the reply timer's time-out alone). When none comes in time,
// replyLine keeps the server's last line (the preliminary reply) rather than
// the empty one of the failed read, so what the user is shown still quotes
// the server. A server silent that long is taken for dead: its late answer
// would be read as the next command's.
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
    char reason[48];
    std::snprintf(reason, sizeof reason, "no reply within %u secs",
                  static_cast<unsigned>(DataStallWatch::SessionLimitMs() / 1000));
    MarkConnectionLost(controlSocket, reason);
  }
  if (quiet || control.lostSocket == controlSocket) {
    std::memset(control.replyLine, 0, kReplyLineClear);
    last.copy(control.replyLine, std::min<size_t>(last.size(), kReplyLineClear - 1));
  }
}

}  // namespace

DataStallWatch::DataStallWatch(uint32_t limitMs, const char* format, std::function<void()> onQuiet)
    : limitMs_(limitMs), format_(format), onQuiet_(std::move(onQuiet)) {
  if (!watching()) return;
  lastMoved_ = platform::GetTickCount();
  platform::Timers().setTimer(kDataStallTimer, kDataStallCheckMs, [this] { check(); });
}

DataStallWatch::~DataStallWatch() {
  if (watching()) platform::Timers().killTimer(kDataStallTimer);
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
  if (onQuiet_) onQuiet_();
  if (limitMs_ == 0 || now - lastMoved_ < limitMs_) return;
  platform::Timers().killTimer(kDataStallTimer);
  stalled_ = true;
  LogPrintf(format_, static_cast<unsigned>(limitMs_ / 1000));
  if (winsock::WSAIsBlocking()) winsock::WSACancelBlockingCall();
}

std::string_view DataTransferRequest::remotePath() const {
  std::string_view c = command;
  std::size_t blank = c.find(' ');
  if (blank == std::string_view::npos) return {};
  std::size_t path = c.find_first_not_of(' ', blank);
  return path == std::string_view::npos ? std::string_view() : c.substr(path);
}

TransferOutcome OutcomeOfReplyClass(int replyClass) {
  if (replyClass == 4) return TransferOutcome::ServerFailedTemporarily;
  if (replyClass == 5) return TransferOutcome::ServerRefused;
  // No answer at all: the control connection broke or timed out.
  return TransferOutcome::ConnectionFailed;
}

std::string NewestLogLine() {
  const MessageLog& log = messageLog;
  return log.lineCount > 0 ? std::string(log.logLines[log.lineCount - 1]) : std::string();
}

bool TransferMayStart(SOCKET controlSocket, DataTransferResult& result) {
  control.lastReplyCode = 0;
  const char* refusal = nullptr;
  if (controlSocket == -1)
    refusal = "no ctrl_skt, ignored";
  else if (control.busyCount > 0)
    refusal = "command in process, ignored";
  if (!refusal) return true;
  LogLine(refusal);
  result.fail(TransferOutcome::NotStarted, refusal);
  return false;
}

char TransferTypeFor(std::string_view name, char type) {
  if (!settings.AMODE) return type;
  type = IsAsciiByExtension(name) ? 'A' : 'I';
  transferMode() = static_cast<uint16_t>(type);
  commandPort().sendCommand(kShowModeCommand);
  return type;
}

char TransferTypeFor(const DataTransferRequest& request, std::string_view name) {
  return request.quiet || !request.autoType ? request.type : TransferTypeFor(name, request.type);
}

namespace {

struct WayContext {
  SOCKET controlSocket;
  DataTransferRequest& request;
  const TransferSide& side;
  DataTransferResult& result;
};

// One way of making the data connection: true when it ended the transfer
// (the result says how), false when it could not be taken and the next way
// is tried.
using Way = bool (*)(const WayContext&);

// The passive ways: PASV, or EPSV.
template <SOCKET (*Connect)(SOCKET)>
bool passiveWay(const WayContext& x) {
  ControlConnection& c = control;
  c.dataSocket = Connect(x.controlSocket);
  if (c.dataSocket != -1) {
    if (int sent = x.side.sendCommand(x.controlSocket, x.request, false); sent != 1) {
      c.dataSocket = CloseSocketLogged(c.dataSocket);
      SoundTransferWarning(x.request.quiet);
      CommandRefused(sent, x.result);
      return true;
    }
    if (!x.side.runLoop(c.dataSocket, x.request, x.result))
      x.result.fail(TransferOutcome::ConnectionFailed, NewestLogLine());
    c.dataSocket = CloseSocketLogged(c.dataSocket);
    ReadCompletion(x.controlSocket, x.result);
    return true;
  }
  // A cancel (or a control connection that broke) during PASV ends the
  // transfer here; only a server that cannot do it gets the next way.
  if (c.cancelFlag) {
    SoundTransferWarning(x.request.quiet);
    x.result.fail(TransferOutcome::Cancelled, NewestLogLine());
    return true;
  }
  return false;
}

// The active ways, PORT or EPRT, always the last: a failure ends the transfer.
template <SOCKET (*Listen)(SOCKET)>
bool activeWay(const WayContext& x) {
  ControlConnection& c = control;
  c.listenSocket = Listen(x.controlSocket);
  int sent = 0;
  if (c.listenSocket != -1 && (sent = x.side.sendCommand(x.controlSocket, x.request, true)) == 1) {
    bool userCancelled = false;
    if (!AcceptDataConnection(&userCancelled)) {
      // The server has started the transfer and will answer it; reading
      // that answer keeps the next command's reply in step. After the
      // time-out it gets the tick the accept left over, so both waits last
      // one time-out. After the user's cancel it gets a time-out of its own:
      // the listener is closed, so a server about to connect says so at once.
      ReadReplyWithin(x.controlSocket, userCancelled ? 0 : kReplyTimerPeriodMs);
      // What the user is shown quotes the server's last line.
      x.result.fail(userCancelled ? TransferOutcome::Cancelled : TransferOutcome::ConnectionFailed,
                    control.replyLine);
      return true;
    }
    if (!x.side.runLoop(c.dataSocket, x.request, x.result))
      x.result.fail(TransferOutcome::ConnectionFailed, NewestLogLine());
    if (x.side.logActiveClose) LogPrintf("[%u] closing socket", static_cast<unsigned>(c.dataSocket));
    c.dataSocket = CloseSocketLogged(c.dataSocket);
    if (x.side.logActiveClose)
      LogPrintf("[%u] looking for completion line", static_cast<unsigned>(x.controlSocket));
    ReadCompletion(x.controlSocket, x.result);
    return true;
  }
  const bool noListener = c.listenSocket == -1;
  c.listenSocket = CloseSocketLogged(c.listenSocket);
  SoundTransferWarning(x.request.quiet);
  if (noListener)
    x.result.fail(TransferOutcome::ConnectionFailed, NewestLogLine());
  else
    CommandRefused(sent, x.result);
  return true;
}

// The ways of making the data connection, tried in order until one ends the
// transfer: with PASVMODE the passive ways first; an active way is last. On
// IPv4, EPSV gets its chance when PASV fails (a server behind a translating
// router may answer only that); PASV and PORT cannot name IPv6 addresses.
constexpr Way kPassiveFirst[] = {passiveWay<ConnectPassive>, passiveWay<ConnectExtendedPassive>,
                                 activeWay<OpenPortListener>};
constexpr Way kActiveOnly[] = {activeWay<OpenPortListener>};
constexpr Way kPassiveFirstIpv6[] = {passiveWay<ConnectExtendedPassive>, activeWay<OpenExtendedPortListener>};
constexpr Way kActiveOnlyIpv6[] = {activeWay<OpenExtendedPortListener>};

std::span<const Way> waysFor(SOCKET controlSocket) {
  if (ControlIsIpv6(controlSocket))
    return currentProfile.passive ? std::span<const Way>(kPassiveFirstIpv6) : std::span<const Way>(kActiveOnlyIpv6);
  return currentProfile.passive ? std::span<const Way>(kPassiveFirst) : std::span<const Way>(kActiveOnly);
}

}  // namespace

void RunDataTransfer(SOCKET controlSocket, DataTransferRequest& request, const TransferSide& side,
                     DataTransferResult& result) {
  const WayContext context{controlSocket, request, side, result};
  for (Way way : waysFor(controlSocket))
    if (way(context)) return;
  SoundTransferWarning(request.quiet);
  result.fail(TransferOutcome::ConnectionFailed, NewestLogLine());
}
