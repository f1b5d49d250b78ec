// The TLS channel against a real TLS peer on loopback: what verifies and what
// does not, the bytes both ways, the session a data connection resumes, and
// a handshake that waits like any other blocking call.
#include <gtest/gtest.h>

#include <string>

#include "platform/blocking_wait.h"
#include "platform/tls_channel.h"
#include "platform/winsock.h"
#include "tests/support/tls_fixtures.h"

using namespace winsock;
using ftptest::TestCertificates;
using ftptest::TlsEchoServer;
using Kind = TestCertificates::Kind;

namespace {

// Opens TLS channels to an echo server on loopback and checks the outcome of the handshake, the
// data carried and the closing. A test starts a TlsEchoServer, then calls open(), which connects a
// socket, wraps it in a plain channel and has TlsChannel::Connect turn that into a TLS one. The
// context made in SetUp() serves all connections of a test, while `result` keeps the step and
// error of the latest one. roundTrip() then sends text and collects the same number of bytes from
// the echo.
SOCKET connectTo(uint16_t port) {
  SOCKET s = winsock::socket(AF_INET_, SOCK_STREAM_, 0);
  SockAddrIn to{AF_INET_, htons(port), winsock::inet_addr("127.0.0.1")};
  if (winsock::connect(s, to) != 0) {
    winsock::closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

class TlsChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWinsock();
    // A fatal failure in SetUp() keeps the test body from running, so missing certificates show up
    // as one clear message.
    if (!TestCertificates::Get().error().empty()) GTEST_FAIL() << TestCertificates::Get().error();
    std::string error;
    context = TlsContext::Create(&error);
    ASSERT_TRUE(context) << error;
  }
  std::unique_ptr<TlsChannel> open(const TlsEchoServer& server, const std::string& host,
                                   const TlsChannel* resumeFrom = nullptr) {
    // The ASSERT macros return without a value and can't be used in a function that returns one,
    // so these checks report and carry on.
    EXPECT_TRUE(server.running()) << server.error();
    SOCKET s = connectTo(server.port());
    EXPECT_NE(s, INVALID_SOCKET);
    std::unique_ptr<Channel> plain = std::make_unique<PlainChannel>(s);
    // Connect takes the plain channel by reference and empties it on success, so afterwards
    // exactly one of the two pointers holds a channel.
    auto tls = TlsChannel::Connect(plain, *context, host, resumeFrom, &result);
    // A failed handshake hands the plain channel back.
    EXPECT_EQ(tls == nullptr, plain != nullptr);
    return tls;
  }
  std::string roundTrip(TlsChannel& channel, const std::string& text) {
    // A channel may take less than it is given (one TLS record at a time).
    for (size_t sent = 0; sent < text.size();) {
      int n = channel.send(text.data() + sent, static_cast<int>(text.size() - sent));
      if (n <= 0) return "send failed";
      sent += static_cast<size_t>(n);
    }
    std::string got;
    char buf[256];
    // The echo may arrive in several pieces. A close or an error ends the loop early, and the
    // caller's comparison then fails on the short text.
    while (got.size() < text.size()) {
      int n = channel.recv(buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }

  ftptest::TrustTestCa trust;  // before the context, which reads the store once
  std::unique_ptr<TlsContext> context;
  // Overwritten by each open(), so a test with several connections must check it before opening
  // the next.
  TlsConnectResult result;
};

struct CertificateCase {
  const char* name;
  Kind kind;
  const char* host;
  const char* verifyError;  // empty: verified
};

class TlsVerification : public TlsChannelTest, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(TlsVerification, ShowsWhetherTheCertificateVerifiesForTheHostGiven) {
  const CertificateCase& c = GetParam();
  TlsEchoServer server(c.kind);
  auto channel = open(server, c.host);
  // A certificate that fails to verify still gives a working channel. The caller has to look at
  // verified() to decide whether to go on.
  ASSERT_TRUE(channel) << result.error;
  EXPECT_EQ(result.failedStep, TlsStep::None);
  EXPECT_EQ(channel->verifyError(), c.verifyError);
  EXPECT_EQ(channel->verified(), std::string(c.verifyError).empty());
  // Trusted or not, the certificate is there to be shown, and the fingerprint
  // is the one openssl prints for the file.
  EXPECT_EQ(channel->peerCertificate().sha256, TestCertificates::Get().sha256(c.kind));
  EXPECT_NE(channel->peerCertificate().subject.find("CN="), std::string::npos);
  EXPECT_FALSE(channel->peerCertificate().notAfter.empty());
  EXPECT_EQ(roundTrip(*channel, "ping\r\n"), "ping\r\n");
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsVerification,
    ::testing::Values(CertificateCase{"TrustedByAddress", Kind::Trusted, "127.0.0.1", ""},
                      CertificateCase{"TrustedByName", Kind::Trusted, "localhost", ""},
                      CertificateCase{"AnotherAddress", Kind::Trusted, "127.0.0.2", "IP address mismatch"},
                      CertificateCase{"AnotherName", Kind::Trusted, "ftp.example.invalid", "hostname mismatch"},
                      CertificateCase{"UnknownCa", Kind::UnknownCa, "127.0.0.1",
                                      "unable to get local issuer certificate"},
                      CertificateCase{"WrongHost", Kind::WrongHost, "127.0.0.1", "IP address mismatch"},
                      CertificateCase{"Expired", Kind::Expired, "127.0.0.1", "certificate has expired"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(TlsChannelTest, NamesTheProtocolAndCipherAndTheIssuer) {
  TlsEchoServer server(Kind::Trusted);
  auto channel = open(server, "127.0.0.1");
  ASSERT_TRUE(channel) << result.error;
  EXPECT_EQ(channel->protocol(), "TLSv1.3");
  EXPECT_FALSE(channel->cipher().empty());
  EXPECT_EQ(channel->peerCertificate().issuer, "CN=Ferrix Test CA");
  EXPECT_EQ(channel->peerCertificate().subject, "CN=trusted server,O=Ferrix Tests");
}

TEST_F(TlsChannelTest, KeepsALargeTransferWholeBothWays) {
  TlsEchoServer server(Kind::Trusted);
  auto channel = open(server, "127.0.0.1");
  ASSERT_TRUE(channel) << result.error;
  std::string big;
  // Running numbers make a lost, repeated or swapped piece visible. The text ends at 300002 bytes.
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + ",";
  // Sent and read in turns, so neither side's buffers fill up.
  std::string got;
  // A TLS record holds at most 16384 bytes of data, so a piece of 20000 needs more than one. There
  // are fifteen full pieces and a last one of 2 bytes.
  for (size_t at = 0; at < big.size(); at += 20000) got += roundTrip(*channel, big.substr(at, 20000));
  EXPECT_EQ(got, big);
}

TEST_F(TlsChannelTest, BytesLeftInsideARecordAreBufferedNotOnTheSocket) {
  TlsEchoServer server(Kind::Trusted);
  auto channel = open(server, "127.0.0.1");
  ASSERT_TRUE(channel) << result.error;
  ASSERT_EQ(channel->send("BURST\n", 6), 6);
  char buf[4] = {};
  ASSERT_EQ(channel->recv(buf, 4), 4);  // "one\n" of "one\ntwo\n"
  // The second line has already been taken off the socket, so waiting for the socket to become
  // readable could hang. A caller must ask hasBuffered() first.
  EXPECT_TRUE(channel->hasBuffered());
  ASSERT_EQ(channel->recv(buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "two\n");
  EXPECT_FALSE(channel->hasBuffered());
}

TEST_F(TlsChannelTest, ASecondConnectionResumesTheFirstOnesSession) {
  TlsEchoServer server(Kind::Trusted);
  auto control = open(server, "127.0.0.1");
  ASSERT_TRUE(control) << result.error;
  // The TLS 1.3 tickets arrive with the first bytes read.
  EXPECT_EQ(roundTrip(*control, "hello\n"), "hello\n");
  // The first channel is passed as a bare pointer, so it has to stay alive during this call.
  auto data = open(server, "127.0.0.1", control.get());
  ASSERT_TRUE(data) << result.error;
  EXPECT_TRUE(data->sessionReused());
  EXPECT_EQ(result.failedStep, TlsStep::None);

  // Without a session to offer, nothing is resumed; offered one the server
  // does not know (another context's), the step that failed is named.
  auto fresh = open(server, "127.0.0.1");
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->sessionReused());
  TlsEchoServer otherServer(Kind::Trusted);
  auto stranger = open(otherServer, "127.0.0.1", control.get());
  ASSERT_TRUE(stranger);
  EXPECT_FALSE(stranger->sessionReused());
  // A refused session does not fail the connection: a full handshake takes its place and the
  // channel is returned. failedStep can therefore be set beside a usable channel, and a caller
  // that insists on reuse must check it.
  EXPECT_EQ(result.failedStep, TlsStep::SessionReuse);
  EXPECT_STREQ(TlsStepName(result.failedStep), "data-connection reuse");
}

TEST_F(TlsChannelTest, AServerBelowTls12FailsTheHandshake) {
  TlsEchoServer server(Kind::Trusted, "old");
  auto channel = open(server, "127.0.0.1");
  EXPECT_FALSE(channel);
  EXPECT_EQ(result.failedStep, TlsStep::Handshake);
  EXPECT_FALSE(result.error.empty());
}

TEST_F(TlsChannelTest, ASilentServerHoldsTheHandshakeUntilTheWaitIsCancelled) {
  TlsEchoServer server(Kind::Trusted, "silent");
  int slices = 0;
  PollBlockingWait wait([&] {
    // Called once per slice of the wait, here 1 ms long. The fifth call cancels, which shows that
    // the handshake waits through the installed wait.
    if (++slices == 5) WSACancelBlockingCall();
  }, 1);
  InstallBlockingWait(&wait);
  auto channel = open(server, "127.0.0.1");
  // The installed pointer refers to a local object, so it is taken out before that object goes out
  // of scope.
  InstallBlockingWait(nullptr);
  EXPECT_FALSE(channel);
  EXPECT_EQ(result.failedStep, TlsStep::Handshake);
  EXPECT_EQ(result.socketError, WSAEINTR);
  EXPECT_FALSE(WSAIsBlocking());
}

TEST_F(TlsChannelTest, CloseSendsTheCloseNoticeAndLeavesNoSocket) {
  TlsEchoServer server(Kind::Trusted);
  auto channel = open(server, "127.0.0.1");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->close(), 0);
  EXPECT_EQ(channel->socket(), INVALID_SOCKET);
  // Closing again is harmless and also reports 0.
  EXPECT_EQ(channel->close(), 0);
}

}  // namespace
