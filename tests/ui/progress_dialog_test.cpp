/*
 * Drives the transfer progress window through the engine calls ShowTransferDialog,
 * UpdateTransferProgress and CloseTransferDialog, which reach the Qt view by way of the installed
 * progress port. The fixture owns the view and the window it is centred on, and the tests read
 * labels and bar by control id. Closing a transfer does not remove the window at once: it lingers
 * for a next file, so view.dialog() is already null while windowShown() is still true. A user's
 * cancel is seen in control.cancelFlag and the transferProgress state.
 */
#include "ui/progress_dialog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "platform/winsock.h"
#include "tests/support/engine_fixture.h"
#include "core/prompts.h"

namespace {

// The size in parentheses is the total for the percentage: 61728 of 123456 bytes is 50%.
constexpr const char* kBigZip = "150 Opening BINARY mode data connection for big.zip (123456 bytes).";

class ProgressDialogTest : public EngineTest {
 protected:
  // The owner gets a fixed place and size because the centring test works out its middle from
  // them. infoText is only a default; a test may replace it before calling open().
  void SetUp() override {
    EngineTest::SetUp();
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    InstallProgressPort(&view);
    settings.HASH = 1;
    infoText = kBigZip;
  }
  // The view is a member and dies with the fixture, so the port lets go of it first. Widgets
  // handed to deleteLater are then destroyed here instead of during the next test.
  void TearDown() override {
    InstallProgressPort(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EngineTest::TearDown();
  }
  std::string infoText;  // the transfer info text
  // Opens the window the way the engine does, with whatever infoText holds at that moment.
  ProgressDialog* open() {
    ShowTransferDialog(kReceiving, infoText);
    return view.dialog();
  }
  // Needs an open transfer: after CloseTransferDialog view.dialog() is null and must not be
  // searched.
  template <typename T>
  T* child(const char* id) {
    return view.dialog()->findChild<T*>(QString::fromLatin1(id));
  }

  // Declared before the view, which takes its address; members are destroyed in reverse order, so
  // the view goes first.
  QWidget owner;
  QtProgressView view{&owner};
};

TEST_F(ProgressDialogTest, CaptionControlsAndTexts) {
  ProgressDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "Xfer Status");

  auto* info = child<QLabel>("831");
  auto* count = child<QLabel>("104");
  auto* bar = child<ProgressBarStatic>("116");
  auto* button = child<QPushButton>("2");
  ASSERT_TRUE(info && count && bar && button);
  EXPECT_EQ(info->text(), kBigZip);
  // The text comes from the server, so markup in it must appear as typed and not be rendered.
  EXPECT_EQ(info->textFormat(), Qt::PlainText);
  EXPECT_EQ(button->text(), "Fuck it!");
  EXPECT_TRUE(bar->barShown());

  // The template's order from the top: info, bar, then count and button side by side.
  EXPECT_LT(info->geometry().bottom(), bar->geometry().top());
  EXPECT_LT(bar->geometry().bottom(), count->geometry().top());
  EXPECT_LT(count->geometry().right(), button->geometry().left());
  EXPECT_TRUE(dialog->rect().contains(button->geometry()));

  UpdateTransferProgress(61728);
  EXPECT_EQ(count->text(), "61728");
  EXPECT_EQ(bar->percent(), 50);
  EXPECT_EQ(bar->text(), "50%");
  // A count of zero empties the label and does not show "0".
  UpdateTransferProgress(0);
  EXPECT_EQ(count->text(), "");
}

// This reply names no size, so there is no total to measure against: the bar stays hidden while
// the count still runs.
TEST_F(ProgressDialogTest, InfoWithoutSizeLeavesAnEmptyStatic) {
  infoText = "150 Opening ASCII mode data connection for <b>/bin/ls</b>.";
  open();
  UpdateTransferProgress(4096);
  EXPECT_FALSE(child<ProgressBarStatic>("116")->barShown());
  EXPECT_EQ(child<QLabel>("104")->text(), "4096");
  EXPECT_EQ(child<QLabel>("831")->text(), QString::fromLatin1(infoText.c_str()));
}

TEST_F(ProgressDialogTest, BarIsFilledFromTheLeft) {
  ProgressBarStatic bar;
  // 273 is rounded down to 200, so each percent is 2 pixels. At 50% the fill ends at 100, which
  // leaves x=25 grey and x=175 white. x=230 lies past the bar and must have neither colour.
  bar.resize(273, 15);  // the bar is 200 pixels: whole hundreds of the width
  bar.setBarShown(true);
  const QRgb grey = qRgb(192, 192, 192), white = qRgb(255, 255, 255);
  struct Case {
    uint16_t percent;
    QRgb at25, at175;
  };
  // 180 stands for a count beyond the announced size; it must look the same as 100.
  for (const Case& c : {Case{0, white, white}, Case{50, grey, white}, Case{100, grey, grey},
                        Case{180, grey, grey}}) {
    bar.setProgress(c.percent, QString::number(c.percent) + "%");
    QImage image = bar.grab().toImage();
    EXPECT_EQ(image.pixel(25, 7), c.at25) << c.percent;
    EXPECT_EQ(image.pixel(175, 7), c.at175) << c.percent;
    EXPECT_NE(image.pixel(230, 7), white) << c.percent;
    EXPECT_NE(image.pixel(230, 7), grey) << c.percent;
  }
}

TEST_F(ProgressDialogTest, OpensCentredThenWhereItWasClosed) {
  ProgressDialog* dialog = open();
  QPoint ownerCentre = owner.mapToGlobal(QPoint(300, 200));
  QPoint dialogCentre = dialog->frameGeometry().topLeft() +
                        QPoint(dialog->frameGeometry().width() / 2, dialog->frameGeometry().height() / 2);
  // The two distances together may come to 2 pixels, which leaves room for halving odd sizes.
  EXPECT_LE((dialogCentre - ownerCentre).manhattanLength(), 2);

  dialog->move(150, 120);
  CloseTransferDialog();
  EXPECT_EQ(view.dialog(), nullptr);
  // When the engine closes the dialog at the end of a file, that is not a cancel.
  EXPECT_EQ(control.cancelFlag, 0);
  dialog = open();
  EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(150, 120));
}

