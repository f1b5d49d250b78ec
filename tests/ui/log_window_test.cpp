/*
 * Checks the message log window together with the ring of kept lines and the status port that
 * feeds it. A logged line goes into the ring and, while the window is open, through
 * ForwardingStatus to AddLogWindowLine; ShowMessageLog fills a new window from what the ring still
 * holds. The window's own menu bar closes and saves, while the pop-up menu sends its commands to
 * the callback given to SetFtpMenuCommands. The ports, that callback and the window are reached
 * through free functions, so TearDown has to undo them before the fixture's members go.
 */
#include "ui/log_window.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ports/commands.h"
#include "ports/null_ports.h"
#include "tests/support/engine_fixture.h"
#include "ui/list_box_model.h"
#include "ui/prompt_dialogs.h"
#include "ui/qt_screen.h"

namespace {

// What the main window's status port does with the log window.
struct ForwardingStatus : NullStatusPort {
  std::string newest;
  void setNewestStatus(std::string_view text) override { newest = text; }
  bool logWindowOpen() const override { return LogWindowOpen(); }
  // Takes the line uncut: a line of 150 characters arrives here whole, while setNewestStatus gets
  // its first 99.
  void addLogWindowLine(std::string_view text) override { AddLogWindowLine(text); }
};

class LogWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Installed after the base set-up, so that this is the port in use when a test body logs.
    InstallStatusPort(&status);
    main.setGeometry(100, 100, 640, 400);
    main.show();
    // Records the commands instead of running them. The lambda holds this, so TearDown must clear
    // it before the fixture is destroyed.
    SetFtpMenuCommands([this](int command) { sent.push_back(command); });
  }
  void TearDown() override {
    // The window goes first, while main and status still exist; the next line then carries out any
    // deletion that closing it has queued.
    CloseLogWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetFtpMenuCommands(nullptr);
    fake.install();
    EngineTest::TearDown();
  }
  static void logNumbered(int first, int last) {
    for (int i = first; i <= last; ++i) LogPrintf("line %d", i);
  }
  static QStringList rows(LogWindow* w) {
    QStringList out;
    QAbstractItemModel* model = w->list()->model();
    for (int i = 0; i < model->rowCount(); ++i) out << model->index(i, 0).data().toString();
    return out;
  }
  // Lets pending events run first, so that a selection still on its way is counted. Returns -1 for
  // no selection and for several rows alike, so a match with a real row also proves that just one
  // is selected.
  static int selectedRow(LogWindow* w) {
    QCoreApplication::processEvents();
    QModelIndexList selected = w->list()->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.front().row() : -1;
  }
  static QStringList numbered(int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i) out << QStringLiteral("line %1").arg(i);
    return out;
  }

  ForwardingStatus status;
  QWidget main;
  std::vector<int> sent;
};

TEST_F(LogWindowTest, OpensOverTheMainWindowWithTheKeptLines) {
  logNumbered(1, 10);
  LogWindow* w = ShowMessageLog(&main);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowTitle(), "Message Log");
  // Outer rectangles: at the main window's left edge, 40 pixels below its
  // top, as wide and half as high.
  const QRect frame = main.frameGeometry();
  EXPECT_EQ(w->frameGeometry(), QRect(frame.left(), frame.top() + 40, frame.width(), frame.height() / 2));
  EXPECT_EQ(w->list()->geometry(), w->centralWidget()->geometry());
  EXPECT_EQ(rows(w), numbered(1, 10));
  // The newest line is both selected and current: ten lines put it at row 9.
  EXPECT_EQ(selectedRow(w), 9);
  EXPECT_EQ(w->list()->currentIndex().row(), 9);

  // Asked again, the one window comes forward.
  EXPECT_EQ(ShowMessageLog(&main), w);
  // Still ten rows, so the second call did not add the kept lines again.
  EXPECT_EQ(rows(w).size(), 10);
}

