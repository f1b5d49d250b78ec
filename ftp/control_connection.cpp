#include "ftp/control_connection.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/message_log.h"
#include "ftp/server_types.h"
#include "platform/blocking_wait.h"
#include "ports/command_port.h"
#include "platform/timer_service.h"
#include "core/session_profile.h"
#include "resources/string_table.h"

using winsock::SockAddrIn;
using winsock::WSAGetLastError;
using winsock::WSAIsBlocking;
using winsock::WSACancelBlockingCall;
using winsock::INADDR_NONE_;
using winsock::AF_INET_;

ControlConnection control;

BusyScope::BusyScope() {
  if (control.busyCount++ == 0) commandPort().busyChanged(true);
}

void BusyScope::release() {
  if (!held_) return;
  held_ = false;
  if (--control.busyCount == 0) commandPort().busyChanged(false);
}

namespace {

std::unique_ptr<winsock::Channel>* heldChannel(SOCKET s) {
  if (s == -1) return nullptr;
  for (auto* held : {&control.controlChannel, &control.dataChannel})
    if (*held && (*held)->socket() == s) return held;
  return nullptr;
}

void freeClosedChannels() {
  if (!WSAIsBlocking()) control.closedChannels.clear();
}

}  // namespace

ChannelFor::ChannelFor(SOCKET s) : borrowed_(winsock::PlainChannel::Borrowed(s)) {
  std::unique_ptr<winsock::Channel>* held = heldChannel(s);
  channel_ = held ? held->get() : &borrowed_;
}

void HoldControlChannel(SOCKET s) {
  freeClosedChannels();
  control.controlChannel = std::make_unique<winsock::PlainChannel>(s);
}

void WrapControlChannel(SOCKET s,
                        const std::function<std::unique_ptr<winsock::Channel>(std::unique_ptr<winsock::Channel>)>& wrap) {
  freeClosedChannels();
  std::unique_ptr<winsock::Channel>* held = heldChannel(s);
  std::unique_ptr<winsock::Channel> inner =
      held ? std::move(*held) : std::make_unique<winsock::PlainChannel>(s);
  // Plain bytes behind the reply that started the layer would otherwise be
  // read as if the layer had carried them.
  control.pending = nullptr;
  control.controlChannel = wrap(std::move(inner));
}

void HoldDataChannel(SOCKET s) {
  freeClosedChannels();
  auto plain = std::make_unique<winsock::PlainChannel>(s);
  control.dataChannel = control.dataChannelFactory ? control.dataChannelFactory(std::move(plain)) : std::move(plain);
}

void ResetControlConnection() {
  KillReplyTimer();
  control.~ControlConnection();
  new (&control) ControlConnection();
}

