// The remote file list's date column on real widgets: an MLSD entry's UTC
// time shown in the local zone, a LIST entry's time as its line gives it.
#include <QApplication>
#include <QDir>
#include <QListView>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "core/config_store.h"
#include "core/session_profile.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_parser.h"
#include "shell/control_table.h"
#include "shell/startup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/time_zone.h"
#include "ui/dialog_helpers.h"
#include "ui/main_window.h"

namespace {

// Pins the time zone, opens a real MainWindow and installs it as the pane port, so that parsed
// entries reach the list view. The test writes listing text to a file, parses it, lets pending
// events run and reads the rows back from the view's model. The port is handed a bare pointer to
// the window, so TearDown clears it before destroying the window.
class RemoteFileTimesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetDialogBaseUnits(8, 16);
    window = std::make_unique<MainWindow>();
    InstallPanePort(window.get());
    window->resize(800, 400);
    window->show();
    QApplication::processEvents();
    settings.LONGDIR = 1;
    currentProfile.hostType = kHostUnix;
  }
  void TearDown() override {
    InstallPanePort(nullptr);
    window.reset();
    EngineTest::TearDown();
  }
  QStringList rows(int role) const {
    QAbstractItemModel* model = static_cast<QListView*>(window->control(kRemoteFileListBox))->model();
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i) out << model->index(i, 0).data(role).toString();
    return out;
  }
  std::string write(const char* name, const std::string& text) const {
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // parser opens it. Binary mode leaves the CRLF line ends as given.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScopedTimeZone zone{kCentralEurope};
  std::unique_ptr<MainWindow> window;
};

TEST_F(RemoteFileTimesTest, AnMlsdTimeIsShownInTheLocalZoneAndAListTimeAsTheServerWroteIt) {
  ParseMachineListing(write("mlsd.txt",
                            "type=file;size=1234;modify=20261220101530; readme.txt\r\n"
                            "type=file;size=99;modify=20260701235900; summer.txt\r\n")
                          .c_str());
  QApplication::processEvents();
  // Central Europe is one hour ahead of UTC in December and two in July: 10:15 becomes 1115, and
  // 23:59 on July 1 becomes 0159 on July 2, so the date has to roll over too.
  EXPECT_EQ(rows(Qt::DisplayRole), (QStringList{QStringLiteral("readme.txt  \t| 261220 1115     1234"),
                                                QStringLiteral("summer.txt  \t| 260702 0159       99")}));
  EXPECT_EQ(rows(Qt::AccessibleTextRole).front(), QStringLiteral("readme.txt   | 261220 1115     1234"));
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_mlsd_times.png")));

  // The same file by LIST: the server's own clock, unconverted.
  ParseListing(write("list.txt", "-rw-r--r--   1 u  g  1234 Dec 20 10:15 readme.txt\r\n").c_str());
  QApplication::processEvents();
  // Comparing the whole list also proves that the second parse replaced the two MLSD rows instead
  // of adding to them.
  EXPECT_EQ(rows(Qt::DisplayRole), QStringList{QStringLiteral("readme.txt  \t| Dec 20 1015 1234")});
}

}  // namespace