TEST_F(LogWindowTest, LinesArriveWholeWhileOpen) {
  logNumbered(1, 61);
  LogWindow* w = ShowMessageLog(&main);
  EXPECT_EQ(rows(w), numbered(2, 61));
  EXPECT_EQ(selectedRow(w), 59);

  const std::string longLine(150, 'x');
  LogLine(longLine);
  // With VERBOSE at 0 the "[3]" line that follows does not reach the window.
  settings.VERBOSE = 0;
  LogLine("[3] Socket closed.");
  QStringList shown = rows(w);
  // The 60 rows from the ring and longLine make 61: an open window grows past the size of the ring
  // instead of dropping its oldest row.
  ASSERT_EQ(shown.size(), 61);
  EXPECT_EQ(shown.back().toStdString(), longLine);
  EXPECT_EQ(selectedRow(w), 60);
  // The newest line is scrolled into view, and its end can be scrolled to.
  QRect last = w->list()->visualRect(w->list()->model()->index(60, 0));
  EXPECT_TRUE(w->list()->viewport()->rect().intersects(last));
  const int lineWidth = w->list()->fontMetrics().horizontalAdvance(QString::fromStdString(longLine));
  // The largest scroll offset plus the visible width is the rightmost point that can be reached,
  // so it must not fall short of the text width.
  EXPECT_GE(w->list()->horizontalScrollBar()->maximum() + w->list()->viewport()->width(), lineWidth);
  // The ring and the status line keep 99 characters of it.
  EXPECT_EQ(std::string(messageLog.logLines[kLogSlots - 1]), longLine.substr(0, 99));
  EXPECT_EQ(status.newest, longLine.substr(0, 99));

  // Saved: the kept lines, cut as the ring keeps them.
  const std::string path = dir + "/saved.log";
  fake.answers = {path};
  QAction* save = w->menuBar()->findChild<QAction*>("5556");
  ASSERT_NE(save, nullptr);
  save->trigger();
  std::string expected;
  for (int i = 3; i <= 61; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += longLine.substr(0, 99) + "\n";
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(LogWindowTest, ControlAndBidiCharactersAreShownAndSavedAsTheyCame) {
  // A \x escape takes in as many hex digits as follow it, and here the "[" ends it. When changing
  // the text, keep a hex digit from coming right after \x1b.
  LogLine("226 a\tb\x1b[0m \u202Egnp.exe");
  LogWindow* w = ShowMessageLog(&main);
  // Such a character is shown as its code point in angle brackets, so 0x1b becomes <U+001B>, while
  // the "[0m" after it stays plain text. The override character is spelled out too and cannot
  // reverse "gnp.exe" on screen.
  EXPECT_EQ(rows(w).back(), QString::fromUtf8("226 a<U+0009>b<U+001B>[0m <U+202E>gnp.exe"));

  const std::string path = dir + "/saved.log";
  fake.answers = {path};
  w->menuBar()->findChild<QAction*>("5556")->trigger();
  EXPECT_EQ(readFile(path), "226 a\tb\x1b[0m \u202Egnp.exe\n");
}

TEST_F(LogWindowTest, MenuBarClosesAndSaves) {
  LogLine("one");
  LogLine("two");
  LogLine("three");
  LogWindow* w = ShowMessageLog(&main);
  QList<QAction*> items = w->menuBar()->actions();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0]->text(), "&Close");
  EXPECT_EQ(items[0]->data().toInt(), kLogCloseCommand);
  EXPECT_EQ(items[1]->text(), "&Save");
  EXPECT_EQ(items[1]->data().toInt(), kLogSaveCommand);
  for (QAction* item : items) EXPECT_EQ(item->menu(), nullptr);

  // "&Save" asks for the name with the text prompt: the real "Input" dialog,
  // its question, the name typed and Ok.
  QtScreen qtScreen;
  qtScreen.setCanAsk(true);
  InstallPromptPort(&qtScreen);
  const std::string path = dir + "/three.log";
  QString question;
  // Call this before trigger, which blocks while the modal dialog is open: the zero timer then
  // fires inside the dialog's own event loop, where activeModalWidget finds it. typed and button
  // are copied because the timer fires after answer has returned; question is a local of the test
  // and is still there.
  auto answer = [&](const QString& typed, const char* button) {
    QTimer::singleShot(0, [&, typed, button] {
      auto* d = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      question = d->windowTitle() + "|" + d->findChild<QLabel*>("3010")->text();
      d->answerField()->setText(typed);
      d->findChild<QPushButton*>(button)->click();
    });
  };
  answer(QString::fromStdString(path), "1");
  items[1]->trigger();
  EXPECT_EQ(question, "Input|Enter name for log file:");
  EXPECT_EQ(readFile(path), "one\ntwo\nthree\n");
  // Cancelled, or a file that cannot be made: nothing written, nothing said.
  const std::string other = dir + "/other.log";
  // Buttons are found by object name: "1" accepted the name above, "2" cancels.
  answer(QString::fromStdString(other), "2");
  items[1]->trigger();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
  answer(QString::fromStdString(dir + "/no/such/dir/x.log"), "1");
  items[1]->trigger();
  EXPECT_EQ(messageLog.lineCount, 3);
  // qtScreen ends with this test, so the fake prompt port is put back in its place.
  fake.install();

  items[0]->trigger();
  EXPECT_FALSE(LogWindowOpen());
  // Null as soon as the window is closed, before the deferred deletion further down has run.
  EXPECT_EQ(OpenLogWindow(), nullptr);
  LogLine("four");  // the ring keeps it; no window takes it
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  LogWindow* again = ShowMessageLog(&main);
  EXPECT_EQ(rows(again), (QStringList{"one", "two", "three", "four"}));
}

