// Whole folders through the real widgets against pyftpdlib on 127.0.0.1: a
// remote directory selected in its list with no file selected comes with
// "<--", a local one goes with "-->", a folder dropped from a file manager
// on the remote pane goes as a tree; the progress dialog says which file of
// how many, and its button ends the whole tree. Screenshots of the window
// during and after a tree, and of the dialog, go to the build tree.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/listing_state.h"
#include "listing/local_pane.h"
#include "tests/support/file_tree.h"
#include "tests/support/main_window_setup.h"
#include "tests/support/real_server_test.h"
#include "ui/list_box_model.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace ftptest;

const QString kShots = QStringLiteral(FERRIX_BINARY_DIR "/screenshots/");

// The window's progress view, with what its dialog's information label said
// each time the engine set it, read back from the widget.
class WatchedProgress : public ProgressPort {
 public:
  explicit WatchedProgress(QtProgressView& view) : view_(view) {}
  void openDialog(int direction, const DialogRect& where) override { view_.openDialog(direction, where); }
  void closeDialog() override { view_.closeDialog(); }
  bool isOpen() const override { return view_.isOpen(); }
  DialogRect dialogRect() const override { return view_.dialogRect(); }
  void setInfoText(std::string_view text) override {
    view_.setInfoText(text);
    if (ProgressDialog* dialog = view_.dialog()) {
      infoTexts.push_back(dialog->info()->text().toStdString());
      if (onInfo) onInfo(dialog, dialog->info()->text());
    }
  }
  void setByteCount(std::string_view text) override { view_.setByteCount(text); }
  void setBarShown(bool shown) override { view_.setBarShown(shown); }
  void setBar(uint16_t percent, std::string_view text) override { view_.setBar(percent, text); }
  void setProgressField(int direction, std::string_view text) override { view_.setProgressField(direction, text); }

  std::vector<std::string> infoTexts;
  std::function<void(ProgressDialog*, const QString&)> onInfo;

 private:
  QtProgressView& view_;
};

