// FTP over TLS against real servers on loopback: vsftpd requiring TLS for
// logons and data with session reuse, vsftpd in implicit mode, pyftpdlib's
// TLS handler, and a server without TLS. Then the certificate cases, each
// through the certificate question the engine asks.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/tls_session.h"
#include "ports/certificate_port.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/tls_fixtures.h"
#include "transfer/receive.h"
#include "transfer/send.h"

namespace {

using ftptest::RealFtpServer;
using ftptest::TestCertificates;
using Cert = TestCertificates::Kind;

// Plays the user at the certificate question: it keeps a copy of the question and returns a preset
// answer at once, so no logon waits for a person. The answer starts as Refuse, so a test that
// expects no question loses its logon if one is asked.
class FakeCertificates : public CertificatePort {
 public:
  CertificateTrust askTrust(const CertificateQuestion& q) override {
    asked.push_back(q);
    return answer;
  }
  CertificateTrust answer = CertificateTrust::Refuse;
  std::vector<CertificateQuestion> asked;
};

// Tests call Start first, then LogOn, then Receive or Send. Start fills currentProfile from the
// running server, LogOn puts the socket into the shared control state, and the transfers and
// TearDown take it from there.
class TlsTransferTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // A fatal failure leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which therefore copes with a null server and a socket of -1.
    ASSERT_TRUE(TestCertificates::Get().error().empty()) << TestCertificates::Get().error();
    InstallCertificatePort(&certificates);
    writeIni("");
    // Real time, so that a server that stops answering times the test out.
    platform::InstallTimerService(&realTime);
  }
  void TearDown() override {
    // QUIT has to go out while the server still runs, so this stands before server.reset(). After
    // a failed logon the socket is -1 and nothing is sent.
    if (control.controlSocket != -1) {
      FtpCommand(control.controlSocket, "QUIT");
      control.controlSocket = CloseSocketLogged(control.controlSocket);
    }
    if (HasFailure())
      for (const std::string& line : logLines()) std::cerr << "  log: " << line << "\n";
    server.reset();
    // The engine holds a pointer to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    InstallCertificatePort(nullptr);
    EngineTest::TearDown();
  }
  // False when the test ends here (skipped or failed).
  bool Start(RealFtpServer::Kind kind, Cert cert, bool implicit = false, bool tls = true) {
    RealFtpServer::Options options;
    // Sets vsftpd's pause before it reports a failed login to zero.
    options.vsftpdConfig = {"delay_failed_login=0"};
    // With tls false no certificate is handed over, which is how the plain FTP test gets a server
    // without TLS.
    if (tls) options.tlsCertificate = TestCertificates::Get().pemFile(cert);
    options.implicitTls = implicit;
    server = std::make_unique<RealFtpServer>(kind, options);
    // GoogleTest's skip and fatal assertions return from the enclosing function and need one that
    // returns void. Start returns bool, hence the lambda. Such a return ends only the lambda, so
    // the next line asks for the outcome.
    [this] { FTPTEST_START_OR_SKIP(*server); }();
    if (IsSkipped() || HasFatalFailure()) return false;
    currentProfile.host = server->host();
    currentProfile.port = server->port();
    currentProfile.userId = server->user();
    currentProfile.password = server->password();
    // A test that wants active mode overwrites this after Start and before LogOn.
    currentProfile.passive = 1;
    currentProfile.timeout = 10;
    return true;
  }
  // Returns -1 when the logon fails. The result is stored even then, so TearDown knows that there
  // is no session to end.
  SOCKET LogOn(uint16_t choice) {
    currentProfile.tls = choice;
    control.controlSocket = LogonWithRetries(currentProfile);
    return control.controlSocket;
  }
  // Needs a successful LogOn before it. The tests expect 2, the first digit of an FTP reply that
  // reports completion; 'I' asks for a binary transfer, so the bytes can be compared exactly.
  int Receive(const std::string& remote, const std::string& local) {
    DataTransferRequest request(TransferDirection::Receive, "RETR " + remote, local, 'I');
    return ReceiveToFile(control.controlSocket, request).asClass();
  }
  int Send(const std::string& local, const std::string& remote) {
    DataTransferRequest request(TransferDirection::Send, "STOR " + remote, local, 'I');
    return SendFromFile(control.controlSocket, request).asClass();
  }
  // Looks in the server's own log, so what was or was not sent is judged from the far end and not
  // from the engine's account.
  bool serverSaw(const std::string& text) const { return server->log().find(text) != std::string::npos; }

  ftptest::TrustTestCa trust;
  FakeCertificates certificates;
  platform::ClockTimerService realTime{platform::ClockTimerService::Clock::Steady};
  std::unique_ptr<RealFtpServer> server;
};

