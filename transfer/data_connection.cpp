#include "transfer/data_connection.h"

#include <cstdio>
#include <optional>

#include "core/message_log.h"
#include "ftp/remote_commands.h"
#include "platform/timer_service.h"
#include "transfer/data_transfer.h"

using winsock::SockAddr;
using winsock::SockAddrIn;
using winsock::WSAGetLastError;

namespace {

std::string dotted(const SockAddr& a) { return a.host(); }
unsigned portOf(const SockAddr& a) { return a.port(); }

// The four bytes of an address in network order, as they go into PORT.
void addressBytes(uint32_t addr, unsigned bytes[4]) {
  const auto* p = reinterpret_cast<const unsigned char*>(&addr);
  for (int i = 0; i < 4; ++i) bytes[i] = p[i];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The server end of the control connection; the data connection must go to
// (or come from) the same machine.
bool serverOfControl(SOCKET controlSocket, SockAddr* server) {
  if (!RememberServerAddress(controlSocket)) return false;
  *server = control.serverAddress;
  return true;
}

// PORT can name only an IPv4 address.
bool controlIsIpv6(SOCKET controlSocket) {
  SockAddr end;
  return winsock::getsockname(controlSocket, &end) == 0 && end.family() == winsock::AF_INET6_ && !end.hasIpv4();
}

}  // namespace

PasvAddress ParsePasvReply(std::string_view line) {
  PasvAddress a;
  std::string_view text = line.substr(0, line.find(')'));
  size_t from = text.find('(');
  if (from != std::string_view::npos) {
    ++from;
  } else {
    from = std::string_view::npos;
    for (size_t i = 4; i < text.size(); ++i)
      if (isDigit(text[i])) {
        from = i;
        break;
      }
    if (from == std::string_view::npos) return a;
  }
  a.start = std::string(text.substr(from));

  size_t i = from;
  while (a.count < 6) {
    if (a.count > 0) {
      if (i >= text.size() || text[i] != ',') break;
      ++i;
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || !isDigit(text[i])) break;
    uint64_t value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
      if (value <= 0xFFFFFFFFu) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    a.numbers[a.count++] = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  }
  if (a.count < 6) {
    a.result = PasvAddress::BadAddress;
    return a;
  }
  char host[48];
  std::snprintf(host, sizeof host, "%u.%u.%u.%u", a.numbers[0], a.numbers[1], a.numbers[2], a.numbers[3]);
  a.host = host;
  a.port = static_cast<uint16_t>((a.numbers[4] % 256) * 256 + a.numbers[5]);
  a.result = PasvAddress::Ok;
  return a;
}

SOCKET OpenPortListener(SOCKET controlSocket) {
  if (controlIsIpv6(controlSocket)) {
    LogLine("PORT needs an IPv4 control connection, this one is IPv6: no active data connection");
    return -1;
  }
  SOCKET s = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 6);
  if (s == -1) {
    LogPrintf("failed to create socket: %s", WinsockErrorText(WSAGetLastError()).c_str());
    return -1;
  }
  LogPrintf("[%u] going to listen %s port %u", static_cast<unsigned>(s), dotted(control.localAddress).c_str(),
            portOf(control.localAddress));

  control.localAddress = SockAddrIn{winsock::AF_INET_, 0, 0};
  if (winsock::bind(s, control.localAddress) != 0) {
    LogPrintf("failed bind: %s", WinsockErrorText(WSAGetLastError()).c_str());
    winsock::closesocket(s);
    return -1;
  }
  if (winsock::getsockname(s, &control.localAddress) < 0) {
    LogPrintf("failed getsockname: %s", WinsockErrorText(WSAGetLastError()).c_str());
    winsock::closesocket(s);
    return -1;
  }
  if (winsock::listen(s, 1) != 0) {
    LogPrintf("failed listen: %s", WinsockErrorText(WSAGetLastError()).c_str());
    winsock::closesocket(s);
    return -1;
  }

