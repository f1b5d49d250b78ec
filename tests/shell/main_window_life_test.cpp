// The main window's creation and closing in the engine: the panes and mode
// buttons at creation, QUIT and the closed sockets before the window goes,
// and the session remembered after.
#include "shell/main_window_life.h"

#include <gtest/gtest.h>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "platform/profile_file.h"
#include "ports/commands.h"
#include "core/session_profile.h"
#include "tests/support/wire_test.h"

namespace {

using namespace ftptest;

class MainWindowLifeTest : public ScriptedServerTest {};

TEST_F(MainWindowLifeTest, CreationFillsThePanesAndShowsTheMode) {
  OnMainWindowCreated();
  EXPECT_EQ(fake.listFontChanges, 1);
  EXPECT_FALSE(fake.localDir.empty());
  EXPECT_GT(localPane.dirList.count(), 0);
  EXPECT_EQ(fake.checked.size(), 3u);
  EXPECT_EQ(fake.acceptsDrops, true);
}

TEST_F(MainWindowLifeTest, ClosingWithASessionOpenSaysQuitThenRemembersTheProfile) {
  settings.VERBOSE = 1;
  Serve({on("QUIT", "221 Goodbye.\r\n")});
  currentProfile.profileName = "work";
  OnMainWindowClosing();
  EXPECT_EQ(control.controlSocket, -1);
  ExpectLogInOrder({"QUIT", "221 Goodbye\\.", "\\[\\d+\\] Socket closed\\."});
  OnMainWindowDestroyed();
  EXPECT_EQ(platform::GetPrivateProfileString(kConfigSection, "SESSION", "", 80, iniPath), "work");
  EXPECT_EQ(fake.acceptsDrops, false);
  EndServer();
}

}  // namespace