namespace {

struct ErrorTextEntry {
  int code;
  unsigned stringNumber;
};

using namespace winsock;  // the error numbers
constexpr ErrorTextEntry kErrorTexts[] = {
    {WSAVERNOTSUPPORTED, 1}, {WSASYSNOTREADY, 2},      {WSAEINVAL, 3},          {WSAHOST_NOT_FOUND, 4},
    {WSATRY_AGAIN, 4},       {WSANO_RECOVERY, 5},      {WSANO_DATA, 6},         {WSANOTINITIALISED, 7},
    {WSAENETDOWN, 8},        {WSAEINPROGRESS, 9},      {WSAEINTR, 10},          {WSAEAFNOSUPPORT, 11},
    {WSAEMFILE, 12},         {WSAENOBUFS, 13},         {WSAEPROTONOSUPPORT, 14}, {WSAEPROTOTYPE, 15},
    {WSAESOCKTNOSUPPORT, 16}, {WSAENOTSOCK, 17},       {WSAEWOULDBLOCK, 18},    {WSAEADDRINUSE, 19},
    {WSAECONNABORTED, 20},   {WSAECONNRESET, 21},      {WSAENOTCONN, 22},       {WSAETIMEDOUT, 23},
    {WSAECONNREFUSED, 24},   {WSAEHOSTDOWN, 25},       {WSAEHOSTUNREACH, 26},   {WSAEADDRNOTAVAIL, 27},
};

bool isDottedAddress(const char* host) {
  if (!(host[0] >= '0' && host[0] <= '9')) return false;
  const char* dot = std::strchr(host, '.');
  return dot && dot[1] >= '0' && dot[1] <= '9';
}

// The code of a reply line: its first three characters read as a decimal
// number, with leading blanks and a sign allowed.
int lineCode(const char* line) {
  char first[4] = {};
  std::memcpy(first, line, 3);
  return std::atoi(first);
}

bool startsWithNoCase(const char* text, const char* word) {
  return ::strncasecmp(text, word, std::strlen(word)) == 0;
}

uint16_t replyTicks() {
  // Fewer than 5 seconds would give no tick at all and so no time-out: such a
  // session gets the shortest time-out the timer can give, one tick.
  uint16_t seconds = currentProfile.timeout;
  if (seconds > 0 && seconds < 5) return 1;
  return static_cast<uint16_t>(seconds / 5);
}

// A read of the control connection that got no line. The server's end, a
// socket error, the session time-out and the user's cancel leave a
// connection that gives no more replies, or whose next one would answer the
// wrong command. A bounded wait of the caller's own (it cancels without the
// cancel flag) leaves it as it is: the answer may still come.
void noteFailedRead(SOCKET s, int received, int error, bool timedOut) {
  if (received == 0) {
    MarkConnectionLost(s, "closed by the server");
  } else if (error != winsock::WSAEINTR) {
    MarkConnectionLost(s, WinsockErrorText(error));
  } else if (timedOut) {
    char text[48];
    std::snprintf(text, sizeof text, "no reply within %u secs", static_cast<unsigned>(replyTicks()) * 5);
    MarkConnectionLost(s, text);
  } else if (control.cancelFlag) {
    MarkConnectionLost(s, "cancelled");
  }
}

}  // namespace

void StripTrailingBlanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
    text[--n] = '\0';
}

void StripTrailingBlanks(std::string& text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
    --n;
  text.resize(n);
}

std::string WinsockErrorText(int code) {
  for (const ErrorTextEntry& e : kErrorTexts)
    if (e.code == code) return std::string(LoadString(e.stringNumber));
  char text[32];
  std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(code));
  return text;
}

void ReportSocketError(const char* operation, int code) {
  std::string text = WinsockErrorText(code);
  if (operation)
    LogPrintf("%s: %s", operation, text.c_str());
  else
    LogLine(text);
}

void StartReplyTimer(int timerNumber) {
  control.timeoutTicks = replyTicks();
  platform::Timers().setTimer(timerNumber, kReplyTimerPeriodMs, OnReplyTimer);
}

void KillReplyTimer(int timerNumber) { platform::Timers().killTimer(timerNumber); }

void OnReplyTimer() {
  --control.timeoutTicks;
  if (control.timeoutTicks != 0) return;
  KillReplyTimer();
  if (WSAIsBlocking()) {
    LogLine("Timer cancelled blocking call");
    control.cancelFlag = 1;
    WSACancelBlockingCall();
  }
}

bool RememberServerAddress(SOCKET controlSocket) {
  winsock::SockAddr server;
  if (winsock::getpeername(controlSocket, &server) != 0) {
    ReportSocketError("getpeername", WSAGetLastError());
    return false;
  }
  control.serverAddress = server;
  control.dataPeerAddress = server;
  control.dataPeerAddress.setPort(20);
  return true;
}

