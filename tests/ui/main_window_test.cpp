// The main window on real widgets: controls where the layout puts them, the
// Tab order, the accelerator characters in a mask field, the busy rule and
// the wait cursor, the mode buttons, the status lines, the accessible names,
// the lists' keys, the right button's menu on every control, shrinking, and
// closing with a session open.
#include "ui/main_window.h"

#include "ui/dialog_helpers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QApplication>
#include <QDir>
#include <QListView>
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
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "listing/file_pane.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "tests/support/wire_test.h"
#include "tests/support/main_window_setup.h"
#include "transfer/transfer_mode.h"
#include "ui/list_box_model.h"

namespace {

using namespace ftptest;

class MainWindowTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    window = ShowMainWindow(640, 400);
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

// A name cannot hide its extension on the screen: the lists and the status
// lines show its control and bidirectional characters, the engine keeps its bytes.
TEST_F(MainWindowTest, ListsAndStatusLinesShowControlAndBidiCharacters) {
  const std::string bidi = "bidi\u202Etxt.exe";
  remotePane.fileList.addString(bidi);
  remotePane.fileList.addString("esc\x1b[2J.txt");
  localPane.fileList.resetContent();
  localPane.fileList.addString("caf\xe9.txt");
  LogLine("receiving " + bidi + " as bidi_txt.exe (1 of 1)");
  LogLine("550 \x1b[31mno\x7f");
  QCoreApplication::processEvents();

  auto rows = [](QWidget* list) {
    QStringList out;
    QAbstractItemModel* model = static_cast<QListView*>(list)->model();
    for (int i = 0; i < model->rowCount(); ++i) out << model->index(i, 0).data().toString();
    return out;
  };
  EXPECT_EQ(rows(at(kRemoteFileListBox)), (QStringList{QStringLiteral("bidi<U+202E>txt.exe"),
                                                       QString::fromUtf8("esc<U+001B>[2J.txt")}));
  EXPECT_EQ(rows(at(kLocalFileListBox)).join('/'), QString::fromUtf8("caf\uFFFD.txt"));
  EXPECT_EQ(remotePane.fileList.entries().front(), bidi);
  EXPECT_EQ(static_cast<QLabel*>(at(kPreviousStatusLine))->text(),
            QStringLiteral("receiving bidi<U+202E>txt.exe as bidi_txt.exe (1 of 1)"));
  EXPECT_EQ(static_cast<QLabel*>(at(kNewestStatusLine))->text(), QString::fromUtf8("550 <U+001B>[31mno<U+007F>"));

  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_hostile_names.png")));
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

// Assistive technology reads the three mode buttons as radio buttons with
// the mode's mark; a click moves the mark only through the command.
TEST_F(MainWindowTest, ModeButtonsReadAsRadioButtonsWithTheMark) {
  const struct {
    int index;
    const char* name;
  } buttons[] = {{kAsciiButton, "ASCII"}, {kBinaryButton, "Binary"}, {kL8Button, "L 8"}};
  auto marks = [&] {
    std::string out;
    for (const auto& b : buttons) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(at(b.index));
      EXPECT_NE(a, nullptr);
      if (!a) return out;
      EXPECT_EQ(a->role(), QAccessible::RadioButton) << b.name;
      EXPECT_EQ(a->text(QAccessible::Name), b.name);
      EXPECT_TRUE(a->state().checkable) << b.name;
      out += a->state().checked ? '1' : '0';
    }
    return out;
  };
  EXPECT_EQ(marks(), "010");  // binary, the default
  QTest::mouseClick(at(kL8Button), Qt::LeftButton);
  EXPECT_EQ(transferMode(), 'L');
  EXPECT_EQ(marks(), "001");
  QTest::mouseClick(at(kL8Button), Qt::LeftButton);  // the marked one stays marked
  EXPECT_EQ(marks(), "001");
  QTest::mouseClick(at(kAsciiButton), Qt::LeftButton);
  EXPECT_EQ(marks(), "100");
  // A MODE outside the three (from a hand-edited INI file) marks none.
  transferMode() = 'X';
  DispatchCommand(kShowModeCommand);
  EXPECT_EQ(marks(), "000");
  {
    BusyScope busy;  // ignored while busy: the mark stays with the mode
    QTest::mouseClick(at(kBinaryButton), Qt::LeftButton);
    EXPECT_EQ(marks(), "000");
  }
}

// Home and End in each of the four lists go to the first and the last
// entry, selecting it alone, as a list box does.
TEST_F(MainWindowTest, HomeAndEndGoToTheFirstAndLastEntry) {
  for (int index : {kLocalDirListBox, kLocalFileListBox, kRemoteDirListBox, kRemoteFileListBox}) {
    SCOPED_TRACE(index);
    auto* view = static_cast<ListBoxWidget*>(at(index));
    ListBox& box = view->listBox();
    box.beginFill();
    for (int i = 0; i < 200; ++i) box.addString("entry" + std::to_string(1000 + i));
    box.endFill();
    QApplication::processEvents();
    const int last = box.count() - 1;  // the local lists hold the disk's entries too
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End);
    EXPECT_EQ(box.curSel(), last);
    EXPECT_EQ(box.selectedItems(), std::vector<int>{last});
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->model()->index(last, 0))));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(box.curSel(), 0);
    EXPECT_EQ(box.selectedItems(), std::vector<int>{0});
    EXPECT_TRUE(view->viewport()->rect().intersects(view->visualRect(view->model()->index(0, 0))));
    // Shift+End selects from the current entry to the last.
    QTest::keyClick(view, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(box.selectedItems().size(), static_cast<size_t>(box.count()));
  }
}

