// A control connection that dies under an open session, on the wire against
// the scripted server: the next command finds it within the session time-out,
// the session is closed as Close closes it (no QUIT into the dead
// connection), and the command after that logs on again once and runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "operations/file_operations.h"
#include "listing/file_pane.h"
#include "ports/command_port.h"
#include "ports/commands.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "tests/support/real_server_test.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "transfer/transfer_mode.h"

namespace {

using namespace ftptest;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;
using Lines = std::vector<std::string>;

const std::string kListing =
    "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 sub\r\n"
    "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 a.txt\r\n"
    "-rw-r--r-- 1 ftp ftp 2 Dec 24 10:30 b.txt\r\n";


const std::vector<Step> kLogon = {on("USER joe", "331 password\r\n"), on("PASS pw", "230 in\r\n")};
// A listing of /pub as a new connection makes it: identified first.
const std::vector<Step> kListPub = {on("PWD", "257 \"/pub\" is the current directory\r\n"),
                                    on("SYST", "215 UNIX Type: L8\r\n"),
                                    on("HELP", "214 ok\r\n"),
                                    {"PASV", {pasv()}},
                                    {"LIST", {reply("150 listing\r\n"), dataSend(kListing), dataClose(),
                                              reply("226 done\r\n")}}};

class DeadConnectionTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    temporaryFilesInDir();
    SetHostDialog([] { return 1; });
    editProfile.host = "127.0.0.1";
    editProfile.userId = "joe";
    editProfile.password = "pw";
    editProfile.passive = 1;
    editProfile.remoteDir = "/pub";
    onEachWait([this] {
      clock.advance(1000);
      if (cancelAtMs && clock.tickCount() - start >= *cancelAtMs) {
        cancelAtMs.reset();
        DispatchCommand(kCancelCommand);  // the cancel button, while the call waits
      }
    });
  }

  // Connection 1 logs on and lists /pub, then meets `death` at its next
  // command; later connections are the logons again.
  void StartSession(std::vector<Action> death, std::vector<Script> later) {
    std::vector<Script> scripts = {
        greeted(Join({kLogon, {on("CWD /pub", "250 ok\r\n")}, kListPub, {{"PWD", std::move(death)}}}))};
    for (Script& s : later) scripts.push_back(std::move(s));
    server = std::make_unique<ScriptedFtpServer>(std::move(scripts));
    editProfile.port = server->port();
    DispatchCommand(kConnectCommand);
    ASSERT_NE(control.controlSocket, -1);
    ASSERT_EQ(remotePane.fileList.count(), 2);
    ASSERT_EQ(fake.title, "Ferrix 127.0.0.1");
  }

  // What Close leaves: no socket, the title without the host, the connect
  // button's own caption, an empty remote pane with its buttons off.
  void ExpectClosed() {
    EXPECT_EQ(control.controlSocket, -1);
    EXPECT_EQ(control.connected, 0);
    EXPECT_EQ(control.busyCount, 0);
    EXPECT_EQ(fake.title, kMainCaption);
    EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, kConnectCaption}));
    EXPECT_EQ(remotePane.dirList.count() + remotePane.fileList.count(), 0);
    EXPECT_EQ(fake.remoteDir, "");
    for (int c : {kRemoteChgDirCommand, kReceiveFilesCommand, kRemoteRefreshCommand})
      EXPECT_EQ(fake.lastEnabled(c), false) << c;
  }

  uint32_t start = 0;
  std::optional<uint32_t> cancelAtMs;
};

TEST_F(DeadConnectionTest, TheNextCommandFindsItClosesTheSessionAndTheOneAfterLogsOnAgain) {
  struct Case {
    const char* name;
    std::vector<Action> death;
    std::optional<uint32_t> cancelAtMs;
    const char* reason;
    uint32_t minMs, maxMs;  // how long the refresh that found it took
  } cases[] = {
      {"reset", {resetControl()}, std::nullopt, "connection reset", 0, 4000},
      {"closed by the server", {closeControl()}, std::nullopt, "closed by the server", 0, 4000},
      {"silently dropped", {silence()}, std::nullopt, "no reply within 65 secs", 65000, 66000},
      {"cancelled while it waits", {silence()}, 20000, "cancelled", 20000, 21000},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMessageLog();
    // The host type stays as identified, so the new connection asks no SYST.
    const std::vector<Step> again = Join({kLogon, {on("CWD /pub", "250 ok\r\n")}, {kListPub[0]},
                                          {kListPub.begin() + 2, kListPub.end()}, {on("QUIT", "221 bye\r\n")}});
    StartSession(c.death, {greeted(again)});

    start = clock.tickCount();
    cancelAtMs = c.cancelAtMs;
    DispatchCommand(kRemoteRefreshCommand);
    const uint32_t took = clock.tickCount() - start;
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
    EXPECT_TRUE(LogHas("Connection to 127\\.0\\.0\\.1 lost \\(" + std::string(c.reason) + "\\); session closed"))
        << ::testing::PrintToString(logLines());
    ExpectClosed();
    // Nothing more went into the dead connection: neither the identification
    // nor a QUIT that could only wait.
    EXPECT_THAT(server->received(), Not(Contains("QUIT")));
    EXPECT_EQ(server->connections(), 1u);

    // The next command logs on once, returns to /pub and runs.
    DispatchCommand(kRemoteRefreshCommand);
    EXPECT_TRUE(LogHas("Logging on to 127\\.0\\.0\\.1 again"));
    EXPECT_NE(control.controlSocket, -1);
    EXPECT_EQ(control.lostSocket, -1);
    EXPECT_EQ(fake.title, "Ferrix 127.0.0.1");
    EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, kCloseCaption}));
    EXPECT_EQ(fake.remoteDir, "/pub");
    EXPECT_EQ(remotePane.fileList.count(), 2);
    EXPECT_EQ(fake.lastEnabled(kRemoteRefreshCommand), true);

    DispatchCommand(kConnectCommand);  // Close
    EXPECT_TRUE(server->waitDone(5000));
    EXPECT_THAT(server->errors(), IsEmpty());
    EXPECT_EQ(server->connections(), 2u);
    std::vector<std::string> got = server->received();
    const Lines second(got.end() - static_cast<long>(again.size()), got.end());
    EXPECT_EQ(second, CommandsOf(again));
    server.reset();
  }
}

