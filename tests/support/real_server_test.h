// Tests against a real server (tests/support/real_ftp_server.h): one started
// for each test, the current profile pointed at its account, and whatever the
// test leaves connected ended with QUIT.
#pragma once

#include <memory>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/real_ftp_server.h"

class RealServerTest : public EngineTest {
 protected:
  // From SetUp, after EngineTest::SetUp. False when the test ends here:
  // skipped when this kind cannot run on the machine, failed when it should
  // have started and did not.
  bool StartServer(ftptest::RealFtpServer::Kind kind, ftptest::RealFtpServer::Options options = {});
  void TearDown() override;

  std::string serverLog() const { return server ? server->log() : ""; }

  std::unique_ptr<ftptest::RealFtpServer> server;
};
