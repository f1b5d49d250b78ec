// The Qt side of the prompts and dialog helpers: the three input dialogs as
// their templates describe them, the Qt screen, centring, help and the
// control font. Runs on the offscreen platform.
#include "ui/prompt_dialogs.h"

#include <QDir>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "core/config_store.h"
#include "tests/support/engine_fixture.h"
#include "ui/dialog_helpers.h"
#include "core/prompts.h"
#include "ui/qt_screen.h"
#include "shell/startup.h"

namespace {

// The help window outlives the tests; it goes before the application does.
class HelpWindowCleanup : public ::testing::Environment {
 public:
  void TearDown() override { delete HelpWindow(); }
};
// Registers the environment before main starts running tests; gtest owns and deletes it.
const auto* const helpWindowCleanup = ::testing::AddGlobalTestEnvironment(new HelpWindowCleanup);

// Looks a control up by the id it carries as object name; null if the id is absent or belongs to
// another widget type.
template <typename T>
T* control(QWidget* dialog, const char* id) {
  return dialog->findChild<T*>(QString::fromLatin1(id));
}

// Runs `act` on the modal dialog once it is open.
void whenModal(std::function<void(PromptDialog*)> act) {
  // The timer needs a running event loop, so whenModal goes before the blocking prompt call, whose
  // nested loop then runs `act`. `act` must end the dialog, or the prompt never returns.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<PromptDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(d);
  });
}

QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

}  // namespace

// Sends the engine's prompts to a real QtScreen and lets the tests answer them from a timer.
class PromptDialogTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // On the offscreen platform a QtScreen takes it that nobody can answer and returns at once, so
    // asking is switched on here.
    qtScreen.setCanAsk(true);
    InstallPromptPort(&qtScreen);
  }
  // One test registers a main window that lives on its own stack, and another installs a history
  // source. Both are cleared so that no later test meets a dangling pointer or foreign entries.
  void TearDown() override {
    SetMainWindow(nullptr);
    SetPromptHistorySource(nullptr);
    if (HelpWindow()) HelpWindow()->hide();
    EngineTest::TearDown();
  }
  QtScreen qtScreen;
};

// The history prompt takes its answer in a combo box, the other two in a plain edit field.
// answerField() hides that difference, so the checks on echo mode, selection and length serve all
// three.
TEST_F(PromptDialogTest, TheThreeTemplates) {
  struct Case {
    PromptKind kind;
    const char* caption;
    const char* field;  // the control that takes the answer
    QLineEdit::EchoMode echo;
  } cases[] = {
      {PromptKind::Text, "Input", "3020", QLineEdit::Normal},
      {PromptKind::Password, "Password", "3020", QLineEdit::Password},
      {PromptKind::History, "Input", "2405", QLineEdit::Normal},
  };
  QSize base = DialogBaseUnits();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    PromptDialog d(c.kind, "Enter remote file name:", "abc", 0);
    d.show();
    EXPECT_EQ(d.windowTitle(), c.caption);
    EXPECT_EQ(d.width(), DialogUnitsToPixels(QRect(0, 0, 201, 57), base).width());
    ASSERT_NE(control<QLabel>(&d, "3010"), nullptr);
    EXPECT_EQ(control<QLabel>(&d, "3010")->text(), "Enter remote file name:");
    EXPECT_NE(d.findChild<QWidget*>(c.field), nullptr);
    auto* ok = control<QPushButton>(&d, "1");
    auto* cancel = control<QPushButton>(&d, "2");
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->text(), "Ok");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(d.answerField()->echoMode(), c.echo);
    EXPECT_EQ(d.answerField()->text(), "abc");
    // The initial text comes up selected, so the first key typed replaces it.
    EXPECT_EQ(d.answerField()->selectedText(), "abc");
    EXPECT_EQ(d.answerField()->maxLength(), 69);
  }
}

