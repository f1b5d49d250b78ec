/*
 * Gives the program WinSock-style calls on top of POSIX sockets. Sockets made or accepted here are
 * non-blocking: a call tries the system first and, when that would block, waits in blockOn through
 * the installed blocking wait. After the wait, accept, send and recv try again, while connect asks
 * the socket how the attempt ended. Failures go through one last-error variable holding WinSock
 * codes translated from errno. That variable, the blocking depth and the cancel flag are plain
 * globals without a lock, so the calls belong on one thread.
 */
#include "platform/winsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/blocking_wait.h"

namespace winsock {
namespace {

// Successful calls leave this as it was, so it means something only right after a failure.
int lastError = 0;
int blockingDepth = 0;      // a blocking call is waiting
// Set by WSACancelBlockingCall while blockOn waits; blockOn clears it before and after each wait,
// so a cancel ends one call and not the next.
bool cancelRequested = false;
// When set, it answers both gethostbyname and LookUpHost, and the system is not asked.
AddressResolver addressResolver;

int fail(int code) {
  lastError = code;
  return SOCKET_ERROR;
}

// Call it straight after the failed system call, before anything else can change errno.
int failErrno() { return fail(WinsockErrorFromErrno(errno)); }

// The IPv4 form of an address, when it has one (an IPv4-mapped IPv6 address
// has); the peer checks compare hosts in this form.
std::optional<in_addr> ipv4Of(const sockaddr_storage& s) {
  if (s.ss_family == AF_INET) return reinterpret_cast<const sockaddr_in&>(s).sin_addr;
  if (s.ss_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(s).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
      in_addr v4{};
      std::memcpy(&v4, a.s6_addr + 12, 4);
      return v4;
    }
  }
  return std::nullopt;
}

// An address with no IPv4 form gives a default SockAddrIn. SockAddr::port() answers in host order,
// so the port is swapped back here; the address is in network order already.
SockAddrIn toSockAddrIn(const SockAddr& a) {
  auto v4 = ipv4Of(a.storage());
  if (!v4) return SockAddrIn{};
  return SockAddrIn{AF_INET_, htons(a.port()), v4->s_addr};
}

// Waits for the descriptor through the installed blocking wait. WinSock 1.1
// lets a task have one blocking call at a time; a second one gets
// WSAEINPROGRESS, which is what the program's busy count guards against.
int blockOn(int fd, WaitFor what) {
  // Code run from inside the wait can get here again. Its own socket call still succeeds if it
  // need not wait; only a second wait is refused.
  if (blockingDepth > 0) return fail(WSAEINPROGRESS);
  ++blockingDepth;
  cancelRequested = false;
  bool ready = CurrentBlockingWait().wait(fd, what);
  --blockingDepth;
  // A cancel wins even if the descriptor became ready at the same moment, and a wait that gives up
  // reports the same WSAEINTR.
  if (!ready || cancelRequested) {
    cancelRequested = false;
    return fail(WSAEINTR);
  }
  return 0;
}

}  // namespace

// Meant for a real failure: 0, like any value not listed, comes out as WSAENETDOWN.
int WinsockErrorFromErrno(int err) {
  switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    // On Linux EWOULDBLOCK is the same number, and a second case for it would not compile.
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
    // send suppresses SIGPIPE, so writing to a connection the peer has closed arrives here as
    // EPIPE and reads as a reset.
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
  if (family != AF_INET_ && family != AF_INET6_) return fail(WSAEAFNOSUPPORT);
  int posixType = type == SOCK_DGRAM_ ? SOCK_DGRAM : SOCK_STREAM;
  // Without SOCK_NONBLOCK the kernel itself would block, and neither the installed wait nor a
  // cancel could take part. SOCK_CLOEXEC keeps the descriptor out of programs started later.
  int fd = ::socket(family == AF_INET6_ ? AF_INET6 : AF_INET, posixType | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return failErrno();
  return fd;
}

int connect(SOCKET s, const SockAddrIn& to) { return connect(s, SockAddr(to)); }

int connect(SOCKET s, const SockAddr& to) {
  if (::connect(s, to.data(), to.size()) == 0) return 0;
  if (errno != EINPROGRESS) return failErrno();
  // After a cancel the descriptor is still open and the attempt may still be under way; closing it
  // is up to the caller.
  if (blockOn(s, WaitFor::Write) != 0) return SOCKET_ERROR;
  // Writable only means that the attempt has ended. SO_ERROR says how: 0 for connected, or for
  // instance ECONNREFUSED, which becomes WSAECONNREFUSED.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return failErrno();
  if (err != 0) return fail(WinsockErrorFromErrno(err));
  return 0;
}

int bind(SOCKET s, const SockAddrIn& local) { return bind(s, SockAddr(local)); }

int bind(SOCKET s, const SockAddr& local) {
  if (::bind(s, local.data(), local.size()) != 0) return failErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  if (::listen(s, backlog) != 0) return failErrno();
  return 0;
}

// Here `peer` may be null. An IPv4-mapped peer is given in its IPv4 form; any other IPv6 peer
// leaves the default SockAddrIn.
SOCKET accept(SOCKET s, SockAddrIn* peer) {
  SockAddr a;
  SOCKET fd = accept(s, &a);
  if (fd >= 0 && peer) *peer = toSockAddrIn(a);
  return fd;
}

SOCKET accept(SOCKET s, SockAddr* peer) {
  for (;;) {
    SockAddr a;
    // The full capacity goes in, not a.size(), because the peer's family is not known yet.
    socklen_t len = sizeof(sockaddr_storage);
    // Linux does not pass the listener's non-blocking flag on to an accepted socket, so it is
    // asked for again.
    int fd = ::accept4(s, a.data(), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peer) *peer = a;
      return fd;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno();
    // The waiting connection can vanish before the next accept4, which then reports EAGAIN and
    // brings the loop back here.
    if (blockOn(s, WaitFor::Read) != 0) return INVALID_SOCKET;
  }
}

// May send less than `length`; the caller sends the rest. `length` must not be negative, since it
// is converted to an unsigned size.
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
    // For a stream socket, 0 from a non-empty read is the peer's end, not an error, and the last
    // error stays untouched.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return failErrno();
    if (blockOn(s, WaitFor::Read) != 0) return SOCKET_ERROR;
  }
}