// The right button on any control opens the FTP Menu where it was released,
// the lists and the edit fields included (their own menus give way), and so
// does the menu key on the control that has the focus.
TEST_F(MainWindowTest, TheRightButtonOnAnyControlOpensTheFtpMenu) {
  QMenu* menu = window->ftpMenu();
  ListBox& remoteFiles = remotePane.fileList;
  remoteFiles.beginFill();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) remoteFiles.addString(name);
  remoteFiles.endFill();
  remoteFiles.setSel(true, 0);
  remoteFiles.setCurSel(0);
  QApplication::processEvents();
  for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
    SCOPED_TRACE(i);
    QWidget* c = at(i);
    if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
    QWidget* target = qobject_cast<QListView*>(c) ? static_cast<QListView*>(c)->viewport() : c;
    const QPoint point = target->rect().center();
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, point);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    // Across the pointer (centred there unless the screen's edge is near), its top there.
    const QPoint global = target->mapToGlobal(point);
    EXPECT_TRUE(menu->geometry().left() <= global.x() && global.x() <= menu->geometry().right());
    EXPECT_EQ(menu->geometry().top(), global.y());
    menu->hide();
    if (auto* popup = QApplication::activePopupWidget()) popup->hide();
  }
  // The right button over an entry leaves the selection as it was.
  auto* view = static_cast<QListView*>(at(kRemoteFileListBox));
  QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier,
                    view->visualRect(view->model()->index(2, 0)).center());
  menu->hide();
  EXPECT_EQ(remoteFiles.selectedItems(), std::vector<int>{0});
  EXPECT_EQ(remoteFiles.curSel(), 0);
  for (int i : {kRemoteFileListBox, kLocalMaskField}) {
    SCOPED_TRACE(i);
    at(i)->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), at(i)->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(at(i), &key);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    EXPECT_TRUE(at(i)->rect().contains(at(i)->mapFromGlobal(menu->geometry().center()).x(), 0));
    menu->hide();
  }
}

// No minimum size of its own: the window shrinks as far as the layout goes
// (which stops at 200 x 100), and keeps the layout's rectangles there.
TEST_F(MainWindowTest, TheWindowShrinksAsFarAsTheLayoutAllows) {
  EXPECT_EQ(window->minimumSize(), QSize(0, 0));
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_640x400.png")));
  for (QSize size : {QSize(320, 200), QSize(200, 100), QSize(120, 60)}) {
    SCOPED_TRACE(size.width());
    window->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), size);
    const MainWindowLayout expected = LayoutControls(CurrentLayoutInput(size.width(), size.height()));
    for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
      const Rect& r = expected.controls[Index(i)];
      EXPECT_EQ(at(i)->geometry(), QRect(r.x, r.y, r.width, r.height)) << "control " << i;
    }
    EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_%1x%2.png")
                                        .arg(size.width())
                                        .arg(size.height())));
  }
}

}  // namespace
