// The main window's commands: one table, the busy rule, the abort path, the
// mode buttons, the list boxes' double clicks and the prompted commands.
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "platform/start_program.h"
#include "shell/menus.h"
#include "core/prompts.h"
#include "operations/multi_file_transfer.h"
#include "transfer/transfer_mode.h"
#include "tests/support/wire_test.h"

namespace {

using namespace ftptest;

// Sends command numbers to the main window's dispatcher and checks what each one does. The first
// two tests look at the table itself and at the menu and keys that refer to it. The others call
// DispatchCommand() and read the effect from shared state, such as `control`, `settings`, the two
// panes and the transfer mode, and from `fake`, which records captions, prompts, button states and
// window calls. Those records pile up, so a test clears them where it wants to see the effect of
// one step alone. Tests that need a connection start with Serve() and finish with EndServer().
TEST(CommandTable, HoldsEveryCommandOnce) {
  std::set<int> seen;
  for (const CommandDef& def : CommandTable()) {
    // insert() reports false for a number already in the set, which is how a duplicate entry
    // shows.
    EXPECT_TRUE(seen.insert(def.command).second) << def.command;
    EXPECT_NE(def.action, nullptr) << def.command;
    // Addresses are compared, so FindCommand() must return the table's own entry and not an equal
    // one.
    EXPECT_EQ(FindCommand(def.command), &def);
  }
  EXPECT_EQ(FindCommand(12345), nullptr);
  // While busy only the cancel command and the four abort commands act.
  std::set<int> actWhileBusy;
  for (const CommandDef& def : CommandTable())
    if (def.whenBusy != WhenBusy::Ignored) actWhileBusy.insert(def.command);
  EXPECT_EQ(actWhileBusy, (std::set<int>{kCancelCommand, kAbortCommand, kExitCommand, kMenuCloseCommand,
                                         kExitAltCommand}));
}

TEST(CommandTable, EveryMenuItemAndKeySendsACommandOfTheTable) {
  // Items of other kinds are passed over, since only Command items are looked up.
  for (const MenuItem& item : kFtpMenu)
    if (item.kind == MenuItemKind::Command) {
      EXPECT_NE(FindCommand(item.command), nullptr) << item.text;
    }
  for (const Accelerator& a : kAccelerators) EXPECT_NE(FindCommand(a.command), nullptr) << a.key;
  // The flag is part of the match: '<' is found only without it, and 'x' is found with it.
  EXPECT_EQ(AcceleratorCommand('<', false), kReceiveFilesCommand);
  EXPECT_EQ(AcceleratorCommand('x', true), kExitCommand);
  EXPECT_EQ(AcceleratorCommand('<', true), 0);
  EXPECT_EQ(AcceleratorCommand('S', false), 0);  // a plain "S" is typed, not sent
}

class CommandDispatchTest : public ScriptedServerTest {};

TEST_F(CommandDispatchTest, WhileBusyOnlyCancelAndTheAbortCommandsAct) {
  Serve({});
  // Drops what Serve() may have recorded, so the check at the end sees only the changes made from
  // here on.
  fake.busyChanges.clear();
  {
    BusyScope busy;
    for (int command : {kRemoteChgDirCommand, kOptionsCommand, kSystCommand, kAsciiModeCommand, kHelpCommand})
      EXPECT_EQ(DispatchCommand(command), 0) << command;
    EXPECT_TRUE(fake.helpTopics.empty());
    EXPECT_TRUE(fake.checked.empty());

    EXPECT_EQ(DispatchCommand(kCancelCommand), 1);
    EXPECT_EQ(control.cancelFlag, 1);
    // Reset by hand, so that the next check sees the flag set by its own command.
    control.cancelFlag = 0;

    // A second abort while the first one closes only cancels.
    control.closingInProgress = 1;
    EXPECT_EQ(DispatchCommand(kExitCommand), 1);
    EXPECT_EQ(control.cancelFlag, 1);
    // The connection is still open, so the exit command above did nothing beyond cancelling.
    EXPECT_NE(control.controlSocket, -1);
    control.closingInProgress = 0;

    // With no close in progress, the same command now takes the whole abort path, still inside the
    // busy scope.
    EXPECT_EQ(DispatchCommand(kExitCommand), 1);
  }
  // The abort path closed the connection and put the window back.
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(control.connected, 0);
  EXPECT_EQ(fake.title, "Ferrix");
  ASSERT_FALSE(fake.captions.empty());
  EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, "&Connect"}));
  // The exit command was sent twice, but only the second one reached the window.
  EXPECT_EQ(fake.mainWindowClosed, 1);
  EXPECT_EQ(control.closingInProgress, 0);
  // The wait cursor came and went once.
  EXPECT_EQ(fake.busyChanges, (std::vector<bool>{true, false}));
  EndServer();
}

