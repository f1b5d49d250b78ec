// Wire tests against the scripted server: a fixture with the program's
// control connection to it, set up as the logon leaves it, and the checks on
// what the server received that every such test makes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"

namespace ftptest {

// The commands the steps expect, in order.
std::vector<std::string> CommandsOf(const std::vector<Step>& steps);
// The steps of several parts, one after another.
std::vector<Step> Join(std::vector<std::vector<Step>> parts);
// For a server the client has closed on: it finished its script, received
// exactly the steps' commands and found nothing off-script.
void ExpectScriptPlayed(ScriptedFtpServer& server, const std::vector<Step>& steps);

}  // namespace ftptest

class ScriptedServerTest : public EngineTest {
 protected:
  void SetUp() override;
  // Ends the server as EndServer does.
  void TearDown() override;

  // A server that greets with "220 ready" and then plays the steps.
  void StartServer(std::vector<ftptest::Step> steps, ftptest::Options options = {});
  // The control connection to that server, from a chosen local address if
  // one is given; connected, localAddress and the greeting read as after a
  // logon.
  void Connect(const char* from = nullptr);
  void Serve(std::vector<ftptest::Step> steps, ftptest::Options options = {});
  // Closes the program's sockets; the server must then finish with no fault
  // found. The next test step may start another.
  void EndServer();
  // The commands received; an expected line ending in "*" matches any rest.
  void ExpectTranscript(const std::vector<std::string>& expected);

  std::unique_ptr<ftptest::ScriptedFtpServer> server;
  const char* serverHost = "127.0.0.1";
};

// The transfers' wire tests: a new connection's type A, and time that passes
// slowly while the program waits, so that a wait nothing would end (a fault
// under test) ends at the reply time-out and never hangs.
class TransferWireTest : public ScriptedServerTest {
 protected:
  void SetUp() override;
};