// The pop-up "FTP Menu" as its table lists it: text and command of each
// item, "-" for a separator, ">" before a sub-menu's items and "<" after.
TEST_F(LogWindowTest, PopUpMenuOnTheRightButtonAndADoubleClick) {
  logNumbered(1, 5);
  LogWindow* w = ShowMessageLog(&main);
  QMenu* popup = w->popupMenu();
  std::vector<std::pair<QString, int>> walked;
  // A std::function, not auto, because the lambda calls itself by name to go down into sub-menus.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        walked.emplace_back("-", 0);
      } else if (a->menu()) {
        walked.emplace_back(">" + a->text(), 0);
        walk(a->menu());
        walked.emplace_back("<", 0);
      } else {
        // An item without a numeric command gives 0, as the title "FTP Menu" does, and the loop
        // that triggers the items skips it.
        walked.emplace_back(a->text(), a->data().toInt());
      }
    }
  };
  walk(popup);
  const std::vector<std::pair<QString, int>> expected = {
      {"FTP Menu", 0}, {"-", 0},         {">&Connection", 0}, {"&Connect", 1320},     {"C&lose", 1321},
      {"-", 0},        {"E&xit", 9042},  {"<", 0},            {">&FTP Commands", 0}, {"CWD", 1301},
      {"PWD", 1309},   {"HELP", 1303},   {"SYST", 1304},      {"SITE", 1305},        {"QUOTE", 1310},
      {"-", 0},        {"LIST", 1306},   {"NLST", 1308},      {"-", 0},              {"RETR", 1311},
      {"STOR", 1314},  {"<", 0},         {"&Associate...", 1601}, {"&Options...", 9036}, {"&Show log...", 5557},
      {"&Help", 9041}, {"A&bout", 1500},
  };
  EXPECT_EQ(walked, expected);
  EXPECT_FALSE(popup->actions().front()->isEnabled());

  // Every item sends its command to where the main window bound them.
  std::vector<int> commands;
  for (const auto& [text, command] : expected)
    if (command) {
      QAction* item = popup->findChild<QAction*>(QString::number(command));
      ASSERT_NE(item, nullptr) << command;
      item->trigger();
      commands.push_back(command);
    }
  // Compares the order as well as the numbers, so a command sent twice or to the wrong item fails
  // here.
  EXPECT_EQ(sent, commands);

  QWidget* viewport = w->list()->viewport();
  // Row 1 is chosen because row 4 is the selected one: a click that moved the selection would show
  // in the last check.
  QPoint at = w->list()->visualRect(w->list()->model()->index(1, 0)).center();
  // A release without a press is enough, since the menu opens when the right button goes up.
  QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, at);
  EXPECT_TRUE(popup->isVisible());
  // Centred on the point clicked.
  EXPECT_NEAR(popup->geometry().center().x(), viewport->mapToGlobal(at).x(), 2);
  // Hidden again so that the next visibility check can only be met by the double click.
  popup->hide();

  QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(popup->isVisible());
  popup->hide();
  EXPECT_EQ(selectedRow(w), 4);  // the double click selected nothing
}

TEST_F(LogWindowTest, ControlsAreNamedAndTheWindowReads) {
  LogPrintf("Ferrix %s", "ready");
  LogLine("Connecting to ftp.example.org (127.0.0.1) port 21");
  LogLine("220 (vsFTPd 3.0.3)");
  LogLine("USER anonymous");
  LogLine("331 Please specify the password.");
  LogLine("PASS ********");
  LogLine("230 Login successful.");
  LogLine("PWD");
  LogLine("257 \"/pub\" is the current directory");
  LogWindow* w = ShowMessageLog(&main);
  QCoreApplication::processEvents();

  EXPECT_EQ(w->list()->accessibleName(), "message log lines");
  EXPECT_FALSE(w->menuBar()->accessibleName().isEmpty());
  EXPECT_EQ(w->popupMenu()->accessibleName(), "FTP Menu");
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w->list());
  ASSERT_NE(list, nullptr);
  // One accessible child for each of the nine lines logged above.
  EXPECT_EQ(list->childCount(), 9);

  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(w->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/message_log_window.png")));
}

}  // namespace