TEST_F(CommandDispatchTest, TheModeCommandsSetTheModeAndTheButtonsFollow) {
  struct Case {
    int command;
    // The mode is kept as its letter: 'A', 'I' or 'L'.
    uint16_t mode;
  } cases[] = {{kBinaryModeCommand, 'I'}, {kL8ModeAltCommand, 'L'}, {kAsciiModeCommand, 'A'}};
  for (const Case& c : cases) {
    fake.checked.clear();
    EXPECT_EQ(DispatchCommand(c.command), 1);
    EXPECT_EQ(transferMode(), c.mode);
    // Each change sets all three buttons, one on and two off. The alternative L8 command has no
    // button of its own here and turns on the one of kL8ModeCommand.
    EXPECT_EQ(fake.checked, (std::vector<std::pair<int, bool>>{{kAsciiModeCommand, c.mode == 'A'},
                                                               {kBinaryModeCommand, c.mode == 'I'},
                                                               {kL8ModeCommand, c.mode == 'L'}}));
  }
}

TEST_F(CommandDispatchTest, AFileDoubleClickFollowsDblclk) {
  // Unconnected, with nothing selected: sending and receiving ask for a
  // name, viewing starts the viewer on the local entry or makes the view
  // file for the remote one.
  temporaryFilesInDir();
  CommandWords started;
  // Returning true makes the program count as started although nothing runs.
  platform::RecordProgramStarts([&](const CommandWords& argv) {
    started = argv;
    return true;
  });
  struct Case {
    uint16_t dblclk;
    int list;
    const char* reached;  // what the double click became; "" for the buttons only
  } cases[] = {
      {0, kRemoteFileListCommand, "Enter remote file name:"}, {1, kRemoteFileListCommand, "view file"},
      {2, kRemoteFileListCommand, ""},                        {0, kLocalFileListCommand, "Enter local file name:"},
      {1, kLocalFileListCommand, "viewer"},                   {2, kLocalFileListCommand, ""},
  };
  for (const Case& c : cases) {
    // Gives each case its own number in a failure message: the list's command number followed by
    // the DBLCLK digit.
    SCOPED_TRACE(c.list * 10 + c.dblclk);
    ResetFilePanes();
    ResetMultiFileTransfer();
    started.clear();
    fake.prompts.clear();
    fake.enabled.clear();
    settings.DBLCLK = c.dblclk;
    std::string reached = c.reached;
    // Viewing needs an entry to work on, so only these two cases put a selected one into the pane.
    // The others stay empty, which is what makes them ask for a name.
    if (reached == "viewer" || reached == "view file") {
      FilePane& pane = reached == "viewer" ? localPane : remotePane;
      pane.fileList.addString("a");
      pane.fileList.setSel(true, 0);
      pane.fileList.setCurSel(0);
    }
    DispatchCommand(c.list, kListDoubleClick);
    EXPECT_EQ(fake.prompts.empty() ? "" : fake.prompts.back().question,
              reached.starts_with("Enter") ? reached : "");
    // Two words, the viewer and the path it is to open.
    EXPECT_EQ(started.size(), reached == "viewer" ? 2u : 0u);
    bool viewFile = false;
    // The directory is searched after every case, so the view file made by the second case must be
    // gone again by the third.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      viewFile |= e.path().filename().string().starts_with(kViewFilePrefix);
    EXPECT_EQ(viewFile, reached == "view file");
    EXPECT_FALSE(fake.enabled.empty());
  }
  // The recorder refers to the local `started`, so it has to be removed before the test returns.
  platform::RecordProgramStarts({});
  ResetMultiFileTransfer();
}