TEST_F(PromptDialogTest, TheQuestionIsShownAsPlainText) {
  PromptDialog d(PromptKind::Text, "Enter remote file name for <b>x</b>:", "", 0);
  d.show();
  EXPECT_EQ(control<QLabel>(&d, "3010")->textFormat(), Qt::PlainText);
  // A remote name in the question cannot turn the text around it.
  PromptDialog named(PromptKind::Text, "Enter local file name for a\u202Etxt.exe:", "", 0);
  named.show();
  EXPECT_EQ(control<QLabel>(&named, "3010")->text(), "Enter local file name for a<U+202E>txt.exe:");
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(named.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/prompt_hostile_name.png")));
}

TEST_F(PromptDialogTest, OkTakesTheTypedAnswerThroughTheEngine) {
  // Not empty, so that the test can tell replacing the old answer from adding to it.
  std::string buffer = "abc";
  whenModal([](PromptDialog* d) {
    QTest::keyClicks(d->answerField(), "typed");  // replaces the selected text
    control<QPushButton>(d, "1")->click();
  });
  EXPECT_EQ(PromptForText(&buffer, "Enter %s:", "it"), 1);
  EXPECT_EQ(buffer, "typed");
  // The question is formatted before it is shown: "Enter %s:" with "it" becomes "Enter it:".
  EXPECT_EQ(promptText, "Enter it:");
}

// Text is typed before Cancel is pressed, so an answer copied back too early would show up in the
// buffer. The same buffer then goes through a prompt that is simply closed.
TEST_F(PromptDialogTest, CancelAndClosingLeaveTheBuffer) {
  std::string buffer = "abc";
  whenModal([](PromptDialog* d) {
    QTest::keyClicks(d->answerField(), "typed");
    control<QPushButton>(d, "2")->click();
  });
  EXPECT_EQ(PromptForPassword(&buffer, "Password required:"), 0);
  whenModal([](PromptDialog* d) { d->close(); });
  EXPECT_EQ(PromptForText(&buffer, "q"), 0);
  EXPECT_EQ(buffer, "abc");
}

TEST_F(PromptDialogTest, AnAnswerHoldsAtMost69Characters) {
  whenModal([](PromptDialog* d) {
    QTest::keyClicks(d->answerField(), QString(80, QLatin1Char('z')));
    EXPECT_EQ(d->answerField()->text().size(), 69);
    control<QPushButton>(d, "1")->click();
  });
  // With no buffer to fill, the answer can still be read from inputText. Of the 80 characters
  // typed, 69 arrive.
  EXPECT_EQ(PromptForText(nullptr, "q"), 1);
  EXPECT_EQ(inputText, std::string(69, 'z'));
}

TEST_F(PromptDialogTest, TheHistoryListIsSortedAndStartsFromTheInitialText) {
  // Deliberately unsorted and of mixed case. Plain byte order would put "/Incoming" first, since
  // 'I' sorts before 'e'; the list expected below ignores case.
  SetPromptHistorySource([] { return std::vector<std::string>{"/pub", "/Incoming", "/etc"}; });
  whenModal([](PromptDialog* d) {
    auto* box = control<QComboBox>(d, "2405");
    ASSERT_NE(box, nullptr);
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"/etc", "/Incoming", "/pub"}));
    // The initial text stands in the field without being added to the list, which still has its
    // three entries.
    EXPECT_EQ(box->currentText(), "/home/me");
    // Index 1 in the sorted list is "/Incoming", which must come back as the answer.
    box->setCurrentIndex(1);
    control<QPushButton>(d, "1")->click();
  });
  EXPECT_EQ(PromptWithHistory("/home/me", "Enter remote directory name:"), 1);
  EXPECT_EQ(inputText, "/Incoming");
}