// Writes the multiples of 7919 one to a line ("0", "7919", "15838" and so on) and cuts the text to
// exactly n bytes. The lines differ, so a lost, repeated or misplaced block shows when the
// contents are compared.
std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; s.size() < n; ++i) s += std::to_string(i * 7919) + "\n";
  s.resize(n);
  return s;
}

// Passive and active, with vsftpd refusing clear logons and data
// and any data connection that does not resume the control connection's session.
class VsftpdRequiringTls : public TlsTransferTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VsftpdRequiringTls, LogsOnReceivesAndSendsInTls) {
  // Start has already recorded the skip or the failure, so returning is enough.
  if (!Start(RealFtpServer::Kind::Vsftpd, Cert::Trusted)) return;
  currentProfile.passive = GetParam() ? 1 : 0;
  ASSERT_NE(LogOn(kTlsRequired), -1) << server->log();
  EXPECT_TRUE(certificates.asked.empty());
  // The entries are patterns, hence the escaped dots. Their order matters: the handshake comes
  // between AUTH TLS and USER, so the name and password travel encrypted, and PBSZ comes before
  // PROT. The log shows the password only as xxxxxx.
  ExpectLogInOrder({"AUTH TLS", "234 .*", "TLS connection: TLSv1\\.3, .+", "USER .*", "PASS xxxxxx", "230 .*",
                    "PBSZ 0", "200 .*", "PROT P", "200 .*"});
  EXPECT_EQ(fake.title, "Ferrix 127.0.0.1 (TLSv1.3)");

