/*
 * Connects the engine's own control connection to a scripted server and checks what passed between
 * them. StartServer() must come before Connect(), which needs the server's port; Serve() does
 * both. EndServer() closes the client's sockets, waits for the script to end and demands that no
 * errors were recorded.
 */
#include "tests/support/wire_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/config_store.h"
#include "ftp/control_connection.h"

namespace ftptest {

std::vector<std::string> CommandsOf(const std::vector<Step>& steps) {
  std::vector<std::string> commands;
  for (const Step& step : steps) commands.push_back(step.expect);
  return commands;
}

std::vector<Step> Join(std::vector<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

void ExpectScriptPlayed(ScriptedFtpServer& server, const std::vector<Step>& steps) {
  // Waiting first lets the server finish, so that the two lists are complete when compared.
  EXPECT_TRUE(server.waitDone(5000));
  EXPECT_EQ(server.received(), CommandsOf(steps));
  EXPECT_THAT(server.errors(), ::testing::IsEmpty());
}

}  // namespace ftptest

void ScriptedServerTest::SetUp() {
  EngineTest::SetUp();
  settings.VERBOSE = 1;
}

void ScriptedServerTest::TearDown() {
  EndServer();
  EngineTest::TearDown();
}

void ScriptedServerTest::StartServer(std::vector<ftptest::Step> steps, ftptest::Options options) {
  serverHost = options.ipv6 ? "::1" : "127.0.0.1";
  server = std::make_unique<ftptest::ScriptedFtpServer>(ftptest::greeted(std::move(steps)), options);
}

void ScriptedServerTest::Connect(const char* from) {
  SOCKET s;
  if (from) {
    // With a local address given, the socket is bound to it before connecting, so the server sees
    // the client come from there. This path is IPv4 only.
    s = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 6);
    ASSERT_EQ(winsock::bind(s, winsock::SockAddrIn{2, 0, winsock::inet_addr(from)}), 0);
    ASSERT_EQ(winsock::connect(s, winsock::SockAddrIn{2, htons(server->port()), winsock::inet_addr("127.0.0.1")}), 0);
  } else {
    s = ConnectToHost(serverHost, server->port(), "tcp");
  }
  ASSERT_NE(s, -1);
  control.controlSocket = s;
  control.connected = 1;
  winsock::getsockname(s, &control.localAddress);
  // Takes the "220 ready" greeting off the connection, so the test's first command reads its own
  // reply.
  ASSERT_EQ(ReadReply(s), 2);
}

void ScriptedServerTest::Serve(std::vector<ftptest::Step> steps, ftptest::Options options) {
  StartServer(std::move(steps), options);
  Connect();
}

void ScriptedServerTest::EndServer() {
  // The client's sockets close before the wait, since the server counts a script as done only once
  // its connection is closed.
  control.dataSocket = CloseSocketLogged(control.dataSocket);
  control.listenSocket = CloseSocketLogged(control.listenSocket);
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  // A test may call EndServer() itself: the pointer is then null when TearDown() calls it again.
  if (server) {
    EXPECT_TRUE(server->waitDone(5000));
    EXPECT_EQ(server->errors(), std::vector<std::string>{});
  }
  server.reset();
}

void ScriptedServerTest::ExpectTranscript(const std::vector<std::string>& expected) {
  std::vector<std::string> got = server->received();
  bool same = got.size() == expected.size();
  for (size_t i = 0; same && i < got.size(); ++i) {
    const std::string& e = expected[i];
    // A trailing '*' compares only what stands before it, so "PORT *" accepts any line that begins
    // with "PORT ". Expected entries must not be empty, as back() needs a character.
    same = e.back() == '*' ? got[i].compare(0, e.size() - 1, e, 0, e.size() - 1) == 0 : got[i] == e;
  }
  EXPECT_TRUE(same) << "expected " << ::testing::PrintToString(expected) << "\n     got "
                    << ::testing::PrintToString(got);
}

void TransferWireTest::SetUp() {
  ScriptedServerTest::SetUp();
  control.lastTypeSent = 'A';
  onEachWait([this] { clock.advance(10); });
}