int closesocket(SOCKET s) {
  if (s < 0) return fail(WSAENOTSOCK);
  // Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
  // belong to another file.
  if (::close(s) != 0) return failErrno();
  return 0;
}

int getsockname(SOCKET s, SockAddr* local) {
  socklen_t len = sizeof(sockaddr_storage);
  if (::getsockname(s, local->data(), &len) != 0) return failErrno();
  return 0;
}

int getpeername(SOCKET s, SockAddr* peer) {
  socklen_t len = sizeof(sockaddr_storage);
  if (::getpeername(s, peer->data(), &len) != 0) return failErrno();
  return 0;
}

int getsockname(SOCKET s, SockAddrIn* local) {
  SockAddr a;
  // On failure `*local` keeps its old value.
  if (getsockname(s, &a) != 0) return SOCKET_ERROR;
  *local = toSockAddrIn(a);
  return 0;
}

int getpeername(SOCKET s, SockAddrIn* peer) {
  SockAddr a;
  if (getpeername(s, &a) != 0) return SOCKET_ERROR;
  *peer = toSockAddrIn(a);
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

// inet_aton also takes short forms, so "127.1" gives 127.0.0.1. The result is in network order, as
// inet_ntoa expects it.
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

namespace {

int lookUpError(int rc) {
  return rc == EAI_AGAIN ? WSATRY_AGAIN : rc == EAI_FAIL ? WSANO_RECOVERY : rc == EAI_NODATA ? WSANO_DATA
                                                                                           : WSAHOST_NOT_FOUND;
}

std::optional<std::vector<SockAddr>> systemLookUp(const char* name, int family, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = family;
  // With no socket type given, getaddrinfo would list each address once per type, and callers
  // would see duplicates.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // The lookup waits inside getaddrinfo and not in blockOn, so WSAIsBlocking stays false
  // meanwhile.
  int rc = ::getaddrinfo(name, nullptr, &hints, &list);
  if (rc != 0) {
    lastError = lookUpError(rc);
    return std::nullopt;
  }
  std::vector<SockAddr> addrs;
  for (addrinfo* p = list; p; p = p->ai_next) {
    if (p->ai_family != AF_INET && p->ai_family != AF_INET6) continue;
    SockAddr a;
    std::memcpy(a.data(), p->ai_addr, std::min<size_t>(p->ai_addrlen, sizeof(sockaddr_storage)));
    // Only after the copy, since setPort needs the family to know where the port lies.
    a.setPort(port);
    addrs.push_back(a);
  }
  ::freeaddrinfo(list);
  if (addrs.empty()) {
    lastError = WSANO_DATA;
    return std::nullopt;
  }
  return addrs;
}

}  // namespace

std::optional<std::vector<uint32_t>> gethostbyname(const char* name) {
  if (addressResolver) {
    auto found = addressResolver(name);
    std::vector<uint32_t> addrs;
    for (const SockAddr& a : found.value_or(std::vector<SockAddr>{}))
      if (a.hasIpv4()) addrs.push_back(toSockAddrIn(a).addr);
    // A resolver that fails and one that knows only IPv6 addresses look the same to the caller.
    if (addrs.empty()) {
      lastError = WSAHOST_NOT_FOUND;
      return std::nullopt;
    }
    return addrs;
  }
  // Asking for AF_INET alone ensures that toSockAddrIn below finds an IPv4 form in every result.
  auto found = systemLookUp(name, AF_INET, 0);
  if (!found) return std::nullopt;
  std::vector<uint32_t> addrs;
  for (const SockAddr& a : *found) addrs.push_back(toSockAddrIn(a).addr);
  return addrs;
}

std::optional<std::vector<SockAddr>> LookUpHost(const char* name, uint16_t port) {
  if (addressResolver) {
    auto found = addressResolver(name);
    if (!found || found->empty()) {
      lastError = WSAHOST_NOT_FOUND;
      return std::nullopt;
    }
    // Whatever ports the resolver filled in are replaced by the caller's.
    for (SockAddr& a : *found) a.setPort(port);
    return found;
  }
  return systemLookUp(name, AF_UNSPEC, port);
}

SockAddr::SockAddr(const SockAddrIn& v4) {
  // All zeros stands for no address, so it must not turn into an AF_INET one. Port and address are
  // in network order on both sides and are copied unswapped below.
  if (v4.family == 0 && v4.port == 0 && v4.addr == 0) return;
  auto& a = reinterpret_cast<sockaddr_in&>(storage_);
  a.sin_family = AF_INET;
  a.sin_port = v4.port;
  a.sin_addr.s_addr = v4.addr;
}

std::optional<SockAddr> SockAddr::FromNumeric(const char* host, uint16_t port) {
  if (host == nullptr || *host == '\0') return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &list) != 0) return std::nullopt;
  SockAddr a;
  std::memcpy(a.data(), list->ai_addr, std::min<size_t>(list->ai_addrlen, sizeof(sockaddr_storage)));
  ::freeaddrinfo(list);
  a.setPort(port);
  return a;
}

