// The logon, the identification and the remote commands against real
// servers (pyftpdlib and vsftpd on 127.0.0.1), checked on the server's disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/real_server_test.h"

namespace {

using ftptest::RealFtpServer;
using ::testing::Contains;

// The && keeps st from being read when stat fails, since it is then unset. A missing path gives
// false, and so does a plain file.
bool isDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes an entry of any kind, file or directory. Any failure of stat counts as absent.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The directory in the PWD reply: the text between the first two double quotes.
std::string quotedDirectory() {
  // Reads the shared control.replyLine, so it must be called right after GetRemoteDir, before
  // another command replaces the line. For 257 "/made" the quotes stand at 4 and 10, and substr(5,
  // 5) gives /made.
  std::string line = control.replyLine;
  size_t open = line.find('"');
  // Without a first quote, npos is carried over into close, so one test below covers a line with
  // no quote and a line with a single one. Both give an empty string.
  size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

// The parameter is the kind of server, so each TEST_P below runs once against pyftpdlib and once
// against vsftpd.
class RealServerSession : public RealServerTest, public ::testing::WithParamInterface<RealFtpServer::Kind> {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so the base must be called by hand, and before the
    // server is started.
    RealServerTest::SetUp();
    StartServer(GetParam());
  }
};

TEST_P(RealServerSession, LogsOnAndIdentifiesTheServer) {
  control.controlSocket = LogonWithRetries(currentProfile);
  // A logon that fails gives -1. The ASSERT stops here because the rest needs a live socket, and
  // the server's own log goes into the failure message.
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  EXPECT_EQ(control.connected, 1);
  std::vector<std::string> log = logLines();
  EXPECT_THAT(log, Contains("PASS xxxxxx"));
  // The masked PASS line alone would not rule out a second line with the real password, so the
  // whole log is searched for it.
  for (const std::string& line : log) EXPECT_EQ(line.find(server->password()), std::string::npos) << line;

  IdentifyFromSyst(control.controlSocket);

  EXPECT_EQ(currentProfile.hostType, kHostUnix);
  EXPECT_THAT(logLines(), Contains("Host type (2): UNIX (standard)"));
  EXPECT_EQ(serverCaps.canMakeDir, 1);
  EXPECT_EQ(serverCaps.canRemoveDir, 1);
  EXPECT_EQ(serverCaps.canRename, 1);
  EXPECT_EQ(serverCaps.canDelete, 1);
  // The vector comparison fixes the order of the calls as well: make directory, remove directory,
  // rename, delete.
  EXPECT_EQ(fake.enabled, (std::vector<std::pair<int, bool>>{{936, true}, {938, true}, {948, true}, {946, true}}));
  // The HELP scan read its whole reply: the next command gets its own.
  EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2);
  EXPECT_EQ(control.lastReplyCode, 200);
}

TEST_P(RealServerSession, WrongPasswordFails) {
  // The prefix makes the password differ from the real one, whatever that is.
  currentProfile.password = "not-" + server->password();

  control.controlSocket = LogonWithRetries(currentProfile);

  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(control.connected, 0);
  EXPECT_EQ(logLines().back(), "logon failure, so quitting");
}

TEST_P(RealServerSession, DirectoryCommandsChangeTheServersDisk) {
  ASSERT_TRUE(server->putFile("gone.txt", "bye\n"));
  // s is a reference, so the assignment below also stores the new socket in control.controlSocket.
  SOCKET& s = control.controlSocket;
  s = LogonWithRetries(currentProfile);
  ASSERT_NE(s, -1) << serverLog();

  // The commands return the first digit of the reply code: 2 for done, 5 for refused.
  EXPECT_EQ(MakeRemoteDir(s, "made"), 2);
  EXPECT_TRUE(isDirectory(server->pathOf("made")));
  EXPECT_EQ(MakeRemoteDir(s, "made"), 5);  // exists: refused, and no XMKD after a 550

  EXPECT_EQ(ChangeRemoteDir(s, "made"), 2);
  EXPECT_EQ(GetRemoteDir(s), 2);
  EXPECT_EQ(quotedDirectory(), "/made");
  EXPECT_EQ(ChangeRemoteDir(s, ".."), 2);
  EXPECT_EQ(GetRemoteDir(s), 2);
  EXPECT_EQ(quotedDirectory(), "/");

  EXPECT_EQ(DeleteRemoteFile(s, "gone.txt"), 2);
  EXPECT_FALSE(exists(server->pathOf("gone.txt")));
  EXPECT_EQ(DeleteRemoteFile(s, "gone.txt"), 5);

  // The session is back in / by now. From inside made, the relative name would mean /made/made.
  EXPECT_EQ(RemoveRemoteDir(s, "made"), 2);
  EXPECT_FALSE(exists(server->pathOf("made")));

  std::vector<std::string> log = logLines();
  EXPECT_THAT(log, Contains("CDUP"));
  EXPECT_THAT(log, ::testing::Not(Contains("XMKD made"))) << serverLog();
}

// The servers' own FEAT replies, read whole: both list EPSV, EPRT, SIZE,
// MDTM and REST STREAM; only pyftpdlib lists MLST, MFMT and UTF8.
TEST_P(RealServerSession, FeatTellsTheServersFeatures) {
  SOCKET& s = control.controlSocket;
  s = LogonWithRetries(currentProfile);
  ASSERT_NE(s, -1) << serverLog();

  const Reply feat = FtpExchange(s, "FEAT");
  ASSERT_EQ(feat.code, 211);
  // More than two lines means that at least one feature stands between the opening and the closing
  // line.
  ASSERT_GT(feat.lines.size(), 2u);
  FillServerCapsFromFeat(feat);

  // One expected value serves four features. MLSD is among them because an MLST line in the reply
  // counts for both.
  const Feature listsMlst = GetParam() == RealFtpServer::Kind::Pyftpdlib ? Feature::Yes : Feature::No;
  for (Feature f : {serverCaps.epsv, serverCaps.eprt, serverCaps.size, serverCaps.mdtm, serverCaps.restStream})
    EXPECT_EQ(f, Feature::Yes);
  for (Feature f : {serverCaps.mlst, serverCaps.mlsd, serverCaps.mfmt, serverCaps.utf8}) EXPECT_EQ(f, listsMlst);
  EXPECT_EQ(serverCaps.authTls, Feature::No);
  EXPECT_EQ(FtpCommand(s, "NOOP"), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerSession,
                         ::testing::Values(RealFtpServer::Kind::Pyftpdlib, RealFtpServer::Kind::Vsftpd),
                         [](const auto& p) {
                           // The name becomes part of the test name, where gtest accepts no blanks
                           // or punctuation.
                           return p.param == RealFtpServer::Kind::Pyftpdlib ? "Pyftpdlib" : "Vsftpd";
                         });

}  // namespace
