// A whole session through the real widgets against real servers (pyftpdlib
// and vsftpd on 127.0.0.1): "Connect" and "Ferrix Setup" with a saved
// profile, a double click into a directory and back, three files received
// and two sent with the transfer buttons, two files dropped from a file
// manager, "Close" with its QUIT; each checked on the disks.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/local_pane.h"
#include "core/session_profile.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "tests/support/main_window_setup.h"
#include "tests/support/real_server_test.h"
#include "ui/list_box_model.h"
#include "ui/main_window.h"
#include "ui/qt_screen.h"

namespace {

namespace fs = std::filesystem;
using ftptest::ClickEntry;
using ftptest::ConnectThroughSetup;
using ftptest::RealFtpServer;
using ftptest::RealServerWindowTest;

class MainWindowSession : public RealServerWindowTest, public ::testing::WithParamInterface<RealFtpServer::Kind> {
 protected:
  void SetUp() override {
    RealServerWindowTest::SetUp();
    temporaryFilesInDir();
    settings.VERBOSE = 1;
    StartSession(GetParam());
  }
  // Selects these entries of a list as a user would, with Ctrl held.
  void select(int index, const std::vector<std::string>& names) {
    list(index)->clearSelection();
    for (const std::string& name : names) ClickEntry(list(index), name, Qt::ControlModifier);
  }
  void doubleClick(int index, const std::string& name) {
    ListBoxWidget* view = list(index);
    // As the window system sends it: a click, then the double click.
    ClickEntry(view, name);
    QRect r = view->visualRect(view->model()->index(view->listBox().findExact(name), 0));
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, r.center().y()));
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(MainWindowSession, ConnectWalkReceiveSendDropAndClose) {
  ASSERT_TRUE(server->makeDirectory("sub"));
  for (const char* name : {"one.txt", "two.txt", "three.bin"}) ASSERT_TRUE(server->putFile(name, std::string("bytes of ") + name));
  ASSERT_TRUE(server->putFile("sub/inner.txt", "in"));

  // "Connect" opens "Ferrix Setup" on the saved profile; OK logs on and lists.
  ConnectThroughSetup(*window);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  EXPECT_EQ(button(kConnectButton)->text(), "&Close");
  EXPECT_NE(remotePane.fileList.findExact("one.txt"), -1) << ::testing::PrintToString(remotePane.fileList.entries());

  // Into the directory and back.
  doubleClick(kRemoteDirListBox, "sub");
  EXPECT_NE(remotePane.fileList.findExact("inner.txt"), -1);
  doubleClick(kRemoteDirListBox, "..");
  EXPECT_NE(remotePane.fileList.findExact("one.txt"), -1);

  // Three received with "<--".
  select(kRemoteFileListBox, {"one.txt", "two.txt", "three.bin"});
  EXPECT_EQ(remotePane.fileList.selCount(), 3);
  button(kReceiveButton)->click();
  EXPECT_EQ(read("one.txt"), "bytes of one.txt");
  EXPECT_EQ(read("two.txt"), "bytes of two.txt");
  EXPECT_EQ(read("three.bin"), "bytes of three.bin");

  // Two sent with "-->".
  std::ofstream("up1.dat") << "first";
  std::ofstream("up2.dat") << "second";
  FillLocalPane();
  select(kLocalFileListBox, {"up1.dat", "up2.dat"});
  button(kSendButton)->click();
  EXPECT_EQ(server->readFile("up1.dat"), std::optional<std::string>("first")) << serverLog();
  EXPECT_EQ(server->readFile("up2.dat"), std::optional<std::string>("second"));

  // Two dropped from a file manager, one with a blank and capitals; the
  // server gets its name in lower case.
  fs::create_directory(dir + "/desk");
  std::ofstream(dir + "/desk/My Report.TXT") << "report";
  std::ofstream(dir + "/desk/plain.txt") << "plain";
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/desk/My Report.TXT")),
                QUrl::fromLocalFile(QString::fromStdString(dir + "/desk/plain.txt"))});
  ASSERT_TRUE(window->acceptDrops());
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());  // a drop follows a drag that entered
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(server->readFile("my report.txt"), std::optional<std::string>("report")) << serverLog();
  EXPECT_EQ(server->readFile("plain.txt"), std::optional<std::string>("plain"));

  // "Close" ends the session with QUIT.
  button(kConnectButton)->click();
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_TRUE(LogHas("QUIT"));
  EXPECT_EQ(button(kConnectButton)->text(), "&Connect");
}

INSTANTIATE_TEST_SUITE_P(Servers, MainWindowSession,
                         ::testing::Values(RealFtpServer::Kind::Pyftpdlib, RealFtpServer::Kind::Vsftpd),
                         [](const auto& p) { return p.param == RealFtpServer::Kind::Pyftpdlib ? "Pyftpdlib" : "Vsftpd"; });

}  // namespace
