// The pane and session commands against real servers (pyftpdlib and vsftpd on
// 127.0.0.1), checked on the server's disk: connect, make a directory, change
// into it, rename and delete a file there, come back, remove the directory,
// close.
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "operations/file_operations.h"
#include "listing/file_pane.h"
#include "listing/listing_state.h"
#include "ports/commands.h"
#include "ports/prompt_port.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/real_server_test.h"

namespace {

using ftptest::RealFtpServer;

// stat follows symbolic links, and a failed call counts as no directory.
bool IsDirectoryOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// lstat looks at the name itself, so even a dangling link counts as present and a false result
// means the entry is gone.
bool ExistsOnDisk(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class RealServerFileOperations : public RealServerTest, public ::testing::WithParamInterface<RealFtpServer::Kind> {
 protected:
  void SetUp() override {
    RealServerTest::SetUp();
    temporaryFilesInDir();
    settings.VERBOSE = 1;
    settings.DOUPDATE = 1;
    settings.VRFYDEL = 1;
    if (!StartServer(GetParam())) return;
    currentProfile.passive = 1;
    // The profile dialog confirms the server's profile.
    SetHostDialog([] {
      editProfile = currentProfile;
      return 1;
    });
  }

  // Selects the entry of a list and makes it the current item.
  static void Select(ListBox& list, const std::string& text) {
    // A failed ASSERT_NE returns from this helper only: the test goes on with the old selection.
    int index = list.findExact(text);
    ASSERT_NE(index, -1) << text << " in " << ::testing::PrintToString(list.entries());
    // Old selections are dropped first, so the next command acts on this entry alone.
    list.setSel(false, -1);
    list.setSel(true, index);
    list.setCurSel(index);
  }
};

// Each step needs the state left by the one before, so the order matters: the file must be gone
// before its directory can be removed, and the pane must have left that directory.
TEST_P(RealServerFileOperations, MakeEnterRenameDeleteAndRemoveOnTheServersDisk) {
  // The leading hyphen, spaces, quotes and non-ASCII letters must reach the server unchanged as
  // one name.
  const std::string folder = "-Ünï dir 'q'";
  DispatchCommand(kConnectCommand);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  EXPECT_EQ(listingState.currentRemoteDir, "/");
  // The server's HELP named MKD, RMD, RNFR and DELE: the pane buttons follow.
  std::map<int, bool> buttons;
  // A later entry for the same command overwrites an earlier one, so the map holds the last state;
  // a command with no entry reads as false and fails the check.
  for (const auto& [command, on] : fake.enabled) buttons[command] = on;
  EXPECT_TRUE(buttons[kRemoteMkDirCommand]);
  EXPECT_TRUE(buttons[kRemoteChgDirCommand]);

  // Answers are set before the dispatch because the command asks for them while it runs.
  fake.answers = {folder};
  DispatchCommand(kRemoteMkDirCommand);
  ASSERT_TRUE(IsDirectoryOnDisk(server->pathOf(folder))) << serverLog();
  // The file is put there before the pane enters the directory, so the listing fetched on entry
  // shows it.
  ASSERT_TRUE(server->putFile(folder + "/a file.txt", "contents\n"));

  Select(remotePane.dirList, folder);
  DispatchCommand(kRemoteDirListCommand, kListDoubleClick);
  EXPECT_EQ(listingState.currentRemoteDir, "/" + folder);
  ASSERT_EQ(remotePane.fileList.entries(), std::vector<std::string>{"a file.txt"});

  Select(remotePane.fileList, "a file.txt");
  fake.answers = {"-renamed; $(x).txt"};
  DispatchCommand(kRemoteRenameCommand);
  // The old name gone and the contents under the new one together show a move, not a copy.
  EXPECT_FALSE(ExistsOnDisk(server->pathOf(folder + "/a file.txt")));
  EXPECT_EQ(server->readFile(folder + "/-renamed; $(x).txt"), "contents\n") << serverLog();
  // The pane must already show the new name, since the next step selects by it.
  ASSERT_EQ(remotePane.fileList.entries(), std::vector<std::string>{"-renamed; $(x).txt"});

  Select(remotePane.fileList, "-renamed; $(x).txt");
  fake.boxAnswers = {IDYES};
  DispatchCommand(kRemoteDeleteCommand);
  EXPECT_FALSE(ExistsOnDisk(server->pathOf(folder + "/-renamed; $(x).txt"))) << serverLog();
  EXPECT_EQ(remotePane.fileList.count(), 0);

  Select(remotePane.dirList, "..");
  DispatchCommand(kRemoteChgDirCommand);
  EXPECT_EQ(listingState.currentRemoteDir, "/");
  Select(remotePane.dirList, folder);
  fake.boxAnswers = {IDYES};
  DispatchCommand(kRemoteRmDirCommand);
  EXPECT_FALSE(ExistsOnDisk(server->pathOf(folder))) << serverLog();
  EXPECT_EQ(remotePane.dirList.findExact(folder), -1);

  DispatchCommand(kMenuCloseCommand);
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(control.connected, 0);
  EXPECT_TRUE(LogHas("QUIT")) << ::testing::PrintToString(logLines());
  EXPECT_TRUE(LogHas("221.*")) << ::testing::PrintToString(logLines());
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerFileOperations,
                         ::testing::Values(RealFtpServer::Kind::Pyftpdlib, RealFtpServer::Kind::Vsftpd),
                         [](const auto& p) {
                           // Names must be unique within the suite: a third kind would also be
                           // called Vsftpd here and clash.
                           return std::string(p.param == RealFtpServer::Kind::Pyftpdlib ? "Pyftpdlib" : "Vsftpd");
                         });

}  // namespace
