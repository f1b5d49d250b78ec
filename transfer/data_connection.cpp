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

// A listening socket of `family` on a free port of `local` (port 0 asked),
// localAddress becoming its address; -1, logged, on failure.
SOCKET openListener(int family, const SockAddr& local) {
  SOCKET s = winsock::socket(family, winsock::SOCK_STREAM_, 6);
  if (s == -1) {
    LogPrintf("failed to create socket: %s", WinsockErrorText(WSAGetLastError()).c_str());
    return -1;
  }
  LogPrintf("[%u] going to listen %s port %u", static_cast<unsigned>(s), dotted(control.localAddress).c_str(),
            portOf(control.localAddress));

  control.localAddress = local;
  control.localAddress.setPort(0);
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
  return s;
}

void logListener(SOCKET s) {
  LogPrintf("[%u] listener %s port %u", static_cast<unsigned>(s), dotted(control.localAddress).c_str(),
            portOf(control.localAddress));
}

// The data connection to `port` on the control connection's server, under
// the session time-out. The socket, or -1.
SOCKET connectToServerPort(const SockAddr& server, uint16_t port, const std::string& host) {
  LogPrintf("connecting to %s:%u", host.c_str(), static_cast<unsigned>(port));
  SockAddr to = server;
  to.setPort(port);
  SOCKET s;
  {
    BusyScope busy;
    // A data port that swallows the connection attempt ends like a stalled
    // data connection; the next way is then tried, as for any failure.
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

// The port of a 229 reply line: "(", three equal delimiters, 1 to 5
// digits making a port from 1 to 65535, the delimiter again, ")". Anything
// else, an address in the reply included, is no port.
std::optional<uint16_t> epsvPortOf(std::string_view line) {
  size_t open = line.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view text = line.substr(open + 1);
  if (text.size() < 6) return std::nullopt;
  // RFC 2428: any printable character but a digit; "|" is the usual one.
  const char d = text[0];
  if (d < 33 || d > 126 || isDigit(d) || text[1] != d || text[2] != d) return std::nullopt;
  size_t i = 3;
  uint32_t port = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (i - 3 == 5) return std::nullopt;
    port = port * 10 + static_cast<unsigned>(text[i] - '0');
  }
  if (i == 3 || port == 0 || port > 65535) return std::nullopt;
  if (i + 1 >= text.size() || text[i] != d || text[i + 1] != ')') return std::nullopt;
  return static_cast<uint16_t>(port);
}

}  // namespace

bool ControlIsIpv6(SOCKET controlSocket) {
  SockAddr end;
  return winsock::getsockname(controlSocket, &end) == 0 && end.family() == winsock::AF_INET6_ && !end.hasIpv4();
}

std::optional<uint16_t> ParseEpsvReply(const Reply& reply) {
  for (const std::string& line : reply.lines)
    if (std::optional<uint16_t> port = epsvPortOf(line)) return port;
  return std::nullopt;
}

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
  if (ControlIsIpv6(controlSocket)) {
    LogLine("PORT needs an IPv4 control connection, this one is IPv6: no active data connection");
    return -1;
  }
  SOCKET s = openListener(winsock::AF_INET_, SockAddrIn{winsock::AF_INET_, 0, 0});
  if (s == -1) return -1;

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
  logListener(s);
  return s;
}

SOCKET OpenExtendedPortListener(SOCKET controlSocket) {
  // The listener takes the address the server already reaches us on, and no
  // other: it does not wait on every interface of the machine.
  SockAddr controlEnd;
  if (winsock::getsockname(controlSocket, &controlEnd) != 0) {
    ReportSocketError("getsockname", WSAGetLastError());
    return -1;
  }
  const bool v6 = controlEnd.family() == winsock::AF_INET6_ && !controlEnd.hasIpv4();
  SOCKET s = openListener(controlEnd.family(), controlEnd);
  if (s == -1) return -1;
  // A link-local address's zone is ours alone; the server gets the address.
  std::string host = dotted(control.localAddress);
  host = host.substr(0, host.find('%'));
  if (FtpCommand(controlSocket, "EPRT |%c|%s|%u|", v6 ? '2' : '1', host.c_str(), portOf(control.localAddress)) != 2)
    LogPrintf("[%u] eprt cmd failed.", static_cast<unsigned>(s));
  logListener(s);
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

  return connectToServerPort(server, a.port, host);
}

SOCKET ConnectExtendedPassive(SOCKET controlSocket) {
  Reply reply = FtpExchange(controlSocket, "EPSV");
  if (reply.replyClass() != 2) return -1;
  // EPSV names a port only; the host is the control connection's server, so
  // no reply can send the data connection elsewhere.
  std::optional<uint16_t> port = ParseEpsvReply(reply);
  if (!port) {
    LogPrintf("no port in EPSV reply %s", control.replyLine);
    return -1;
  }
  SockAddr server;
  if (!serverOfControl(controlSocket, &server)) return -1;
  return connectToServerPort(server, *port, dotted(server));
}