TEST_F(CommandDispatchTest, ADirectoryDoubleClickTakesTheMaskAnyOtherNotificationTheButtons) {
  fake.remoteMaskField = "*.txt and far more than nineteen";
  // A selection change only updates the buttons and leaves the mask field unread, so the pane's
  // mask is still empty.
  DispatchCommand(kRemoteDirListCommand, kListSelectionChange);
  EXPECT_EQ(remotePane.mask, "");
  EXPECT_EQ(fake.enabled.front(), (std::pair<int, bool>{kRemoteRmDirCommand, false}));
  DispatchCommand(kRemoteChgDirCommand);
  // The mask is cut to 19 characters, and the last one kept is the space after "more".
  EXPECT_EQ(remotePane.mask, "*.txt and far more ");
  // Nothing selected: the remote directory change asks for one.
  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].kind, PromptKind::History);
  EXPECT_EQ(fake.prompts[0].question, "Enter remote directory name:");
  EXPECT_EQ(fake.prompts[0].helpTopic, 180);
}

TEST_F(CommandDispatchTest, PromptedCommandsAskWithTheirTopicAndSendOnlyWhenConfirmed) {
  Serve({on("CWD pub", "250 ok\r\n"), on("SITE idle 60", "200 ok\r\n"), on("SYST", "215 UNIX Type: L8\r\n")});
  // One answer is used per prompt, in order, and nullopt is a cancelled prompt. CWD and SITE are
  // each cancelled once and confirmed once, QUOTE is only cancelled.
  fake.answers = {std::nullopt, "pub", std::nullopt, "idle 60", std::nullopt};
  DispatchCommand(kCwdCommand);   // cancelled: nothing sent
  DispatchCommand(kCwdCommand);
  DispatchCommand(kSiteCommand);  // cancelled
  DispatchCommand(kSiteCommand);
  DispatchCommand(kQuoteCommand);  // cancelled
  DispatchCommand(kSystCommand);
  // Five prompts for six commands, because SYST asks nothing. Numbers 0, 2 and 4 are the first
  // prompts of CWD, SITE and QUOTE.
  ASSERT_EQ(fake.prompts.size(), 5u);
  EXPECT_EQ(fake.prompts[0].question, "Enter remote directory name:");
  EXPECT_EQ(fake.prompts[0].helpTopic, 180);
  EXPECT_EQ(fake.prompts[2].question, "Enter SITE string:");
  EXPECT_EQ(fake.prompts[2].helpTopic, 700);
  EXPECT_EQ(fake.prompts[4].question, "Enter command for remote host:");
  EXPECT_EQ(fake.prompts[4].helpTopic, 710);
  // Only confirmed commands reach the server, each with the answer appended to its verb.
  ExpectTranscript({"CWD pub", "SITE idle 60", "SYST"});
  EndServer();
}

TEST_F(CommandDispatchTest, WindowCommandsReachTheirPorts) {
  DispatchCommand(kHelpCommand);
  DispatchCommand(kLogWindowCommand);
  DispatchCommand(kShowLogCommand);
  DispatchCommand(kExitAltCommand);
  DispatchCommand(kAbortCommand);  // idle: ignored
  EXPECT_EQ(fake.helpTopics, std::vector<unsigned>{0});
  // Both log commands lead to the same call, so it is counted twice.
  EXPECT_EQ(fake.logWindowShown, 2);
  // The one close comes from kExitAltCommand, which closes the window even with no connection
  // open. The idle abort adds none.
  EXPECT_EQ(fake.mainWindowClosed, 1);
}

}  // namespace