// Topic 0 means that the prompt has no help of its own and leads to the contents; 640 and 80 open
// their own sections. The key goes to the answer field, where the focus would be, so the edit
// field must not swallow it.
TEST_F(PromptDialogTest, F1AndF2OpenThePromptsHelpTopic) {
  struct Case {
    uint16_t topic;
    Qt::Key key;
    const char* fragment;
  } cases[] = {{0, Qt::Key_F1, "contents"}, {640, Qt::Key_F2, "topic-640"}, {80, Qt::Key_F1, "topic-80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topic);
    PromptDialog d(PromptKind::Password, "Password required:", "", c.topic);
    d.show();
    QTest::keyClick(d.answerField(), c.key);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    EXPECT_EQ(HelpWindow()->source().fragment(), c.fragment);
  }
}

// 10 is the last number that still means the contents, and 11 the first that is a topic. The call
// through the screen has to agree with the direct one.
TEST_F(PromptDialogTest, ShowHelpOpensTheContentsUpToTopic10) {
  EXPECT_EQ(ShowHelp(10), 1);
  EXPECT_EQ(HelpWindow()->source().fragment(), "contents");
  EXPECT_EQ(ShowHelp(11), 1);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-11");
  EXPECT_EQ(qtScreen.showHelp(0), 1);
  EXPECT_EQ(HelpWindow()->source().fragment(), "contents");
}

// Help is opened at the fragment "topic-N", which needs an anchor of that name in the built-in
// page. A topic newly used in the program belongs in this list as well as in the help file.
TEST(HelpFile, HasASectionForEveryTopicTheProgramOpens) {
  QFile file(":/help/ferrix-help.html");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("name=\"contents\""));
  for (int topic : {30, 35, 80, 82, 85, 140, 145, 180, 185, 260, 263, 265, 266, 270, 380, 530, 630,
                    640, 650, 700, 710})
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"topic-%1\"").arg(topic))) << topic;
}

// A file at helpPath takes the place of the built-in page only if it is recognised as HTML help.
// With any other content, HelpUrl falls back to the page in the resources and keeps the topic.
TEST_F(PromptDialogTest, AHelpFileThatIsNotOursIsNotOpened) {
  QFile other(QString::fromStdString(helpPath));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("?_\x03\x00 some other help format");
  other.close();
  EXPECT_EQ(HelpUrl(30).toString(), "qrc:/help/ferrix-help.html#topic-30");

  // Opening a QFile for writing only truncates it, so nothing of the earlier content remains
  // before the HTML.
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("<!DOCTYPE html><html><body><a name=\"topic-30\"></a>mine</body></html>");
  other.close();
  QUrl ours = QUrl::fromLocalFile(QString::fromStdString(helpPath));
  ours.setFragment("topic-30");
  EXPECT_EQ(HelpUrl(30), ours);
}

// The point given is the centre. 201 halves to 100 and 101 to 50, so (400, 300) becomes (300,
// 250). A width of 900 would give 400 - 450 = -50, which becomes 0 so that the dialog's top left
// corner stays on the screen; the height of 700 does the same vertically.
TEST(CenteredTopLeftTest, HalvesTruncateAndNegativesBecomeZero) {
  EXPECT_EQ(CenteredTopLeft(QSize(201, 101), QPoint(400, 300)), QPoint(300, 250));
  EXPECT_EQ(CenteredTopLeft(QSize(900, 100), QPoint(400, 300)), QPoint(0, 250));
  EXPECT_EQ(CenteredTopLeft(QSize(100, 700), QPoint(400, 300)), QPoint(350, 0));
}

// Goes through the states of the main window in turn: none, hidden, shown and minimised. Only the
// shown one serves as centre; otherwise the screen does. The offset (100, 50) is half of the
// dialog's 200 by 100.
TEST_F(PromptDialogTest, CenterDialogUsesTheMainWindowOnlyWhileItIsShown) {
  QRect desk = screenRect();
  QPoint deskCentre(desk.x() + desk.width() / 2, desk.y() + desk.height() / 2);
  QWidget dialog;
  dialog.resize(200, 100);

  CenterDialog(&dialog);  // no main window at all
  EXPECT_EQ(dialog.pos(), deskCentre - QPoint(100, 50));

  QWidget main;
  main.setGeometry(100, 100, 400, 300);
  SetMainWindow(&main);
  CenterDialog(&dialog);  // not visible yet
  EXPECT_EQ(dialog.pos(), deskCentre - QPoint(100, 50));

  main.show();
  // The window's place is reliable only once the platform has really shown it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QPoint mainCentre = main.mapToGlobal(QPoint(200, 150));
  CenterDialog(&dialog);
  EXPECT_EQ(dialog.pos(), mainCentre - QPoint(100, 50));

  main.showMinimized();
  CenterDialog(&dialog);
  EXPECT_EQ(dialog.pos(), deskCentre - QPoint(100, 50));

  // 300 pixels larger than the screen would put the corner at -150 in both directions, so it is
  // held at 0.
  dialog.resize(desk.width() + 300, desk.height() + 300);
  CenterDialog(&dialog);
  EXPECT_EQ(dialog.pos(), QPoint(0, 0));
}