// A batch opens the dialog once a file: the same window serves them all and
// stays on the screen from one file to the next, started afresh for each.
TEST_F(ProgressDialogTest, ABatchShowsOneSteadyWindowStartedAfreshForEachFile) {
  ProgressDialog* first = open();
  UpdateTransferProgress(61728);
  CloseTransferDialog();
  // Counted after the first file, so a window created for any of the next five would raise the
  // number.
  const qsizetype windows = QApplication::topLevelWidgets().size();
  infoText = "125 Data connection already open. Transfer starting.";
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(view.windowShown()) << i;
    // The same pointer must come back, which shows that the lingering window is used again.
    EXPECT_EQ(open(), first);
    CloseTransferDialog();
  }
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
  ProgressDialog* again = open();
  EXPECT_EQ(child<QLabel>("831")->text(), QString::fromLatin1(infoText.c_str()));
  EXPECT_EQ(child<QLabel>("104")->text(), "");
  EXPECT_FALSE(child<ProgressBarStatic>("116")->barShown());
  EXPECT_TRUE(again->isVisible());
  CloseTransferDialog();
  EXPECT_EQ(view.dialog(), nullptr);
  EXPECT_FALSE(view.isOpen());
  // Without a next file it goes.
  QTest::qWait(QtProgressView::kLingerMs + 200);
  // The wait above outlasts the linger time by 200 ms, so the window's time to wait for another
  // file has run out.
  EXPECT_FALSE(view.windowShown());
}

// Counts a thousand times a second are not all drawn: the window draws
// again within a few hundredths of a second, its texts the newest.
TEST_F(ProgressDialogTest, ABurstOfCountsIsDrawnOnceItsTextsTheNewest) {
  ProgressDialog* dialog = open();
  // The last count is 1000 + 49 = 1049, which is 0.8% of 123456 and is shown as 0%. The label
  // already holds the newest text although drawing is still held back.
  for (int i = 0; i < 50; ++i) UpdateTransferProgress(1000 + static_cast<ByteCount>(i));
  EXPECT_EQ(child<QLabel>("104")->text(), "1049");
  EXPECT_EQ(child<ProgressBarStatic>("116")->text(), "0%");
  EXPECT_TRUE(dialog->textsHeld());
  QTest::qWait(150);
  EXPECT_FALSE(dialog->textsHeld());
  EXPECT_EQ(child<QLabel>("104")->text(), "1049");
}

// Between two files the window still waits for the next one: its button
// then cancels the batch as it would during a file.
TEST_F(ProgressDialogTest, ItsButtonBetweenTwoFilesCancelsTheBatch) {
  ProgressDialog* dialog = open();
  CloseTransferDialog();
  ASSERT_TRUE(view.windowShown());
  // The click goes through the saved pointer because view.dialog() is null between files.
  QTest::mouseClick(dialog->button(), Qt::LeftButton);
  EXPECT_EQ(control.cancelFlag, 1);
  EXPECT_TRUE(transferProgress.batchCancelled);
  EXPECT_FALSE(view.windowShown());
}

TEST_F(ProgressDialogTest, ClosingItAnyWayCancels) {
  const std::pair<const char*, std::function<void(ProgressDialog*)>> ways[] = {
      {"button", [](ProgressDialog* d) { QTest::mouseClick(d->button(), Qt::LeftButton); }},
      {"close box", [](ProgressDialog* d) { d->close(); }},
      {"Escape", [](ProgressDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"Enter", [](ProgressDialog* d) { QTest::keyClick(d->button(), Qt::Key_Return); }},
  };
  for (const auto& [name, closeIt] : ways) {
    // The way tried before has set the flag, so it is cleared for each one.
    control.cancelFlag = 0;
    // A QPointer turns null when its object is destroyed. Still being set after the deferred
    // deletes have run, it proves that cancelling hides the window and does not delete it.
    QPointer<ProgressDialog> dialog = open();
    closeIt(dialog);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(control.cancelFlag, 1) << name;
    ASSERT_FALSE(dialog.isNull()) << name;
    EXPECT_FALSE(dialog->isVisible()) << name;
    EXPECT_FALSE(transferProgress.transferDialog) << name;
    EXPECT_EQ(view.dialog(), nullptr) << name;
  }
}

TEST_F(ProgressDialogTest, TheButtonStopsABlockingCall) {
  open();
  winsock::SOCKET listener = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 0);
  // Port 0 lets the system pick a free one. Nobody connects, so accept() below would wait for
  // good.
  ASSERT_EQ(winsock::bind(listener, {winsock::AF_INET_, 0, winsock::inet_addr("127.0.0.1")}), 0);
  ASSERT_EQ(winsock::listen(listener, 1), 0);
  // Runs while accept() is waiting and stands in for the user's click. The dialog is gone after
  // the first click, hence the test for null.
  onEachWait([&] {
    if (view.dialog()) view.dialog()->button()->click();
  });
  EXPECT_EQ(winsock::accept(listener, nullptr), -1);
  EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAEINTR);
  EXPECT_EQ(control.cancelFlag, 1);
  winsock::closesocket(listener);
}

}  // namespace