TEST_F(DeadConnectionTest, ATransferFindsItWithoutFallingBackToTheActiveWay) {
  ResetMessageLog();
  std::vector<Script> scripts = {greeted(Join({kLogon, {on("CWD /pub", "250 ok\r\n")}, kListPub,
                                               {{"TYPE I", {closeControl()}}}}))};
  server = std::make_unique<ScriptedFtpServer>(std::move(scripts));
  editProfile.port = server->port();
  DispatchCommand(kConnectCommand);
  ASSERT_NE(control.controlSocket, -1);
  transferMode() = 'I';
  remotePane.fileList.setSel(true, remotePane.fileList.findExact("a.txt"));
  ResetMessageLog();

  DispatchCommand(kReceiveFilesCommand);

  ExpectClosed();
  EXPECT_TRUE(LogHas("Connection to 127\\.0\\.0\\.1 lost \\(closed by the server\\); session closed"));
  for (const char* never : {"PASV", "PORT .*", "RETR .*", "QUIT"}) EXPECT_FALSE(LogHas(never)) << never;
  EXPECT_TRUE(server->waitDone(5000));
  EXPECT_THAT(server->errors(), IsEmpty());
  server.reset();
}

TEST_F(DeadConnectionTest, AFailedSecondLogonLeavesTheSessionClosedAndIsNotRepeated) {
  ResetMessageLog();
  StartSession({closeControl()},
               {greeted({on("USER joe", "331 password\r\n"), on("PASS pw", "530 Login incorrect.\r\n")})});
  DispatchCommand(kRemoteRefreshCommand);
  ExpectClosed();

  DispatchCommand(kRemoteRefreshCommand);
  EXPECT_TRUE(LogHas("logon failure, so quitting"));
  ExpectClosed();
  EXPECT_EQ(remotePane.fileList.count(), 0);

  // Once only: the next command finds the session closed and logs on nowhere.
  DispatchCommand(kRemoteRefreshCommand);
  EXPECT_EQ(LogCount("Logging on to 127\\.0\\.0\\.1 again"), 1);
  EXPECT_TRUE(server->waitDone(5000));
  EXPECT_THAT(server->errors(), IsEmpty());
  EXPECT_EQ(server->connections(), 2u);
  server.reset();
}

TEST_F(DeadConnectionTest, TheUsersOwnCloseOrConnectEndsTheOfferToLogOnAgain) {
  for (int command : {kMenuCloseCommand, kConnectCommand}) {
    SCOPED_TRACE(command);
    SetHostDialog([] { return 1; });
    StartSession({closeControl()}, {});
    DispatchCommand(kRemoteRefreshCommand);
    ExpectClosed();
    SetHostDialog([] { return 0; });  // a Connect whose dialog is cancelled
    DispatchCommand(command);
    ResetMessageLog();
    DispatchCommand(kRemoteRefreshCommand);
    EXPECT_FALSE(LogHas("Logging on to .* again"));
    ExpectClosed();
    EXPECT_TRUE(server->waitDone(5000));
    EXPECT_THAT(server->errors(), IsEmpty());
    server.reset();
  }
}

// pyftpdlib killed and started again on the same port under an open
// session: the receive that meets the old connection closes the session, the
// next one logs on to the new server and gets the file.
class RestartedServer : public RealServerTest {};

TEST_F(RestartedServer, TheReceiveThatMeetsItClosesTheSessionAndTheNextLogsOnAgain) {
  if (!StartServer(ftptest::RealFtpServer::Kind::Pyftpdlib)) return;
  temporaryFilesInDir();
  const std::filesystem::path oldDir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  ASSERT_TRUE(server->putFile("a.txt", "first"));
  onEachWait([this] { clock.advance(1000); });
  editProfile = currentProfile;
  editProfile.passive = 1;
  SetHostDialog([] { return 1; });
  DispatchCommand(kConnectCommand);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  ASSERT_NE(remotePane.fileList.findExact("a.txt"), -1);

  ASSERT_EQ(server->restart(), ftptest::RealFtpServer::StartResult::Started) << server->error();
  remotePane.fileList.setSel(true, remotePane.fileList.findExact("a.txt"));
  const uint32_t start = clock.tickCount();
  DispatchCommand(kReceiveFilesCommand);
  EXPECT_LT(clock.tickCount() - start, 5000u);
  EXPECT_TRUE(LogHas("Connection to 127\\.0\\.0\\.1 lost \\(.*\\); session closed")) << ::testing::PrintToString(logLines());
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(fake.title, kMainCaption);
  EXPECT_FALSE(std::filesystem::exists(dir + "/a.txt"));

  // Nothing is listed now, so "<--" asks for the name.
  fake.answers.push_back("a.txt");
  DispatchCommand(kReceiveFilesCommand);
  EXPECT_NE(control.controlSocket, -1) << serverLog();
  EXPECT_EQ(fake.title, "Ferrix 127.0.0.1");
  EXPECT_EQ(readFile(dir + "/a.txt"), "first");
  EXPECT_NE(remotePane.fileList.findExact("a.txt"), -1);
  std::filesystem::current_path(oldDir);
}

}  // namespace
