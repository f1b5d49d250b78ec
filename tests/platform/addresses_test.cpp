// Socket addresses of both families: numeric hosts read without a look-up,
// hosts compared across the IPv4-mapped form, look-ups of every address,
// and a connection over IPv6 loopback.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/blocking_wait.h"
#include "platform/channel.h"
#include "platform/winsock.h"

using namespace winsock;

namespace {

TEST(SockAddr, NumericHostsOfBothFamiliesAndNothingElse) {
  struct Case {
    const char* text;
    int family;  // 0: not a numeric host
    const char* host;
  };
  const Case cases[] = {
      {"10.0.0.1", AF_INET_, "10.0.0.1"},
      {"::1", AF_INET6_, "::1"},
      {"2001:db8::7", AF_INET6_, "2001:db8::7"},
      {"::ffff:10.0.0.1", AF_INET6_, "10.0.0.1"},  // mapped: shown as the IPv4 host it is
      {"localhost", 0, ""},                         // a name, never looked up here
      {"1.2.3.4.5", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<SockAddr> a = SockAddr::FromNumeric(c.text, 2121);
    if (c.family == 0) {
      EXPECT_FALSE(a.has_value());
      continue;
    }
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->family(), c.family);
    EXPECT_EQ(a->host(), c.host);
    EXPECT_EQ(a->port(), 2121);
  }
}

TEST(SockAddr, SameHostComparesMachinesNotPorts) {
  auto at = [](const char* host, uint16_t port) { return *SockAddr::FromNumeric(host, port); };
  EXPECT_TRUE(at("127.0.0.1", 21).sameHost(at("127.0.0.1", 20)));
  EXPECT_TRUE(at("127.0.0.1", 21).sameHost(at("::ffff:127.0.0.1", 21)));
  EXPECT_TRUE(at("::1", 21).sameHost(at("::1", 5000)));
  EXPECT_FALSE(at("::1", 21).sameHost(at("127.0.0.1", 21)));
  EXPECT_FALSE(at("10.0.0.1", 21).sameHost(at("10.0.0.2", 21)));
  EXPECT_FALSE(at("2001:db8::1", 21).sameHost(at("2001:db8::2", 21)));
  EXPECT_FALSE(at("127.0.0.1", 21).sameHost(SockAddr{}));
  EXPECT_FALSE(at("127.0.0.1", 21) == at("127.0.0.1", 20));
  EXPECT_TRUE(SockAddr(SockAddrIn{AF_INET_, htons(21), winsock::inet_addr("127.0.0.1")}) == at("127.0.0.1", 21));
}

TEST(LookUpHost, GivesEveryAddressWithThePort) {
  ResetWinsock();
  auto v6 = LookUpHost("::1", 21);
  ASSERT_TRUE(v6.has_value());
  ASSERT_EQ(v6->size(), 1u);
  EXPECT_EQ(v6->front().family(), AF_INET6_);
  EXPECT_EQ(v6->front().host(), "::1");
  EXPECT_EQ(v6->front().port(), 21);

  // Whatever the hosts file gives for the name, each is a loopback address of
  // one family or the other, and the IPv4 one is among them.
  auto local = LookUpHost("localhost", 990);
  ASSERT_TRUE(local.has_value());
  bool v4Loopback = false;
  for (const SockAddr& a : *local) {
    EXPECT_EQ(a.port(), 990);
    EXPECT_TRUE(a.host() == "::1" || a.host().rfind("127.", 0) == 0) << a.host();
    v4Loopback = v4Loopback || a.host() == "127.0.0.1";
  }
  EXPECT_TRUE(v4Loopback);
}

TEST(Ipv6Socket, ConnectsAcceptsAndCarriesBytesOnLoopback) {
  ResetWinsock();
  SOCKET listener = winsock::socket(AF_INET6_, SOCK_STREAM_, 6);
  ASSERT_NE(listener, INVALID_SOCKET);
  PlainChannel listening(listener);
  ASSERT_EQ(winsock::bind(listener, *SockAddr::FromNumeric("::1", 0)), 0);
  ASSERT_EQ(winsock::listen(listener, 1), 0);
  SockAddr bound;
  ASSERT_EQ(winsock::getsockname(listener, &bound), 0);
  ASSERT_NE(bound.port(), 0);

  PlainChannel client(winsock::socket(AF_INET6_, SOCK_STREAM_, 6));
  ASSERT_EQ(winsock::connect(client.socket(), bound), 0);
  SockAddr peer;
  PlainChannel server(winsock::accept(listener, &peer));
  ASSERT_NE(server.socket(), INVALID_SOCKET);
  EXPECT_EQ(peer.family(), AF_INET6_);
  EXPECT_TRUE(peer.sameHost(bound));
  SockAddr clientPeer;
  ASSERT_EQ(winsock::getpeername(client.socket(), &clientPeer), 0);
  EXPECT_EQ(clientPeer, bound);

  ASSERT_EQ(client.send("over v6", 7), 7);
  char got[16] = {};
  ASSERT_EQ(server.recv(got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "over v6");
  EXPECT_EQ(client.close(), 0);
  EXPECT_EQ(server.recv(got, sizeof got), 0);
}

}  // namespace
