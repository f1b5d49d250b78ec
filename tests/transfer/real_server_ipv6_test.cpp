// IPv6 against real servers on ::1: pyftpdlib and vsftpd (listen_ipv6), a
// listing, a file received and one sent, passive (EPSV) and active (EPRT),
// plain and in TLS (PROT P). A machine that cannot bind ::1 skips them and
// says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

#include "core/config_store.h"
#include "core/session_profile.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/tls_session.h"
#include "listing/file_pane.h"
#include "listing/remote_listing.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/real_server_test.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/tls_fixtures.h"
#include "transfer/receive.h"
#include "transfer/send.h"

namespace {

using ftptest::RealFtpServer;
using Kind = RealFtpServer::Kind;

struct Ipv6Case {
  Kind kind;
  bool passive;
  bool tls;
};

std::string NameOf(const ::testing::TestParamInfo<Ipv6Case>& p) {
  return std::string(p.param.kind == Kind::Pyftpdlib ? "pyftpdlib" : "vsftpd") + (p.param.tls ? "Tls" : "") +
         (p.param.passive ? "Epsv" : "Eprt");
}

class RealServerIpv6 : public RealServerTest, public ::testing::WithParamInterface<Ipv6Case> {
 protected:
  void SetUp() override {
    RealServerTest::SetUp();
    temporaryFilesInDir();
    settings.VERBOSE = 1;
    writeIni("");
    // Real time, so that a server that stops answering times the test out.
    platform::InstallTimerService(&realTime);
    RealFtpServer::Options options;
    options.ipv6 = true;
    if (GetParam().tls) {
      ASSERT_TRUE(ftptest::TestCertificates::Get().error().empty()) << ftptest::TestCertificates::Get().error();
      options.tlsCertificate = ftptest::TestCertificates::Get().pemFile(ftptest::TestCertificates::Kind::Trusted);
    }
    if (!StartServer(GetParam().kind, options)) return;
    currentProfile.passive = GetParam().passive ? 1 : 0;
    currentProfile.tls = GetParam().tls ? kTlsRequired : kTlsPlain;
    currentProfile.timeout = 10;
  }

  ftptest::TrustTestCa trust;
  platform::ClockTimerService realTime{platform::ClockTimerService::Clock::Steady};
};

TEST_P(RealServerIpv6, ListsReceivesAndSendsOverIpv6) {
  const std::string bytes = ftptest::patternBytes(3, 1u << 20);
  ASSERT_TRUE(server->putFile("down.bin", bytes));
  ASSERT_TRUE(server->makeDirectory("sub"));
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << server->log();
  EXPECT_TRUE(LogHas(R"(Connected to ::1 port \d+)"));

  FetchRemoteListing();
  const auto& files = remotePane.fileList.entries();
  EXPECT_NE(std::find(files.begin(), files.end(), "down.bin"), files.end()) << server->log();
  const auto& dirs = remotePane.dirList.entries();
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "sub"), dirs.end());

  DataTransferRequest down(TransferDirection::Receive, "RETR down.bin", dir + "/down.bin", 'I');
  ASSERT_EQ(ReceiveToFile(control.controlSocket, down).asClass(), 2) << server->log();
  EXPECT_TRUE(readFile(dir + "/down.bin") == bytes);
  { std::ofstream(dir + "/up.bin", std::ios::binary) << bytes; }
  DataTransferRequest up(TransferDirection::Send, "STOR up.bin", dir + "/up.bin", 'I');
  ASSERT_EQ(SendFromFile(control.controlSocket, up).asClass(), 2) << server->log();
  EXPECT_TRUE(server->readFile("up.bin") == bytes);

  // Three data connections, each the way PASVMODE asks for; PASV and PORT
  // cannot name an IPv6 address and never go out.
  EXPECT_EQ(LogCount(GetParam().passive ? "EPSV" : R"(EPRT \|2\|::1\|\d+\|)"), 3);
  EXPECT_FALSE(LogHas("PASV|PORT .*"));
  // vsftpd refuses a data connection that does not resume the control
  // connection's TLS session (require_ssl_reuse).
  const bool reused = GetParam().kind == Kind::Vsftpd;
  if (GetParam().tls) {
    EXPECT_EQ(LogCount(reused ? "TLS data connection: .+, session reused" : "TLS data connection: .+"), 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerIpv6,
                         ::testing::Values(Ipv6Case{Kind::Pyftpdlib, true, false},
                                           Ipv6Case{Kind::Pyftpdlib, false, false},
                                           Ipv6Case{Kind::Vsftpd, true, false},
                                           Ipv6Case{Kind::Vsftpd, false, false},
                                           Ipv6Case{Kind::Pyftpdlib, true, true},
                                           Ipv6Case{Kind::Pyftpdlib, false, true},
                                           Ipv6Case{Kind::Vsftpd, true, true},
                                           Ipv6Case{Kind::Vsftpd, false, true}),
                         NameOf);

}  // namespace