class MainWindowTree : public RealServerWindowTest {
 protected:
  // The window connected to a pyftpdlib serving these files, its data
  // connections at most this fast (0: as fast as they go), the progress
  // dialog on.
  void connect(const std::map<std::string, std::string>& files, unsigned bytesPerSecond = 0) {
    RealFtpServer::Options options;
    options.bytesPerSecond = bytesPerSecond;
    if (!StartSession(RealFtpServer::Kind::Pyftpdlib, options)) return;
    MakeTree(server->root(), files);
    settings.HASH = 1;
    progress = std::make_unique<QtProgressView>(window.get());
    watched = std::make_unique<WatchedProgress>(*progress);
    InstallProgressPort(watched.get());
    ConnectThroughSetup(*window);
    ASSERT_NE(control.controlSocket, -1) << serverLog();
  }
  void TearDown() override {
    onEachWait(nullptr);
    InstallProgressPort(nullptr);
    watched.reset();
    progress.reset();
    RealServerWindowTest::TearDown();
  }
  void click(int index, const std::string& name, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    ClickEntry(list(index), name, keys);
  }
  // The dialog's information began so for some file.
  bool shownStartingWith(const std::string& prefix) const {
    for (const std::string& text : watched->infoTexts)
      if (text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  void shoot(QWidget* widget, const char* name) {
    QDir().mkpath(kShots);
    EXPECT_TRUE(widget->grab().save(kShots + QString::fromLatin1(name))) << name;
  }

  std::unique_ptr<QtProgressView> progress;
  std::unique_ptr<WatchedProgress> watched;
};

const std::map<std::string, std::string> kTree = {
    {"pub/readme.txt", "read me\n"},      {"pub/data/one.bin", std::string(3000, '\1')},
    {"pub/data/deeper/two.bin", "two"},   {"pub/empty/", ""},
    {"pub/Ελληνικά/γειά σου.txt", "γειά\n"}, {"top.txt", "a file beside the tree\n"},
};

TEST_F(MainWindowTree, ADirectorySelectedWithNoFileComesWithReceiveAndAFileSelectedComesAlone) {
  connect(kTree);
  if (IsSkipped() || HasFatalFailure()) return;
  watched->onInfo = [this](ProgressDialog* dialog, const QString& text) {
    if (!text.startsWith("File 3 of 4: ")) return;
    shoot(window.get(), "main_window_tree_during.png");
    // As it is drawn once its held paint is let through.
    dialog->holdTexts(false);
    shoot(dialog, "progress_dialog_tree.png");
  };

  // A file selected beside the directory: "<--" takes the file only.
  click(kRemoteFileListBox, "top.txt");
  click(kRemoteDirListBox, "pub");
  ASSERT_EQ(remotePane.fileList.selCount(), 1);
  ASSERT_EQ(remotePane.dirList.selectedItems().size(), 1u);
  button(kReceiveButton)->click();
  EXPECT_EQ(Contents(dir + "/local"), Digests({{"top.txt", "a file beside the tree\n"}}));

  // The directory alone: the whole tree, each file counted in the dialog.
  click(kRemoteFileListBox, "top.txt", Qt::ControlModifier);
  click(kRemoteDirListBox, "pub");
  ASSERT_EQ(remotePane.fileList.selCount(), 0);
  button(kReceiveButton)->click();
  std::map<std::string, std::string> expected;
  for (const auto& [path, bytes] : kTree)
    if (path.rfind("pub/", 0) == 0) expected[path] = bytes;
  expected["pub/data/"] = expected["pub/data/deeper/"] = expected["pub/Ελληνικά/"] = expected["pub/"] = "";
  expected["top.txt"] = "a file beside the tree\n";
  EXPECT_EQ(Contents(dir + "/local"), Digests(expected)) << serverLog();
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(shownStartingWith("File " + std::to_string(n) + " of 4: ")) << n;
  EXPECT_TRUE(LogHas("receiving .* as .* \\(4 of 4\\)"));

  // Both panes are back where they were, the received directory listed.
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "local");
  EXPECT_EQ(listingState.currentRemoteDir, "/");
  EXPECT_NE(remotePane.fileList.findExact("top.txt"), -1);
  EXPECT_NE(localPane.dirList.findExact("pub"), -1);
  // The received directory is still the one selected, in the list and on screen.
  const int pub = remotePane.dirList.findExact("pub");
  ASSERT_NE(pub, -1);
  EXPECT_EQ(remotePane.dirList.selectedItems(), std::vector<int>{pub});
  ListBoxWidget* shown = list(kRemoteDirListBox);
  shown->showEngineSelection();
  EXPECT_TRUE(shown->selectionModel()->isRowSelected(pub, QModelIndex()));
  EXPECT_EQ(control.busyCount, 0);
  EXPECT_EQ(progress->dialog(), nullptr);
  shoot(window.get(), "main_window_tree_after.png");
}

TEST_F(MainWindowTree, ALocalDirectorySelectedGoesWithSendAndADroppedFolderGoesAsATree) {
  connect({{"incoming/", ""}});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::map<std::string, std::string> up = {
      {"a.txt", "a\n"}, {"sub/", ""}, {"sub/b.bin", std::string(5000, 'b')}, {"sub/empty/", ""}, {"zero.bin", ""}};
  MakeTree(dir + "/local/up", up);
  FillLocalPane();
  list(kLocalDirListBox)->showEngineSelection();

  click(kLocalDirListBox, "up");
  ASSERT_EQ(localPane.fileList.selCount(), 0);
  button(kSendButton)->click();
  EXPECT_EQ(Contents(server->root() + "/up"), Digests(up)) << serverLog();
  EXPECT_TRUE(shownStartingWith("File 3 of 3: Sending "));
  // DOUPDATE: the remote pane lists the new directory.
  EXPECT_NE(remotePane.dirList.findExact("up"), -1);

  // From a file manager onto the remote file list: the folder under its
  // name in lower case, as dropped files are named.
  MakeTree(dir + "/desk/My Folder", up);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir + "/desk/My Folder"))});
  QWidget* pane = list(kRemoteFileListBox)->viewport();
  const QPoint at = pane->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(Contents(server->root() + "/my folder"), Digests(up)) << serverLog();
  EXPECT_NE(remotePane.dirList.findExact("my folder"), -1);
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "local");
}

TEST_F(MainWindowTree, TheDialogsButtonEndsTheWholeTreeAtOnce) {
  // Throttled, a file of three times the rate stops half way for about two
  // seconds; the sorted list takes a.bin first.
  constexpr unsigned kRate = 16384;
  const std::string big(3 * kRate, 'x');
  settings.SORTLBX = 1;
  connect({{"t/a.bin", "a"}, {"t/b.bin", big}, {"t/c.bin", big}, {"small.txt", "small"}}, kRate);
  if (IsSkipped() || HasFatalFailure()) return;
  // Pressed as the second file moves: the throttle holds it half way.
  onEachWait([this] {
    ProgressDialog* dialog = progress->dialog();
    if (dialog && dialog->info()->text().startsWith("File 2 of 3: "))
      QTest::mouseClick(dialog->button(), Qt::LeftButton);
  });
  click(kRemoteDirListBox, "t");
  button(kReceiveButton)->click();
  EXPECT_TRUE(shownStartingWith("File 2 of 3: "));
  EXPECT_FALSE(shownStartingWith("File 3 of 3: "));
  EXPECT_FALSE(LogHas("receiving .* \\(3 of 3\\)"));
  EXPECT_TRUE(LogHas("cancelled"));
  // The first file came whole, the second did not, the third never started.
  EXPECT_EQ(readFile(dir + "/local/t/a.bin"), "a");
  EXPECT_NE(readFile(dir + "/local/t/b.bin"), big);
  EXPECT_FALSE(fs::exists(dir + "/local/t/c.bin"));
  EXPECT_EQ(control.busyCount, 0);
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "local");
  EXPECT_EQ(progress->dialog(), nullptr);
  // The window works on.
  onEachWait(nullptr);
  click(kRemoteFileListBox, "small.txt");
  button(kReceiveButton)->click();
  EXPECT_EQ(readFile(dir + "/local/small.txt"), "small") << serverLog();
}

}  // namespace