  SockAddrIn controlEnd;
  if (winsock::getsockname(controlSocket, &controlEnd) != 0) {
    ReportSocketError("getsockname", WSAGetLastError());
    controlEnd = SockAddrIn{};
  }
  SockAddrIn listener;
  winsock::getsockname(s, &listener);
  unsigned bytes[4];
  addressBytes(controlEnd.addr, bytes);
  if (bytes[0] == 0) addressBytes(listener.addr, bytes);
  unsigned port = portOf(control.localAddress);
  if (FtpCommand(controlSocket, "PORT %u,%u,%u,%u,%u,%u", bytes[0], bytes[1], bytes[2], bytes[3], port >> 8,
                 port & 0xFF) != 2)
    LogPrintf("[%u] port cmd failed.", static_cast<unsigned>(s));

  LogPrintf("[%u] listener %s port %u", static_cast<unsigned>(s), dotted(control.localAddress).c_str(),
            portOf(control.localAddress));
  return s;
}

int AcceptDataConnection(bool* userCancelled) {
  // Busy while the data connection is made: nothing else starts on the
  // control connection meanwhile.
  BusyScope busy;
  if (userCancelled) *userCancelled = false;
  SockAddr server;
  if (!serverOfControl(control.controlSocket, &server)) {
    control.listenSocket = CloseSocketLogged(control.listenSocket);
    return 0;
  }
  StartReplyTimer();
  if (control.timeoutTicks > 1) --control.timeoutTicks;
  SOCKET s = -1;
  for (;;) {
    s = winsock::accept(control.listenSocket, &control.dataPeerAddress);
    if (s == -1 || control.dataPeerAddress.sameHost(server)) break;
    // Someone else got to the port first: a stranger must not feed or read
    // the file. The timer keeps running, so the wait still ends in time.
    LogPrintf("[%u] data connection from %s port %u refused: not the server %s", static_cast<unsigned>(s),
              dotted(control.dataPeerAddress).c_str(), portOf(control.dataPeerAddress), dotted(server).c_str());
    CloseSocketLogged(s);
  }
  int error = WSAGetLastError();
  // The reply timer kills itself when it ends the wait.
  bool timedOut = !platform::Timers().isRunning(kReplyTimer);
  KillReplyTimer();
  if (s == -1) {
    if (userCancelled) *userCancelled = error == winsock::WSAEINTR && !timedOut;
    ReportSocketError("accept", error);
    control.listenSocket = CloseSocketLogged(control.listenSocket);
    return 0;
  }
  control.dataSocket = s;
  HoldDataChannel(s);
  control.listenSocket = CloseSocketLogged(control.listenSocket);
  LogPrintf("[%u] accept from %s port %u", static_cast<unsigned>(s), dotted(control.dataPeerAddress).c_str(),
            portOf(control.dataPeerAddress));
  return 1;
}

SOCKET ConnectPassive(SOCKET controlSocket) {
  if (SendPasv(controlSocket) != 2) return -1;
  PasvAddress a = ParsePasvReply(control.replyLine);
  if (a.result == PasvAddress::NoNumbers) {
    LogPrintf("unable to parse info %s", control.replyLine);
    return -1;
  }
  if (a.result == PasvAddress::BadAddress) {
    LogPrintf("bad address in %s", a.start.c_str());
    return -1;
  }

  // Whatever address the reply names, the data connection goes to the server
  // itself: a reply naming another machine would make us connect wherever
  // the server (or whoever forged the reply) wants.
  std::string host = a.host;
  SockAddr server;
  if (!serverOfControl(controlSocket, &server)) return -1;
  std::optional<SockAddr> named = SockAddr::FromNumeric(a.host.c_str(), a.port);
  if (!named || named->family() != winsock::AF_INET_ || !named->sameHost(server)) {
    host = dotted(server);
    LogPrintf("passive address %s is not the server's, using %s", a.host.c_str(), host.c_str());
  }

  LogPrintf("connecting to %s:%u", host.c_str(), static_cast<unsigned>(a.port));
  SockAddr to = server;
  to.setPort(a.port);
  SOCKET s;
  {
    BusyScope busy;
    // A data port that swallows the connection attempt ends like a stalled
    // data connection; the active way is then tried, as for any failure.
    DataStallWatch watch(DataStallWatch::SessionLimitMs(), "no data connection within %u secs");
    LogLine("- -");
    s = ConnectToAddress(to, host.c_str());
  }
  if (s == -1) {
    ReportSocketError("connect", WSAGetLastError());
    return -1;
  }
  HoldDataChannel(s);
  LogPrintf("[%u] connect to %s port %u", static_cast<unsigned>(s), dotted(to).c_str(), portOf(to));
  return s;
}
