// Our stand-in for the WinSock 1.1 calls the program makes: BSD-style sockets
// that report WinSock's error numbers, and blocking calls whose waiting is
// handed to the installed blocking wait (blocking_wait.h), so the program's
// events keep running and a waiting call can be cancelled.
#pragma once

#include <arpa/inet.h>  // htons and ntohs, as WinSock has them
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winsock {

using SOCKET = int;  // -1 when there is none
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET_ = 2;
constexpr int AF_INET6_ = 10;
constexpr int SOCK_STREAM_ = 1;
constexpr int SOCK_DGRAM_ = 2;
constexpr uint32_t INADDR_NONE_ = 0xFFFFFFFFu;

// WinSock's error numbers; the control connection's error texts are keyed by them.
enum : int {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAESOCKTNOSUPPORT = 10044,
  WSAEOPNOTSUPP = 10045,
  WSAEPFNOSUPPORT = 10046,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSASYSNOTREADY = 10091,
  WSAVERNOTSUPPORTED = 10092,
  WSANOTINITIALISED = 10093,
  WSAHOST_NOT_FOUND = 11001,
  WSATRY_AGAIN = 11002,
  WSANO_RECOVERY = 11003,
  WSANO_DATA = 11004,
};

// An IPv4 socket address; port and addr in network byte order.
struct SockAddrIn {
  uint16_t family = 0;
  uint16_t port = 0;
  uint32_t addr = 0;
  bool operator==(const SockAddrIn&) const = default;
};

// A socket address of either family (IPv4 or IPv6), as the system holds it.
// An IPv4 SockAddrIn converts to it.
class SockAddr {
 public:
  SockAddr() = default;
  SockAddr(const SockAddrIn& v4);  // NOLINT: every IPv4 address is one
  // A numeric host ("10.0.0.1", "::1", "fe80::1%eth0") and a port in host
  // order; nothing for any other text. No name is looked up.
  static std::optional<SockAddr> FromNumeric(const char* host, uint16_t port);

  int family() const { return storage_.ss_family; }  // AF_INET_, AF_INET6_ or 0 when empty
  uint16_t port() const;                             // host order
  void setPort(uint16_t port);                       // host order
  // The host as numbers: "10.0.0.1", "::1"; an IPv4-mapped IPv6 address
  // shows as its IPv4 form.
  std::string host() const;
  // An IPv4 address, or an IPv6 one that is an IPv4 address mapped.
  bool hasIpv4() const;
  // The same machine: the same family-less address, so an IPv4 peer and its
  // IPv4-mapped IPv6 form are one host; the ports are not compared.
  bool sameHost(const SockAddr& other) const;
  bool operator==(const SockAddr& other) const;

  const sockaddr* data() const { return reinterpret_cast<const sockaddr*>(&storage_); }
  sockaddr* data() { return reinterpret_cast<sockaddr*>(&storage_); }
  socklen_t size() const;
  const sockaddr_storage& storage() const { return storage_; }

 private:
  sockaddr_storage storage_{};
};

int WSAStartup();
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int code);
int WinsockErrorFromErrno(int err);

SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const SockAddrIn& to);
int bind(SOCKET s, const SockAddrIn& local);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SockAddrIn* peer);
int send(SOCKET s, const void* data, int length, int flags = 0);
int recv(SOCKET s, void* buffer, int length, int flags = 0);
int closesocket(SOCKET s);
int getsockname(SOCKET s, SockAddrIn* local);
int getpeername(SOCKET s, SockAddrIn* peer);
int connect(SOCKET s, const SockAddr& to);
int bind(SOCKET s, const SockAddr& local);
SOCKET accept(SOCKET s, SockAddr* peer);
inline SOCKET accept(SOCKET s, std::nullptr_t) { return accept(s, static_cast<SockAddr*>(nullptr)); }
int getsockname(SOCKET s, SockAddr* local);
int getpeername(SOCKET s, SockAddr* peer);
int setReuseAddress(SOCKET s, bool on);
// Urgent data stays in the stream, where the reply reader sees it as text.
int setOobInline(SOCKET s, bool on);

uint32_t inet_addr(const char* dotted);   // INADDR_NONE_ when not a dotted address
std::string inet_ntoa(uint32_t addr);     // network order in, "a.b.c.d" out
// The first IPv4 addresses of a host name, or nothing (WSAGetLastError tells why).
std::optional<std::vector<uint32_t>> gethostbyname(const char* name);
// Every address of a host name, both families, in the order the system gives
// (getaddrinfo), each with `port`; or nothing (WSAGetLastError tells why).
std::optional<std::vector<SockAddr>> LookUpHost(const char* name, uint16_t port);
int getprotobyname(const char* name);     // protocol number, or -1

// Tests replace the name look-up of both calls, to see whether it is asked at
// all and to give addresses of both families in the order to try them (the
// ports are set by LookUpHost; gethostbyname takes the IPv4 ones).
using AddressResolver = std::function<std::optional<std::vector<SockAddr>>(const char* name)>;
void SetAddressResolver(AddressResolver resolver);  // empty restores the system's
// Back to the start: no error, no call waiting or cancelled, the system's resolver.
void ResetWinsock();

// True while a blocking call waits (in this program's one thread, at most one).
bool WSAIsBlocking();
// Make the waiting call fail with WSAEINTR; WSAEINVAL when none waits.
int WSACancelBlockingCall();

// The wait of a blocking call, for a layer on a non-blocking socket (TLS)
// that must wait as winsock's own calls do: 0 when the socket is ready,
// SOCKET_ERROR with WSAEINTR when the wait was cancelled.
int WaitOnSocket(SOCKET s, bool forWrite);

}  // namespace winsock
