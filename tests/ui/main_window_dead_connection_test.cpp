// A control connection that dies under a session open in the window, on
// real widgets against the scripted server: the cancel button ends the wait
// on the silent connection at once, the window shows the closed session
// (title, connect button, remote pane and its buttons), and Enter in the
// remote mask logs on again and shows the directory once more.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "operations/file_operations.h"
#include "listing/file_pane.h"
#include "core/session_profile.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "tests/support/wire_test.h"
#include "tests/support/main_window_setup.h"
#include "ui/dialog_helpers.h"
#include "ui/main_window.h"

namespace {

using namespace ftptest;

constexpr int kRemoteRefreshButton = kRemoteColumnFirst + 8;

const std::string kListing =
    "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 sub\r\n"
    "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 a.txt\r\n";
std::vector<Step> ListPub(bool identify) {
  std::vector<Step> steps = {on("PWD", "257 \"/pub\" is the current directory\r\n")};
  if (identify) steps.push_back(on("SYST", "215 UNIX Type: L8\r\n"));
  std::vector<Step> rest = {on("HELP", "214 ok\r\n"),
                            {"PASV", {pasv()}},
                            {"LIST", {reply("150 listing\r\n"), dataSend(kListing), dataClose(),
                                      reply("226 done\r\n")}}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}
const std::vector<Step> kLogon = {on("USER joe", "331 password\r\n"), on("PASS pw", "230 in\r\n"),
                                  on("CWD /pub", "250 ok\r\n")};

class MainWindowDeadConnection : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    temporaryFilesInDir();
    window = ShowMainWindow(640, 400);
    SetHostDialog([] { return 1; });
    editProfile.host = "127.0.0.1";
    editProfile.userId = "joe";
    editProfile.password = "pw";
    editProfile.passive = 1;
    editProfile.remoteDir = "/pub";
    onEachWait([this] {
      clock.advance(1000);
      if (cancelAt && clock.tickCount() >= *cancelAt) {
        cancelAt.reset();
        button(kCancelButton)->click();
      }
    });
  }
  void TearDown() override {
    fake.install();
    window.reset();
    ScriptedServerTest::TearDown();
  }
  QAbstractButton* button(int index) const { return static_cast<QAbstractButton*>(window->control(index)); }
  QString remoteDirText() const { return static_cast<QLabel*>(window->control(kRemoteDirText))->text(); }

  std::unique_ptr<MainWindow> window;
  std::optional<uint32_t> cancelAt;
};

TEST_F(MainWindowDeadConnection, CancelClosesTheSessionAndEnterInTheMaskLogsOnAgain) {
  std::vector<Step> first = Join({kLogon, ListPub(true), {{"PWD", {silence()}}}});
  std::vector<Step> again = Join({kLogon, ListPub(false), {on("QUIT", "221 bye\r\n")}});
  server = std::make_unique<ScriptedFtpServer>(std::vector<Script>{greeted(first), greeted(again)});
  editProfile.port = server->port();
  button(kConnectButton)->click();
  ASSERT_NE(control.controlSocket, -1);
  EXPECT_EQ(window->windowTitle(), "Ferrix 127.0.0.1");
  EXPECT_EQ(remotePane.fileList.count(), 1);

  // The server says nothing more; the cancel button, pressed after 20 s of
  // the wait, ends it long before the 65 s time-out.
  const uint32_t start = clock.tickCount();
  cancelAt = start + 20000;
  button(kRemoteRefreshButton)->click();
  EXPECT_LT(clock.tickCount() - start, 25000u);
  EXPECT_TRUE(LogHas("Connection to 127\\.0\\.0\\.1 lost \\(cancelled\\); session closed"));
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(window->windowTitle(), "Ferrix");
  EXPECT_EQ(button(kConnectButton)->text(), "&Connect");
  EXPECT_EQ(remotePane.dirList.count() + remotePane.fileList.count(), 0);
  EXPECT_EQ(remoteDirText(), "");
  for (int b : {kRemoteRefreshButton, int{kReceiveButton}, int{kSendButton}, int{kRemoteColumnFirst}})
    EXPECT_FALSE(button(b)->isEnabled()) << b;

  // Enter in the remote mask lists again: one logon, back in /pub.
  QTest::keyClick(window->control(kRemoteMaskField), Qt::Key_Return);
  EXPECT_NE(control.controlSocket, -1);
  EXPECT_EQ(window->windowTitle(), "Ferrix 127.0.0.1");
  EXPECT_EQ(button(kConnectButton)->text(), "&Close");
  EXPECT_EQ(remoteDirText(), "/pub");
  EXPECT_EQ(remotePane.fileList.count(), 1);
  EXPECT_TRUE(button(kRemoteRefreshButton)->isEnabled());

  button(kConnectButton)->click();
  EXPECT_TRUE(server->waitDone(5000));
  EXPECT_EQ(server->errors(), std::vector<std::string>{});
  EXPECT_EQ(server->connections(), 2u);
}

}  // namespace
