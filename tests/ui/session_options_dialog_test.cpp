// The session options dialog on real widgets: what it shows for a given INI
// file, what the file holds after Save, "Sa&ve as Default" and Cancel, and
// the remote pane parsed again or rebuilt when the host type, the link view
// or the sorting changes.
#include "ui/session_options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "core/session_profile.h"
#include "shell/startup.h"
#include "tests/support/engine_fixture.h"
#include "transfer/transfer_mode.h"
#include "ui/dialog_helpers.h"

namespace {

// Drives the dialog through its child widgets, which are found by object name, a control number in
// decimal. The tests first call load, which writes an INI file and reads it into the global
// settings and currentProfile. They then either build a SessionOptionsDialog and inspect it, or
// call run, which plays clicks into the modal dialog and returns its result. Afterwards they
// compare the globals, the INI text and the remote pane's lists with what is expected. A number
// without a widget gives a null pointer, which most callers use unchecked.
QAbstractButton* button(QWidget* d, int id) { return d->findChild<QAbstractButton*>(QString::number(id)); }
QComboBox* hostTypes(QWidget* d) { return d->findChild<QComboBox*>(QStringLiteral("107")); }

constexpr int kChecks[] = {834, 5040, 836, 5100, 5090, 5050, 5010, 908, 5110, 118};
// Two independent choices: 1851 to 1854 pick the transfer mode, 1856 and 1857 how links are shown.
// The cases below expect one checked button from each.
constexpr int kRadios[] = {1851, 1852, 1853, 1854, 1856, 1857};

class SessionOptionsDialogTest : public EngineTest {
 protected:
  void TearDown() override {
    // The flag is global and showUnixListing sets it; left at 1, it would make a later test look
    // connected.
    control.connected = 0;
    EngineTest::TearDown();
  }
  void load(const std::string& ini) {
    writeIni(ini);
    // Drops what an earlier case loaded, so a key missing from this INI text gets its default and
    // not the last case's value.
    ResetSettings();
    LoadProgramSettings(CommandWords{"-i", iniPath});
    // Has to be set before LoadSessionProfile, since the INI texts keep the session's keys under
    // [home].
    currentProfile.profileName = "home";
    LoadSessionProfile(currentProfile);
  }
  // Runs the dialog, lets `act` play it once it is open, and returns its result.
  int run(std::function<void(QWidget*)> act) {
    // Queued before the dialog opens and run by the dialog's own event loop, because
    // RunSessionOptionsDialog blocks until the dialog closes. For that reason `act` must end by
    // closing it, or the test hangs.
    QTimer::singleShot(0, [act] {
      QWidget* modal = QApplication::activeModalWidget();
      // A failed ASSERT leaves only this lambda, not the test that called run.
      ASSERT_NE(modal, nullptr);
      act(modal);
    });
    return RunSessionOptionsDialog(nullptr);
  }
  // A shown Unix listing with a directory, a link and a file.
  void showUnixListing() {
    // The dialog's Save has the pane parsed again from this cached file, so no server is needed;
    // setting the connected flag by hand is enough.
    listingCache.listingFile = dir + "/listing.txt";
    std::ofstream(listingCache.listingFile)
        << "total 3\n"
           "drwxr-xr-x   2 ftp ftp 4096 Jan  1  2024 pub\n"
           "lrwxrwxrwx   1 ftp ftp    3 Jan  1  2024 docs -> pub\n"
           "-rw-r--r--   1 ftp ftp  100 Jan  1  2024 zeta.txt\n"
           "-rw-r--r--   1 ftp ftp  100 Jan  1  2024 alpha.txt\n";
    control.connected = 1;
    currentProfile.hostType = 6010;
  }
  static std::vector<std::string> entries(const ListBox& list) {
    std::vector<std::string> out;
    // Keeps the list's own order, so comparing the result checks the sorting as well as the names.
    for (int i = 0; i < list.count(); ++i) out.push_back(ListEntryName(list, i));
    return out;
  }
};

TEST_F(SessionOptionsDialogTest, OpeningShowsTheSessionsValues) {
  // The cases cover defaults, [_config_] values reaching the session, and the mode rules: MODE is
  // a character code, so 65 ('A') checks 1851 and 76 ('L') checks 1853, while AMODE=1 checks 1854
  // whatever MODE says. MODE=88 matches neither letter and falls back to 1852; the unlisted
  // TYPE=7000 leaves the host type blank.
  struct Case {
    const char* ini;
    const char* hostType;
    std::vector<int> checked;  // among the check boxes and radio buttons
  } cases[] = {
      // Passive (836) without a PASVMODE key.
      {"[home]\nHOST=h\nTYPE=6010\n", "UNIX (standard)", {834, 836, 5040, 5010, 5110, 1852, 1857}},
      {"[_config_]\nSTOU=1\nRECU=1\nPROMPT=1\nBELL=0\nDOUPDATE=0\nHASH=0\nSORTLBX=1\nMODE=65\n"
       "[home]\nHOST=h\nTYPE=6012\nPASVMODE=1\nFIREWALL=1\nVLINK=1\nMLSD=0\n",
       "VMS UCX",
       {5100, 5090, 5050, 908, 836, 118, 1851, 1856}},
      {"[home]\nHOST=h\nMODE=76\nPASVMODE=0\n", "Automatic detect", {834, 5040, 5010, 5110, 1853, 1857}},
      {"[home]\nHOST=h\nMODE=76\nAMODE=1\n", "Automatic detect", {834, 836, 5040, 5010, 5110, 1854, 1857}},
      {"[home]\nHOST=h\nMODE=88\nTYPE=7000\n", "", {834, 836, 5040, 5010, 5110, 1852, 1857}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    load(c.ini);
    SessionOptionsDialog d;
    EXPECT_EQ(d.windowTitle(), "Session Options");
    EXPECT_EQ(d.helpTopic(), 263);
    EXPECT_EQ(hostTypes(&d)->currentText(), c.hostType);
    // A control that the case does not list must be unchecked, so a stray check mark fails too.
    for (int id : kChecks) EXPECT_EQ(button(&d, id)->isChecked(), std::ranges::count(c.checked, id) == 1) << id;
    for (int id : kRadios) EXPECT_EQ(button(&d, id)->isChecked(), std::ranges::count(c.checked, id) == 1) << id;
  }
}

TEST_F(SessionOptionsDialogTest, TheHostTypesAreSortedWithTheirNumbers) {
  load("[home]\nHOST=h\n");
  SessionOptionsDialog d;
  QComboBox* types = hostTypes(&d);
  ASSERT_EQ(types->count(), 28);
  // Neighbours must be strictly ascending without regard to case, which also rules out duplicate
  // names.
  for (int i = 1; i < types->count(); ++i)
    EXPECT_LT(types->itemText(i - 1).compare(types->itemText(i), Qt::CaseInsensitive), 0);
  EXPECT_EQ(types->itemData(types->findText("VMS UCX")).toInt(), 6012);
  EXPECT_EQ(types->itemData(types->findText("Automatic detect")).toInt(), 6000);
}

TEST_F(SessionOptionsDialogTest, SaveSaveAsDefaultAndCancelWriteTheFile) {
  // Active to start with, so that flipping every box makes the session passive.
  const std::string before = "[_config_]\nDOUPDATE=1\nPASVMODE=0\n[home]\nHOST=h\nTYPE=6010\nDOUPDATE=0\n";
  // Every check box flipped, Auto Detect, links as directories, VMS UCX.
  auto edit = [](QWidget* d) {
    for (int id : kChecks) button(d, id)->click();
    button(d, 1854)->click();
    button(d, 1856)->click();
    hostTypes(d)->setCurrentIndex(hostTypes(d)->findText("VMS UCX"));
  };
  // The edits go to [_config_] alone: [home] keeps TYPE=6010 and DOUPDATE=0, and the chosen host
  // type is not written as a default. MODE=73 is the code of 'I', the letter in force when Auto
  // Detect was picked.
  const std::string asDefault =
      "[_config_]\nDOUPDATE=1\nPASVMODE=1\nFIREWALL=1\nHASH=0\nSTOU=1\nRECU=1\nPROMPT=1\nBELL=0\n"
      "AMODE=1\nMODE=73\nSORTLBX=1\nVLINK=1\nMLSD=0\n";
  struct Case {
    const char* name;
    std::function<void(QWidget*)> finish;
    int result;
    std::string after;
  } cases[] = {
      {"Save", [](QWidget* d) { button(d, 1)->click(); }, 1,
       // DOUPDATE=1 equals _config_ and leaves the profile; TYPE is always written.
       "[_config_]\nDOUPDATE=1\nPASVMODE=0\n[home]\nHOST=h\nTYPE=6012\nSTOU=1\nRECU=1\nPASVMODE=1\nHASH=0\nPROMPT=1\n"
       "BELL=0\nAMODE=1\nMODE=73\nSORTLBX=1\nVLINK=1\nMLSD=0\nFIREWALL=1\n"},
      {"Sa&ve as Default, then Cancel",
       [](QWidget* d) {
         button(d, 953)->click();
         // Saving the defaults must leave the dialog open; the Cancel that follows is what makes
         // the result 0.
         EXPECT_TRUE(d->isVisible());
         button(d, 2)->click();
       },
       0, asDefault + "[home]\nHOST=h\nTYPE=6010\nDOUPDATE=0\n"},
      {"Cancel", [](QWidget* d) { button(d, 2)->click(); }, 0, before},
      {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(before);
    // Copied before the dialog runs, since transferMode() refers to the live value and would
    // otherwise be compared with itself.
    const uint16_t mode = transferMode();
    EXPECT_EQ(run([&](QWidget* d) {
                edit(d);
                c.finish(d);
              }),
              c.result);
    EXPECT_EQ(readFile(iniPath), c.after);
    if (c.result == 1) {
      EXPECT_EQ(currentProfile.hostType, 6012);
      EXPECT_EQ(currentProfile.passive, 1);
      EXPECT_EQ(currentProfile.useFirewall, 1);
      EXPECT_EQ(settings.AMODE, 1);
      EXPECT_EQ(transferMode(), mode);  // Auto Detect keeps the letter
      EXPECT_EQ(settings.SORTLBX, 1);
      EXPECT_EQ(settings.VLINK, 1);
      EXPECT_EQ(settings.MLSD, 0);
    } else {
      // The session stays as it was, even after "Sa&ve as Default".
      EXPECT_EQ(currentProfile.hostType, 6010);
      // The value from [home], which overrides the 1 in [_config_].
      EXPECT_EQ(settings.DOUPDATE, 0);
      EXPECT_EQ(settings.AMODE, 0);
      EXPECT_EQ(currentProfile.passive, 0);
      EXPECT_EQ(settings.MLSD, 1);
    }
  }
}

TEST_F(SessionOptionsDialogTest, MlsdCheckBoxFollowsTheProfileAndHasItsOwnHelp) {
  load("[_config_]\nMLSD=0\n[home]\nHOST=h\nMLSD=1\n");
  SessionOptionsDialog d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QAbstractButton* mlsd = button(&d, 5110);
  ASSERT_NE(mlsd, nullptr);
  EXPECT_TRUE(mlsd->isChecked());
  EXPECT_EQ(mlsd->text(), "MLSD L&istings When Offered");
  EXPECT_EQ(mlsd->accessibleName(), "MLSD Listings When Offered");
  // Its mnemonic is its own among the dialog's captions.
  for (QAbstractButton* other : d.findChildren<QAbstractButton*>()) {
    if (other == mlsd) continue;
    EXPECT_EQ(other->text().indexOf("&i", 0, Qt::CaseInsensitive), -1) << other->text().toStdString();
  }
  QTest::keyClick(&d, Qt::Key_I, Qt::AltModifier);
  // A mnemonic clicks its button after a short animation.
  for (int i = 0; i < 50 && mlsd->isChecked(); ++i) QTest::qWait(20);
  EXPECT_FALSE(mlsd->isChecked());
  // The mnemonic moves the focus as well as clicking.
  EXPECT_TRUE(mlsd->hasFocus());
  QTest::keyClick(mlsd, Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-264");
  // This box has no help topic of its own, so F1 falls back to the dialog's topic, 263.
  button(&d, 908)->setFocus();
  QTest::keyClick(button(&d, 908), Qt::Key_F1);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-263");
}

TEST_F(SessionOptionsDialogTest, ModeButtonsSaveTheirLetter) {
  struct Case {
    int radio;
    uint16_t mode;
    const char* written;
  } cases[] = {{1851, 'A', "MODE=65"}, {1852, 'I', ""}, {1853, 'L', "MODE=76"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    // AMODE=1 starts the dialog on Auto Detect, so picking a letter has to switch that off as well
    // as set the mode.
    load("[home]\nHOST=h\nAMODE=1\n");
    run([&](QWidget* d) {
      button(d, c.radio)->click();
      button(d, 1)->click();
    });
    EXPECT_EQ(transferMode(), c.mode);
    EXPECT_EQ(settings.AMODE, 0);
    const std::string file = readFile(iniPath);
    EXPECT_NE(file.find("AMODE=0\n"), std::string::npos) << file;  // _config_ has none: written
    // An empty string means that the case makes no claim about a MODE line, as for 'I'.
    if (*c.written) {
      EXPECT_NE(file.find(c.written), std::string::npos) << file;
    }
  }
}

TEST_F(SessionOptionsDialogTest, LinksAndSortingShowAtOnceWhileConnected) {
  load("[home]\nHOST=h\nTYPE=6010\n");
  showUnixListing();
  RecreateRemoteFileList();
  run([](QWidget* d) { button(d, 1)->click(); });
  // Saving without a change keeps the server's order, zeta before alpha, and the link among the
  // files.
  EXPECT_EQ(entries(remotePane.fileList), (std::vector<std::string>{"docs", "zeta.txt", "alpha.txt"}));

  run([](QWidget* d) {
    button(d, 1856)->click();
    button(d, 908)->click();
    button(d, 1)->click();
  });
  // With links shown as directories, docs moves from the file list to the directory list; sorting
  // then puts alpha before zeta.
  EXPECT_EQ(entries(remotePane.dirList), (std::vector<std::string>{"..", "docs", "pub"}));
  EXPECT_EQ(entries(remotePane.fileList), (std::vector<std::string>{"alpha.txt", "zeta.txt"}));
}

TEST_F(SessionOptionsDialogTest, SortingUnconnectedLeavesTheListEmpty) {
  load("[home]\nHOST=h\n");
  run([](QWidget* d) {
    button(d, 908)->click();
    button(d, 1)->click();
  });
  EXPECT_EQ(settings.SORTLBX, 1);
  // The setting is stored, but without a connection there is no listing to show.
  EXPECT_EQ(remotePane.fileList.count(), 0);
}

TEST_F(SessionOptionsDialogTest, ATypedNameThatMatchesNoneMeansAutomatic) {
  load("[home]\nHOST=h\nTYPE=6010\n");
  run([](QWidget* d) {
    // Sets only the text of the editable box, as typing would; on Save the unknown name becomes
    // 6000, replacing the profile's 6010.
    hostTypes(d)->lineEdit()->setText("Nonesuch");
    button(d, 1)->click();
  });
  EXPECT_EQ(currentProfile.hostType, 6000);
  EXPECT_NE(readFile(iniPath).find("TYPE=6000\n"), std::string::npos);
}

TEST_F(SessionOptionsDialogTest, Screenshot) {
  load("[home]\nHOST=h\nTYPE=6010\n");
  SessionOptionsDialog d;
  d.show();
  QApplication::processEvents();
  // Saving an image does not create missing directories, so the folder has to exist first.
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(d.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/session_options.png")));
}

}  // namespace