  // 3 << 20 is 3,145,728 bytes. A TLS record carries at most 16,384, so the data needs at least
  // 192 records and cannot pass in a single read.
  const std::string bytes = Pattern(3 << 20);
  ASSERT_TRUE(server->putFile("down.bin", bytes));
  EXPECT_EQ(Receive("down.bin", dir + "/down.bin"), 2) << server->log();
  EXPECT_EQ(readFile(dir + "/down.bin"), bytes);
  { std::ofstream(dir + "/up.bin", std::ios::binary) << bytes; }
  // The temporary stream above is destroyed at the end of its statement, so the file is complete
  // on disk before Send opens it.
  EXPECT_EQ(Send(dir + "/up.bin", "up.bin"), 2) << server->log();
  EXPECT_EQ(server->readFile("up.bin"), bytes);
  // One line for the download and one for the upload; a data connection with a fresh session would
  // leave the count short.
  EXPECT_EQ(LogCount("TLS data connection: TLSv1\\.3, .+, session reused"), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, VsftpdRequiringTls, ::testing::Values(true, false),
                         [](const auto& p) { return std::string(p.param ? "Passive" : "Active"); });

TEST_F(TlsTransferTest, ImplicitTlsFromTheFirstByte) {
  if (!Start(RealFtpServer::Kind::Vsftpd, Cert::Trusted, true)) return;
  ASSERT_NE(LogOn(kTlsImplicit), -1) << server->log();
  // In implicit mode the handshake precedes even the 220 greeting, so there is no AUTH TLS to
  // send. PROT P still follows the logon.
  ExpectLogInOrder({"TLS connection: TLSv1\\.3, .+", "220 .*", "USER .*", "PROT P", "200 .*"});
  EXPECT_FALSE(LogHas("AUTH TLS"));
  ASSERT_TRUE(server->putFile("a.txt", "implicit\n"));
  EXPECT_EQ(Receive("a.txt", dir + "/a.txt"), 2) << server->log();
  EXPECT_EQ(readFile(dir + "/a.txt"), "implicit\n");
}

TEST_F(TlsTransferTest, PyftpdlibsTlsHandlerWhenOfferedBothWays) {
  if (!Start(RealFtpServer::Kind::Pyftpdlib, Cert::Trusted)) return;
  ASSERT_NE(LogOn(kTlsWhenOffered), -1) << server->log();
  ASSERT_TRUE(server->putFile("p.bin", Pattern(100000)));
  EXPECT_EQ(Receive("p.bin", dir + "/p.bin"), 2) << server->log();
  EXPECT_EQ(readFile(dir + "/p.bin"), Pattern(100000));
  const std::string bytes = Pattern(3 << 20);
  { std::ofstream(dir + "/up.bin", std::ios::binary) << bytes; }
  EXPECT_EQ(Send(dir + "/up.bin", "up.bin"), 2) << server->log();
  EXPECT_EQ(server->readFile("up.bin"), bytes);
  // The pattern leaves version and session reuse open, unlike the vsftpd test: here it only
  // matters that both data connections used TLS.
  EXPECT_EQ(LogCount("TLS data connection: .+"), 2);
}

TEST_F(TlsTransferTest, AServerWithoutTlsGoesOnInPlainWhenOfferedAndEndsWhenRequired) {
  if (!Start(RealFtpServer::Kind::Pyftpdlib, Cert::Trusted, false, false)) return;
  ASSERT_NE(LogOn(kTlsWhenOffered), -1) << server->log();
  EXPECT_EQ(LogCount("The server does not offer TLS; going on in plain FTP"), 1);
  EXPECT_EQ(fake.title, "Ferrix 127.0.0.1");
  // Ends the plain session so that the second logon starts from nothing. The log is not cleared,
  // which matters for the USER count below.
  CloseSessionSockets();

  // Required: the session ends before USER, so the password never goes out.
  EXPECT_EQ(LogOn(kTlsRequired), -1);
  EXPECT_EQ(control.connected, 0);
  // LogHas takes a pattern, so the parentheses are escaped; the next line compares the same
  // sentence as plain text.
  EXPECT_TRUE(LogHas("The server refused TLS \\(AUTH TLS\\), and this profile requires it: not logging on"));
  EXPECT_EQ(tlsSession.failure, "The server refused TLS (AUTH TLS), and this profile requires it: not logging on");
  // The one USER belongs to the first, plain logon. A second would mean that the refused session
  // had gone on to log on.
  EXPECT_EQ(LogCount("USER .*"), 1);
}

// The certificate cases, each against pyftpdlib's TLS handler with that
// certificate: whether the user is asked, what they are shown, and what their
// answer does.
struct CertificateCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Cert cert;
  const char* kept;  // "" none, "own" its own fingerprint, "other" another one
  // Where no question is expected this is Refuse, so the logon can succeed only if the engine
  // decides without asking.
  CertificateTrust answer;
  bool asked;
  bool loggedOn;
  // OpenSSL's wording for the failed check. It must equal the question's reason and also appear in
  // the stored failure text.
  const char* reason;
};