TEST_F(PromptDialogTest, APromptOpensOverTheScreenCentreWithoutAMainWindow) {
  QRect desk = screenRect();
  whenModal([desk](PromptDialog* d) {
    QPoint centre = d->frameGeometry().center();
    // One pixel of tolerance, because QRect::center() and halving the width round differently.
    EXPECT_NEAR(centre.x(), desk.x() + desk.width() / 2, 1);
    EXPECT_NEAR(centre.y(), desk.y() + desk.height() / 2, 1);
    d->reject();
  });
  PromptForText(nullptr, "q");
}

// With SCALE off the stock font is used whatever the unit is, and with SCALE on it still is at the
// full unit of 16. Only a smaller unit gives a scaled font.
TEST_F(PromptDialogTest, TheControlFontScalesOnlyWithScaleOnAndAShrunkenUnit) {
  SetDialogBaseUnits(8, 16);
  const QFont stock = StockControlFont();
  settings.SCALE = 0;
  for (uint16_t unit : {uint16_t{16}, uint16_t{12}, uint16_t{9}}) {
    unitY = unit;
    EXPECT_EQ(SelectControlFont(), stock) << unit;
  }
  settings.SCALE = 1;
  unitY = 16;
  EXPECT_EQ(SelectControlFont(), stock);
  unitY = 12;
  int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
  // Adding 70, half of 140, rounds the division to the nearest pixel. At 96 dpi a unit of 12 gives
  // (1152 + 70) / 140 = 8 and a unit of 9 gives (864 + 70) / 140 = 6.
  EXPECT_EQ(SelectControlFont().pixelSize(), (12 * dpi + 70) / 140);
  EXPECT_FALSE(SelectControlFont().fixedPitch());
  unitY = 9;
  EXPECT_EQ(SelectControlFont().pixelSize(), (9 * dpi + 70) / 140);
  ReleaseControlFont();
}

TEST_F(PromptDialogTest, ControlColorsGiveButtonsAndTextsTheFaceAndFont) {
  // Scaling off, so that the controls must have exactly the stock font.
  settings.SCALE = 0;
  PromptDialog d(PromptKind::Text, "q", "", 0);
  d.show();
  EXPECT_EQ(d.palette().color(QPalette::Window), ButtonFaceColor());
  EXPECT_EQ(control<QPushButton>(&d, "1")->font(), StockControlFont());
  EXPECT_EQ(control<QLabel>(&d, "3010")->font(), StockControlFont());
}

// When nobody can answer, each call returns at once with the answer that commits to least: No to a
// yes-or-no question, Cancel where there is one, and OK only where it is the sole button. A prompt
// counts as cancelled and leaves the answer as it was.
TEST(QtScreenTest, WithNobodyToAskNothingModalIsShown) {
  QtScreen s;
  EXPECT_FALSE(s.canAsk());  // the offscreen platform
  std::string answer = "kept";
  EXPECT_EQ(s.runPrompt(PromptKind::Text, "q", "initial", 0, answer), 0);
  EXPECT_EQ(answer, "kept");
  EXPECT_EQ(s.messageBox("text", "Ferrix", MB_OK), IDOK);
  EXPECT_EQ(s.messageBox("Delete?", "Ferrix", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(s.messageBox("Go on?", "Ferrix", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(s.messageBox("Save?", "Ferrix", MB_YESNOCANCEL), IDCANCEL);
}

TEST(QtScreenTest, AMessageBoxAnswersWithTheButtonPressed) {
  QtScreen s;
  // Without this the box would not open and the result would be IDNO, as in the test above.
  s.setCanAsk(true);
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Ferrix");
    EXPECT_EQ(box->text(), "Delete pub/x?");
    box->button(QMessageBox::Yes)->click();
  });
  EXPECT_EQ(s.messageBox("Delete pub/x?", "Ferrix", MB_YESNO | MB_ICONQUESTION), IDYES);
}