uint16_t SockAddr::port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(storage_).sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(storage_).sin6_port);
  return 0;
}

// Does nothing while the address has no family, so fill in the address first.
void SockAddr::setPort(uint16_t port) {
  if (family() == AF_INET) reinterpret_cast<sockaddr_in&>(storage_).sin_port = htons(port);
  if (family() == AF_INET6) reinterpret_cast<sockaddr_in6&>(storage_).sin6_port = htons(port);
}

std::string SockAddr::host() const {
  if (auto v4 = ipv4Of(storage_)) return inet_ntoa(v4->s_addr);
  if (family() != AF_INET6) return "0.0.0.0";
  char text[NI_MAXHOST] = {};
  // Unlike inet_ntop, getnameinfo keeps the scope of a link-local address, as in "fe80::1%eth0".
  if (::getnameinfo(data(), size(), text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return "?";
  return text;
}

bool SockAddr::hasIpv4() const { return ipv4Of(storage_).has_value(); }

bool SockAddr::sameHost(const SockAddr& other) const {
  auto mine = ipv4Of(storage_), theirs = ipv4Of(other.storage_);
  if (mine || theirs) return mine && theirs && mine->s_addr == theirs->s_addr;
  if (family() != AF_INET6 || other.family() != AF_INET6) return family() == other.family();
  const auto& a = reinterpret_cast<const sockaddr_in6&>(storage_);
  const auto& b = reinterpret_cast<const sockaddr_in6&>(other.storage_);
  // The same link-local address on two interfaces can be two machines, so the scope must match
  // too.
  return std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0 && a.sin6_scope_id == b.sin6_scope_id;
}

// Stricter than sameHost: the plain and the mapped form of one IPv4 address are unequal here
// because their families differ.
bool SockAddr::operator==(const SockAddr& other) const {
  return family() == other.family() && port() == other.port() && sameHost(other);
}

socklen_t SockAddr::size() const {
  if (family() == AF_INET) return sizeof(sockaddr_in);
  if (family() == AF_INET6) return sizeof(sockaddr_in6);
  return sizeof(sockaddr_storage);
}

int getprotobyname(const char* name) {
  // The leading :: picks the C library's function; without it this would call itself.
  protoent* p = ::getprotobyname(name);
  return p ? p->p_proto : -1;
}

void SetAddressResolver(AddressResolver r) { addressResolver = std::move(r); }

// Not for use during a wait: blockOn would then lower the depth from 0 to -1. Open sockets and the
// installed blocking wait are left alone.
void ResetWinsock() {
  lastError = 0;
  blockingDepth = 0;
  cancelRequested = false;
  addressResolver = {};
}

bool WSAIsBlocking() { return blockingDepth > 0; }

// For code that does its own reads and writes, as the TLS channel does through OpenSSL; the
// one-wait limit and cancelling apply as they do to recv.
int WaitOnSocket(SOCKET s, bool forWrite) { return blockOn(s, forWrite ? WaitFor::Write : WaitFor::Read); }

int WSACancelBlockingCall() {
  if (blockingDepth == 0) {
    lastError = WSAEINVAL;
    return SOCKET_ERROR;
  }
  // Set before cancel(), so blockOn reports WSAEINTR whatever the wait returns. This call only
  // asks; the cancelled call fails once its wait has returned.
  cancelRequested = true;
  CurrentBlockingWait().cancel();
  return 0;
}

}  // namespace winsock