class CertificateTrustTest : public TlsTransferTest, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateTrustTest, AsksOnlyAboutWhatDoesNotVerifyAndKeepsWhatItIsTold) {
  const CertificateCase& c = GetParam();
  if (!Start(RealFtpServer::Kind::Pyftpdlib, c.cert)) return;
  const std::string own = TestCertificates::Get().sha256(c.cert);
  // "other" borrows the fingerprint of the Trusted certificate, so a case that uses it must
  // present a different one.
  const std::string other = TestCertificates::Get().sha256(Cert::Trusted);
  // Fingerprints are kept by host and port. The port is known only once the server runs, so this
  // comes after Start, and it must come before LogOn to have an effect.
  if (std::string(c.kept) == "own") KeepFingerprint("127.0.0.1", server->port(), own);
  if (std::string(c.kept) == "other") KeepFingerprint("127.0.0.1", server->port(), other);
  certificates.answer = c.answer;

  EXPECT_EQ(LogOn(kTlsRequired) != -1, c.loggedOn) << server->log();
  // Fatal on purpose of the next step: asked[0] may be read only if a question was recorded.
  ASSERT_EQ(certificates.asked.size(), c.asked ? 1u : 0u);
  if (c.asked) {
    const CertificateQuestion& q = certificates.asked[0];
    EXPECT_EQ(q.host, "127.0.0.1");
    EXPECT_EQ(q.port, server->port());
    EXPECT_EQ(q.reason, c.reason);
    EXPECT_EQ(q.sha256, own);
    EXPECT_NE(q.subject.find("CN="), std::string::npos);
    EXPECT_FALSE(q.issuer.empty());
    EXPECT_FALSE(q.notBefore.empty());
    // The question carries the old fingerprint only if a different one was kept, so the user can
    // be told of a change; otherwise the field is empty.
    EXPECT_EQ(q.keptSha256, std::string(c.kept) == "other" ? other : "");
  }
  // Refused: no USER, so no password, went out; the reason is kept for the box.
  if (!c.loggedOn) {
    EXPECT_FALSE(serverSaw("USER "));
    EXPECT_NE(tlsSession.failure.find(std::string("TLS certificate verification failed for 127.0.0.1: ") + c.reason),
              std::string::npos);
    if (std::string(c.kept) == "other") {
      EXPECT_NE(tlsSession.failure.find("the certificate has changed"), std::string::npos);
    }
  }
  const std::string keptNow = KeptFingerprint("127.0.0.1", server->port());
  if (c.answer == CertificateTrust::Always && c.asked) {
    EXPECT_EQ(keptNow, own);
  }
  // Trusting once lets this logon through but stores nothing, so the fingerprint looked up
  // afterwards is still empty.
  if (c.answer == CertificateTrust::Once && std::string(c.kept).empty()) {
    EXPECT_EQ(keptNow, "");
  }
}

// KeptFingerprint logs on although its issuer is unknown and the answer is Refuse: a matching
// fingerprint settles the matter before a question arises. ChangedFingerprint still reports the
// verification error as its reason; the change is told separately, in the failure text.
INSTANTIATE_TEST_SUITE_P(
    Certificates, CertificateTrustTest,
    ::testing::Values(
        CertificateCase{"Trusted", Cert::Trusted, "", CertificateTrust::Refuse, false, true, ""},
        CertificateCase{"UnknownCaRefused", Cert::UnknownCa, "", CertificateTrust::Refuse, true, false,
                        "unable to get local issuer certificate"},
        CertificateCase{"UnknownCaTrustedOnce", Cert::UnknownCa, "", CertificateTrust::Once, true, true,
                        "unable to get local issuer certificate"},
        CertificateCase{"WrongHostTrustedAlways", Cert::WrongHost, "", CertificateTrust::Always, true, true,
                        "IP address mismatch"},
        CertificateCase{"ExpiredRefused", Cert::Expired, "", CertificateTrust::Refuse, true, false,
                        "certificate has expired"},
        CertificateCase{"KeptFingerprint", Cert::UnknownCa, "own", CertificateTrust::Refuse, false, true, ""},
        CertificateCase{"ChangedFingerprint", Cert::Expired, "other", CertificateTrust::Refuse, true, false,
                        "certificate has expired"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