SOCKET ConnectToAddress(const winsock::SockAddr& to, const char* host, int protocol) {
  SOCKET s = winsock::socket(to.family(), winsock::SOCK_STREAM_, protocol);
  if (s < 0) {
    LogPrintf("can't create socket - %s", WinsockErrorText(WSAGetLastError()).c_str());
    return -1;
  }
  // The number of a dead connection's socket, given out again: that one is gone.
  if (s == control.lostSocket) ClearConnectionLost();
  std::string shown = to.host();
  LogPrintf("connecting to %s ...", shown.c_str());
  if (winsock::connect(s, to) != 0) {
    LogPrintf("can't connect to %s - %s", host, WinsockErrorText(WSAGetLastError()).c_str());
    winsock::closesocket(s);
    return -1;
  }
  LogPrintf("Connected to %s port %u", shown.c_str(), static_cast<unsigned>(to.port()));
  return s;
}

std::string UnbracketedHost(std::string_view host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    std::string inside(host.substr(1, host.size() - 2));
    auto numeric = winsock::SockAddr::FromNumeric(inside.c_str(), 0);
    if (numeric && numeric->family() == winsock::AF_INET6_) return inside;
  }
  return std::string(host);
}

SOCKET ConnectToHost(const char* host, uint16_t port, const char* protocol) {
  LogLine("- -");
  // Numbers are never looked up by name: a dotted IPv4 address, or an IPv6
  // one (the only hosts with a colon).
  std::vector<winsock::SockAddr> addresses;
  if (isDottedAddress(host)) {
    if (uint32_t addr = winsock::inet_addr(host); addr != INADDR_NONE_)
      addresses.push_back(SockAddrIn{AF_INET_, htons(port), addr});
  } else if (auto numeric = std::strchr(host, ':') ? winsock::SockAddr::FromNumeric(host, port) : std::nullopt) {
    addresses.push_back(*numeric);
  } else if (auto found = winsock::LookUpHost(host, port)) {
    addresses = *found;
  } else if (uint32_t addr = winsock::inet_addr(host); addr != INADDR_NONE_) {
    addresses.push_back(SockAddrIn{AF_INET_, htons(port), addr});
  }
  if (addresses.empty()) {
    LogPrintf("can't get \"%s\" host entry", host);
    return -1;
  }

  int proto = winsock::getprotobyname(protocol);
  if (proto < 0) {
    if (::strcasecmp(protocol, "TCP") != 0) {
      LogPrintf("can't get \"%s\" protocol entry", protocol);
      return -1;
    }
    proto = 6;
  }
  for (const winsock::SockAddr& to : addresses) {
    // Each address within the session time-out, so that one that swallows
    // the attempt gives way to the next in the system's order.
    StartReplyTimer();
    SOCKET s = ConnectToAddress(to, host, proto);
    const int error = WSAGetLastError();
    // The reply timer kills itself when it ends the wait.
    const bool timedOut = !platform::Timers().isRunning(kReplyTimer);
    KillReplyTimer();
    if (s == -1) {
      if (error == winsock::WSAEINTR && !timedOut) return -1;  // the user's cancel: no more tries
      if (timedOut) {
        LogPrintf("no connection within %u secs", static_cast<unsigned>(replyTicks()) * 5);
        // The time-out is this address's failure, not a cancel of the logon.
        control.cancelFlag = 0;
      }
      continue;
    }
    if (!RememberServerAddress(s)) {
      winsock::closesocket(s);
      return -1;
    }
    return s;
  }
  return -1;
}

int SendAll(SOCKET s, const char* bytes, int length) {
  ChannelFor channel(s);
  int sent = 0;
  while (sent < length) {
    int n = channel->send(bytes + sent, length - sent);
    if (n <= 0) {
      ReportSocketError("send", WSAGetLastError());
      break;
    }
    sent += n;
  }
  return sent;
}

void MarkConnectionLost(SOCKET s, std::string reason) {
  control.cancelFlag = 1;
  if (control.lostSocket == s) return;
  control.lostSocket = s;
  control.lostReason = std::move(reason);
}

void ClearConnectionLost() {
  control.lostSocket = -1;
  control.lostReason.clear();
}

