/*
 * Starts a real server for a test and copies its address and account into the current profile,
 * then logs off and stops it in TearDown.
 */
#include "tests/support/real_server_test.h"

#include <gtest/gtest.h>

#include "ftp/control_connection.h"
#include "core/session_profile.h"

bool RealServerTest::StartServer(ftptest::RealFtpServer::Kind kind, ftptest::RealFtpServer::Options options) {
  // A refused logon is answered at once, not after vsftpd's pause.
  options.vsftpdConfig.push_back("delay_failed_login=0");
  server = std::make_unique<ftptest::RealFtpServer>(kind, options);
  // Run in a lambda so that a return inside the macro leaves only the lambda, and the next line
  // can turn the outcome into false.
  [this] { FTPTEST_START_OR_SKIP(*server); }();
  if (IsSkipped() || HasFatalFailure()) return false;
  currentProfile.host = server->host();
  currentProfile.port = server->port();
  currentProfile.userId = server->user();
  currentProfile.password = server->password();
  return true;
}

void RealServerTest::TearDown() {
  if (control.controlSocket != -1) {
    FtpCommand(control.controlSocket, "QUIT");
    control.controlSocket = CloseSocketLogged(control.controlSocket);
  }
  // Comes after QUIT, which needs a server that still runs.
  server.reset();
  EngineTest::TearDown();
}
