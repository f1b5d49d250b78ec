// The main window on real widgets: controls where the layout puts them, the
// Tab order, the accelerator characters in a mask field, the busy rule and
// the wait cursor, the mode buttons, the status lines, the accessible names,
// and closing with a session open.
#include "ui/main_window.h"

#include "ui/dialog_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "platform/profile_file.h"
#include "profiles/session_profile.h"
#include "shell/command_table.h"
#include "listing/file_pane.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "tests/support/wire_test.h"
#include "transfer/transfer_mode.h"

namespace {

using namespace ftptest;

class MainWindowTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    SetDialogBaseUnits(8, 16);
    window = std::make_unique<MainWindow>();
    InstallStatusPort(window.get());
    InstallPanePort(window.get());
    InstallCommandPort(window.get());
    window->resize(640, 400);
    window->show();
    OnMainWindowCreated();
    QApplication::processEvents();
  }
  void TearDown() override {
    fake.install();
    window.reset();
    ScriptedServerTest::TearDown();
  }
  QWidget* at(int index) const { return window->control(index); }
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, EveryControlSitsWhereTheLayoutPutsItAndHasAName) {
  MainWindowLayout expected = LayoutControls(CurrentLayoutInput(window->width(), window->height()));
  for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
    const Rect& r = expected.controls[Index(i)];
    EXPECT_EQ(at(i)->geometry(), QRect(r.x, r.y, r.width, r.height)) << "control " << i;
    EXPECT_FALSE(at(i)->accessibleName().isEmpty()) << "control " << i;
  }
  EXPECT_EQ(at(kConnectButton)->accessibleName(), "Connect");
  EXPECT_EQ(at(kRemoteFileListBox)->accessibleName(), "remote files");
  // A new size lays out again; the same size does nothing more.
  window->resize(700, 500);
  QApplication::processEvents();
  expected = LayoutControls(CurrentLayoutInput(700, 500));
  const Rect& r = expected.controls[Index(kExitButton)];
  EXPECT_EQ(at(kExitButton)->geometry(), QRect(r.x, r.y, r.width, r.height));
}

TEST_F(MainWindowTest, TabFollowsTheTableSkippingWhatCannotTakeTheFocusAndWraps) {
  at(kConnectButton)->setFocus();
  QTest::keyClick(at(kConnectButton), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), at(kCancelButton));
  QTest::keyClick(at(kCancelButton), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), at(kConnectButton));
  at(kExitButton)->setFocus();
  QTest::keyClick(at(kExitButton), Qt::Key_Tab);
  // Wrapped to the first control with a tab stop: the local directories.
  EXPECT_EQ(QApplication::focusWidget(), at(kLocalDirListBox));
  // Unconnected, the transfer buttons are disabled and skipped.
  at(kRemoteFileListBox)->setFocus();
  QTest::keyClick(at(kRemoteFileListBox), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), at(kLocalColumnFirst));
}

TEST_F(MainWindowTest, AngleBracketsInAMaskFieldAreCommandsAndNeverReachIt) {
  auto* mask = static_cast<QLineEdit*>(at(kLocalMaskField));
  mask->setFocus();
  mask->selectAll();
  QTest::keyClicks(mask, "*.t<xt");
  EXPECT_EQ(mask->text(), "*.txt");
  // "<" received: with nothing selected it asks for the remote name.
  ASSERT_FALSE(fake.prompts.empty());
  EXPECT_EQ(fake.prompts.back().question, "Enter remote file name:");
  QTest::keyClick(mask, Qt::Key_N, Qt::AltModifier);
  EXPECT_EQ(control.cancelFlag, 1);
  // Leaving the field keeps its text as the mask; an empty one is "*.*".
  at(kConnectButton)->setFocus();
  EXPECT_EQ(localPane.mask, "*.txt");
  mask->clear();
  mask->setFocus();
  at(kConnectButton)->setFocus();
  EXPECT_EQ(localPane.mask, "*.*");
}

TEST_F(MainWindowTest, WhileBusyButtonsDoNothingAndTheCursorWaits) {
  {
    BusyScope busy;
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    static_cast<QAbstractButton*>(at(kBinaryButton))->click();
    EXPECT_EQ(transferMode(), 'I');  // the default, unchanged
    static_cast<QAbstractButton*>(at(kAsciiButton))->click();
    EXPECT_EQ(transferMode(), 'I');
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  static_cast<QAbstractButton*>(at(kAsciiButton))->click();
  EXPECT_EQ(transferMode(), 'A');
  EXPECT_TRUE(static_cast<QAbstractButton*>(at(kAsciiButton))->isChecked());
  EXPECT_FALSE(static_cast<QAbstractButton*>(at(kBinaryButton))->isChecked());
}

// Exit clicked while a command waits for a server that does not answer: the
// abort path closes the connection, the waiting command ends at once, and the
// window closes.
TEST_F(MainWindowTest, ExitDuringABlockingCommandTakesTheAbortPath) {
  Serve({Step{"SYST", {silence()}}});
  bool clicked = false;
  onEachWait([&] {
    if (!clicked && control.busyCount > 0) {
      clicked = true;
      static_cast<QAbstractButton*>(at(kExitButton))->click();
    }
  });
  DispatchCommand(kSystCommand);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(window->windowTitle(), "Ferrix");
  QApplication::processEvents();  // the posted close
  EXPECT_FALSE(window->isVisible());
  EndServer();
}

TEST_F(MainWindowTest, F1AndF2OpenTheHelp) {
  QTest::keyClick(window.get(), Qt::Key_F2);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-140");
  QTest::keyClick(window.get(), Qt::Key_F1);
  EXPECT_EQ(HelpWindow()->source().fragment(), "contents");
  HelpWindow()->hide();
}

TEST_F(MainWindowTest, TheStatusLinesShowTheNewestLineAndTheOneBefore) {
  LogLine("first");
  LogLine("second");
  EXPECT_EQ(static_cast<QLabel*>(at(kNewestStatusLine))->text(), "second");
  EXPECT_EQ(static_cast<QLabel*>(at(kPreviousStatusLine))->text(), "first");
  EXPECT_FALSE(static_cast<QAbstractButton*>(at(kReceiveButton))->isEnabled());
}

TEST_F(MainWindowTest, ClosingWithASessionOpenSaysQuitAndRemembersTheProfile) {
  Serve({on("QUIT", "221 Goodbye.\r\n")});
  currentProfile.profileName = "work";
  window->close();
  EXPECT_FALSE(window->isVisible());
  OnMainWindowDestroyed();
  ExpectLogInOrder({"QUIT", "221 Goodbye\\."});
  EXPECT_EQ(platform::GetPrivateProfileString(kConfigSection, "SESSION", "", 80, iniPath), "work");
  EndServer();
}

}  // namespace