int SendCommandLine(SOCKET s, std::string& command) {
  if (s == -1 || s == control.lostSocket) return -1;
  if (control.busyCount != 0) {
    LogLine("[x] cmd in progress, yielding");
    // busyCount and cancelFlag change only in the events this runs, so sleep
    // until one comes instead of polling.
    while (control.busyCount != 0 && control.cancelFlag == 0) CurrentBlockingWait().waitForEvents();
    if (control.cancelFlag) return -1;
  }
  // Trailing blanks go, but not from an argument: a name may end in blanks,
  // and a command that names it must reach the server whole.
  std::string verbOnly = command;
  StripTrailingBlanks(verbOnly);
  if (verbOnly.find_first_of(" \t") == std::string::npos) {
    command = verbOnly;
  } else {
    while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.pop_back();
  }
  BusyScope busy;
  std::string line = command + "\r\n";
  int sent = SendAll(s, line.data(), static_cast<int>(line.size()));
  if (sent < static_cast<int>(line.size())) {
    int error = WSAGetLastError();
    MarkConnectionLost(s, error == winsock::WSAEINTR ? "cancelled" : WinsockErrorText(error));
  }
  return sent;
}

int ReadReplyLine(SOCKET s) {
  if (s == -1) return 0;
  ControlConnection& c = control;
  BusyScope busy;
  KillReplyTimer();
  std::memset(c.replyLine, 0, kReplyLineClear);
  c.cancelFlag = 0;

  int length = 0;
  bool complete = false;
  if (c.pending) {
    while (*c.pending && *c.pending != '\n') c.replyLine[length++] = *c.pending++;
    if (*c.pending == '\n') {
      c.replyLine[length++] = *c.pending++;
      complete = true;
    }
    if (*c.pending == '\0') c.pending = nullptr;
  }

  if (!complete) {
    ChannelFor channel(s);
    StartReplyTimer();
    while (length < kReplyLineLimit && c.cancelFlag == 0) {
      int n = channel->recv(c.replyLine + length, kReplyChunk);
      if (n <= 0) {
        const int error = n < 0 ? WSAGetLastError() : 0;
        // The reply timer kills itself when it ends the wait.
        const bool timedOut = !platform::Timers().isRunning(kReplyTimer);
        KillReplyTimer();
        if (n == -1) ReportSocketError("rl-recv", error);
        c.replyLine[length] = '\0';
        noteFailedRead(s, n, error, timedOut);
        c.cancelFlag = 1;
        return 421;
      }
      KillReplyTimer();
      char* chunk = c.replyLine + length;
      chunk[n] = '\0';
      length += n;
      char* end = nullptr;
      for (int i = 0; i < n; ++i)
        if (chunk[i] == '\n' || chunk[i] == '\0') {
          end = chunk + i;
          break;
        }
      if (end) {
        char* rest = end + 1;
        if (rest < chunk + n && *rest) {
          // Bytes of the next line (up to a zero byte) wait for the next read.
          size_t restLength = std::strlen(rest);
          if (restLength > kPendingInputSize - 1) restLength = kPendingInputSize - 1;
          std::memcpy(c.pendingInput, rest, restLength);
          c.pendingInput[restLength] = '\0';
          c.pending = c.pendingInput;
        }
        length = static_cast<int>(rest - c.replyLine);
        break;
      }
      StartReplyTimer();
    }
  }

  KillReplyTimer();
  c.replyLine[length] = '\0';
  int code = lineCode(c.replyLine);
  if (c.cancelFlag) code = 421;
  StripTrailingBlanks(c.replyLine);
  return code;
}

