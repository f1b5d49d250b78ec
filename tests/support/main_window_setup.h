// The main window on real widgets for the Qt tests: made as the program
// makes it, against a real server with a saved profile for its account,
// "Connect" pressed through "Ferrix Setup", and entries of its lists clicked
// as a user clicks them. Header only: the support library itself has no Qt.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/session_profile.h"
#include "tests/support/real_server_test.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "ui/list_box_model.h"
#include "ui/main_window.h"
#include "ui/qt_screen.h"

namespace ftptest {

// The window with its status, pane and command ports installed, shown at
// this size and told it was created.
inline std::unique_ptr<MainWindow> ShowMainWindow(int width, int height) {
  SetDialogBaseUnits(8, 16);
  auto window = std::make_unique<MainWindow>();
  InstallStatusPort(window.get());
  InstallPanePort(window.get());
  InstallCommandPort(window.get());
  window->resize(width, height);
  window->show();
  OnMainWindowCreated();
  return window;
}

// "Connect" opens "Ferrix Setup" on the saved profile, and its OK connects.
inline void ConnectThroughSetup(MainWindow& window) {
  QTimer::singleShot(200, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Ferrix Setup");
    dialog->findChild<QPushButton*>("1")->click();
  });
  static_cast<QAbstractButton*>(window.control(kConnectButton))->click();
}

// A click on a list's entry: alone, or with Ctrl toggled in or out of the
// selection.
inline void ClickEntry(ListBoxWidget* view, const std::string& name, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  int row = view->listBox().findExact(name);
  ASSERT_GE(row, 0) << name << " in " << ::testing::PrintToString(view->listBox().entries());
  QRect r = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, QPoint(20, r.center().y()));
}

// A real server, the saved profile "real" for its account (passive, its
// password saved), the test's directory "local" the current one, and the
// window shown, not yet connected.
class RealServerWindowTest : public RealServerTest {
 protected:
  // False when the test ends here (the server skipped or failed).
  bool StartSession(RealFtpServer::Kind kind, RealFtpServer::Options options = {}) {
    if (!StartServer(kind, options)) return false;
    oldDir_ = std::filesystem::current_path();
    std::filesystem::create_directory(dir + "/local");
    std::filesystem::current_path(dir + "/local");
    currentProfile.profileName = "real";
    currentProfile.passive = 1;
    currentProfile.savePassword = 1;
    SaveSessionProfile(currentProfile);
    screen.setCanAsk(true);
    InstallPromptPort(&screen);
    window = ShowMainWindow(640, 480);
    return true;
  }
  void TearDown() override {
    fake.install();
    window.reset();
    if (!oldDir_.empty()) std::filesystem::current_path(oldDir_);
    RealServerTest::TearDown();
  }
  QAbstractButton* button(int index) const { return static_cast<QAbstractButton*>(window->control(index)); }
  ListBoxWidget* list(int index) const { return static_cast<ListBoxWidget*>(window->control(index)); }

  QtScreen screen;
  std::unique_ptr<MainWindow> window;

 private:
  std::filesystem::path oldDir_;
};

}  // namespace ftptest
