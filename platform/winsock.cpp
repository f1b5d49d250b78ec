#include "platform/winsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/blocking_wait.h"

namespace winsock {
namespace {

int lastError = 0;
int blockingDepth = 0;      // a blocking call is waiting
bool cancelRequested = false;
HostResolver resolver;

int fail(int code) {
  lastError = code;
  return SOCKET_ERROR;
}

int failErrno() { return fail(WinsockErrorFromErrno(errno)); }

sockaddr_in toPosix(const SockAddrIn& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = a.port;
  s.sin_addr.s_addr = a.addr;
  return s;
}

SockAddrIn fromPosix(const sockaddr_in& s) {
  return SockAddrIn{AF_INET_, s.sin_port, s.sin_addr.s_addr};
}

// Waits for the descriptor through the installed blocking wait. WinSock 1.1
// lets a task have one blocking call at a time; a second one gets
// WSAEINPROGRESS, which is what the program's busy count guards against.
int blockOn(int fd, WaitFor what) {
  if (blockingDepth > 0) return fail(WSAEINPROGRESS);
  ++blockingDepth;
  cancelRequested = false;
  bool ready = CurrentBlockingWait().wait(fd, what);
  --blockingDepth;
  if (!ready || cancelRequested) {
    cancelRequested = false;
    return fail(WSAEINTR);
  }
  return 0;
}

}  // namespace

int WinsockErrorFromErrno(int err) {
  switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAENETDOWN;
  }
}

int WSAStartup() { return 0; }
int WSACleanup() { return 0; }
int WSAGetLastError() { return lastError; }
void WSASetLastError(int code) { lastError = code; }

SOCKET socket(int family, int type, int protocol) {
  if (family != AF_INET_) return fail(WSAEAFNOSUPPORT);
  int posixType = type == SOCK_DGRAM_ ? SOCK_DGRAM : SOCK_STREAM;
  int fd = ::socket(AF_INET, posixType | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return failErrno();
  return fd;
}

int connect(SOCKET s, const SockAddrIn& to) {
  sockaddr_in a = toPosix(to);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
  if (errno != EINPROGRESS) return failErrno();
  if (blockOn(s, WaitFor::Write) != 0) return SOCKET_ERROR;
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return failErrno();
  if (err != 0) return fail(WinsockErrorFromErrno(err));
  return 0;
}

int bind(SOCKET s, const SockAddrIn& local) {
  sockaddr_in a = toPosix(local);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return failErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  if (::listen(s, backlog) != 0) return failErrno();
  return 0;
}

SOCKET accept(SOCKET s, SockAddrIn* peer) {
  for (;;) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    int fd = ::accept4(s, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peer) *peer = fromPosix(a);
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno();
    if (blockOn(s, WaitFor::Read) != 0) return INVALID_SOCKET;
  }
}

int send(SOCKET s, const void* data, int length, int flags) {
  for (;;) {
    ssize_t n = ::send(s, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno();
    if (blockOn(s, WaitFor::Write) != 0) return SOCKET_ERROR;
  }
}

int recv(SOCKET s, void* buffer, int length, int flags) {
  for (;;) {
    ssize_t n = ::recv(s, buffer, static_cast<size_t>(length), 0);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno();
    if (blockOn(s, WaitFor::Read) != 0) return SOCKET_ERROR;
  }
}

int closesocket(SOCKET s) {
  if (s < 0) return fail(WSAENOTSOCK);
  if (::close(s) != 0) return failErrno();
  return 0;
}

int getsockname(SOCKET s, SockAddrIn* local) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return failErrno();
  *local = fromPosix(a);
  return 0;
}

int getpeername(SOCKET s, SockAddrIn* peer) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getpeername(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) return failErrno();
  *peer = fromPosix(a);
  return 0;
}

int setReuseAddress(SOCKET s, bool on) {
  int v = on ? 1 : 0;
  if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &v, sizeof v) != 0) return failErrno();
  return 0;
}

int setOobInline(SOCKET s, bool on) {
  int v = on ? 1 : 0;
  if (::setsockopt(s, SOL_SOCKET, SO_OOBINLINE, &v, sizeof v) != 0) return failErrno();
  return 0;
}

uint32_t inet_addr(const char* dotted) {
  in_addr a{};
  if (dotted == nullptr || ::inet_aton(dotted, &a) == 0) return INADDR_NONE_;
  return a.s_addr;
}

std::string inet_ntoa(uint32_t addr) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = addr;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::optional<std::vector<uint32_t>> gethostbyname(const char* name) {
  if (resolver) {
    auto found = resolver(name);
    if (!found) lastError = WSAHOST_NOT_FOUND;
    return found;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(name, nullptr, &hints, &list);
  if (rc != 0) {
    lastError = rc == EAI_AGAIN ? WSATRY_AGAIN : rc == EAI_FAIL ? WSANO_RECOVERY
                : rc == EAI_NODATA ? WSANO_DATA : WSAHOST_NOT_FOUND;
    return std::nullopt;
  }
  std::vector<uint32_t> addrs;
  for (addrinfo* p = list; p; p = p->ai_next)
    addrs.push_back(reinterpret_cast<sockaddr_in*>(p->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(list);
  if (addrs.empty()) {
    lastError = WSANO_DATA;
    return std::nullopt;
  }
  return addrs;
}

int getprotobyname(const char* name) {
  protoent* p = ::getprotobyname(name);
  return p ? p->p_proto : -1;
}

void SetHostResolver(HostResolver r) { resolver = std::move(r); }

void ResetWinsock() {
  lastError = 0;
  blockingDepth = 0;
  cancelRequested = false;
  resolver = {};
}

bool WSAIsBlocking() { return blockingDepth > 0; }

int WSACancelBlockingCall() {
  if (blockingDepth == 0) {
    lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  cancelRequested = true;
  CurrentBlockingWait().cancel();
  return 0;
}

}  // namespace winsock
