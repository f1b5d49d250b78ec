// The file panes: entries taken back as names, and the pane buttons enabled
// by selection, connection and the server's capabilities.
#include "listing/file_pane.h"

#include <gtest/gtest.h>

#include <map>

#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "ports/commands.h"
#include "tests/support/engine_fixture.h"

namespace {

TEST(ListEntryName, TakesTheNameBeforeTheSeparatorWithoutTrailingBlanks) {
  ListBox list;
  list.addString("readme.txt  \t| 941224 1030     1234");
  list.addString("MORVEN.DAT    ");
  list.addString("a long file name.txt\t| 941224 1030 1");
  EXPECT_EQ(ListEntryName(list, 0), "readme.txt");
  EXPECT_EQ(ListEntryName(list, 1), "MORVEN.DAT");
  EXPECT_EQ(ListEntryName(list, 2), "a long file name.txt");
  EXPECT_EQ(ListEntryName(list, 3), "");
}

class PaneButtonsTest : public EngineTest {
 protected:
  // The last state each command was given.
  std::map<int, bool> buttons() const {
    std::map<int, bool> state;
    for (const auto& [command, on] : fake.enabled) state[command] = on;
    return state;
  }
  static void fill(ListBox& list, int n) {
    for (int i = 0; i < n; ++i) list.addString("f" + std::to_string(i));
  }
};

TEST_F(PaneButtonsTest, BeforeAConnectionTheRemoteAndTransferButtonsAreOff) {
  UpdatePaneButtons();
  auto b = buttons();
  for (int command : {kSendFilesCommand, kReceiveFilesCommand, kRemoteChgDirCommand, kRemoteMkDirCommand,
                      kRemoteRefreshCommand, kRemoteDirInfoCommand, kRemoteRmDirCommand})
    EXPECT_FALSE(b.at(command)) << command;
  // The local ChgDir, MkDir, Refresh and DirInfo are never touched.
  for (int command : {kLocalChgDirCommand, kLocalMkDirCommand, kLocalRefreshCommand, kLocalDirInfoCommand})
    EXPECT_EQ(b.count(command), 0u) << command;
}

TEST_F(PaneButtonsTest, SelectionsAndCapabilitiesDecide) {
  control.connected = 1;
  serverCaps.canDelete = 0;
  serverCaps.canRename = 1;
  fill(localPane.fileList, 3);
  fill(remotePane.fileList, 3);
  localPane.fileList.selectRange(0, 1, true);
  remotePane.fileList.setSel(true, 2);
  UpdatePaneButtons();
  auto b = buttons();
  EXPECT_FALSE(b.at(kLocalViewCommand));
  EXPECT_FALSE(b.at(kLocalExecCommand));
  EXPECT_FALSE(b.at(kLocalRenameCommand));
  EXPECT_TRUE(b.at(kLocalDeleteCommand));
  EXPECT_TRUE(b.at(kRemoteViewCommand));
  EXPECT_TRUE(b.at(kRemoteRenameCommand));
  EXPECT_FALSE(b.at(kRemoteDeleteCommand));  // the server cannot delete
  EXPECT_TRUE(b.at(kReceiveFilesCommand));

  fake.enabled.clear();
  UpdatePaneButtons(kLocalDirButtons);
  EXPECT_EQ(buttons(), (std::map<int, bool>{{kLocalRmDirCommand, false}}));
}

}  // namespace