Reply ReadReplyRecord(SOCKET s, ReplyLog log) {
  Reply reply;
  if (s == -1 || s == control.lostSocket) return reply;
  ControlConnection& c = control;
  BusyScope busy;
  c.replyDepth = 0;
  for (;;) {
    ++c.replyDepth;
    int code = ReadReplyLine(s);
    bool needsSuccessor = code < 100 || code > 599 || c.replyLine[3] == '-';
    if (reply.lines.size() == kReplyLinesKept) reply.lines.pop_back();
    reply.lines.emplace_back(c.replyLine);
    if (log == ReplyLog::Logged) LogLine(c.replyLine);
    if (c.cancelFlag) {
      code = 421;
      c.lastReplyCode = 421;
      needsSuccessor = false;
    }
    if ((c.replyDepth == 1 || c.lastReplyCode == 0) && code >= 100 && code <= 599)
      c.lastReplyCode = static_cast<int16_t>(code);
    if (c.greetingMode && currentProfile.hostType == kHostAuto) IdentifyFromGreeting(c.replyLine);
    bool differs = c.lastReplyCode > 0 && c.replyDepth != 1 && code != c.lastReplyCode;
    if (!needsSuccessor && !differs) break;
  }
  reply.code = c.lastReplyCode;
  return reply;
}

int ReadReply(SOCKET s) { return ReadReplyRecord(s).replyClass(); }

namespace {

Reply exchange(SOCKET s, const char* format, va_list args) {
  control.lastReplyCode = 0;
  char command[kCommandBufferSize];
  int n = std::vsnprintf(command, sizeof command, format, args);
  // A cut command would be a different command, and a line break inside an
  // argument would smuggle a second one onto the connection: send neither.
  if (n < 0 || n >= kCommandBufferSize) {
    LogPrintf("command longer than %d bytes, not sent", kMaxCommandLine);
    return {};
  }
  if (std::strpbrk(command, "\r\n")) {
    LogLine("command contains a line break, not sent");
    return {};
  }

  // A dead connection was reported once; what the command would send goes nowhere.
  if (s != -1 && s == control.lostSocket) return {};
  if (startsWithNoCase(command, "PASS ")) {
    LogLine("PASS xxxxxx");
  } else if (startsWithNoCase(command, "ACCT ")) {
    LogPrintf("%.5sxxxxxx", command);
  } else {
    LogLine(command);
  }
  if (s == -1) {
    LogLine("Not connected");
    return {};
  }
  std::string line = command;
  if (SendCommandLine(s, line) == -1) return {};
  return ReadReplyRecord(s);
}

}  // namespace

Reply FtpExchange(SOCKET s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Reply reply = exchange(s, format, args);
  va_end(args);
  return reply;
}

int FtpCommand(SOCKET s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Reply reply = exchange(s, format, args);
  va_end(args);
  return reply.replyClass();
}

void CloseSessionSockets() {
  ControlConnection& c = control;
  if (c.dataSocket != -1) c.dataSocket = CloseSocketLogged(c.dataSocket);
  if (c.listenSocket != -1) c.listenSocket = CloseSocketLogged(c.listenSocket);
  if (c.controlSocket != -1) {
    FtpCommand(c.controlSocket, "QUIT");
    c.controlSocket = CloseSocketLogged(c.controlSocket);
    c.connected = 0;
  }
}

SOCKET CloseSocketLogged(SOCKET s) {
  if (s == -1) return -1;
  const bool callWaits = WSAIsBlocking();
  if (callWaits) {
    LogPrintf("[%u] Cancelled blocking call", static_cast<unsigned>(s));
    WSACancelBlockingCall();
    control.cancelFlag = 1;
  }
  SOCKET result = s;
  std::unique_ptr<winsock::Channel>* held = heldChannel(s);
  int closed = held ? (*held)->close() : winsock::closesocket(s);
  if (held) {
    if (callWaits) control.closedChannels.push_back(std::move(*held));
    held->reset();
  }
  if (closed != 0) {
    ReportSocketError("closesocket", WSAGetLastError());
  } else {
    LogPrintf("[%u] Socket closed.", static_cast<unsigned>(s));
    if (s == control.lostSocket) ClearConnectionLost();
    result = -1;
  }
  if (result != -1) LogPrintf("[%u] Failed to close socket.", static_cast<unsigned>(s));
  return result;
}
