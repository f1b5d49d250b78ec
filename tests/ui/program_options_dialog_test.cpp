// The program options dialog on real widgets: what it shows for a given INI
// file, what the file holds after Save and after Cancel, the block sizes as
// typed, the custom font chosen with the desktop's font dialog and kept even
// when the dialog is then cancelled, the list fonts on the main window, and
// the main window laid out again when the layout changes.
#include "ui/program_options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <memory>

#include "core/config_store.h"
#include "core/session_profile.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "tests/support/engine_fixture.h"
#include "ui/dialog_helpers.h"
#include "ui/main_window.h"
#include "ui/qt_dialog_port.h"

namespace {

// Each fixture only hides the shared help window, so something has to delete it after the last
// test. gtest tears a global environment down inside RUN_ALL_TESTS, once every test has finished.
// If no test opened help the pointer is null, and deleting null does nothing.
class HelpWindowCleanup : public ::testing::Environment {
 public:
  void TearDown() override { delete HelpWindow(); }
};
// The constant exists only so that the registration runs during static initialisation, before the
// tests start. gtest takes ownership of the environment, so it must not be deleted here.
const auto* const helpWindowCleanup = ::testing::AddGlobalTestEnvironment(new HelpWindowCleanup);

// Runs `act` on the modal widget once it is open.
void whenModal(std::function<void(QWidget*)> act) {
  // A zero timer fires only when an event loop runs, so this must be called before the call that
  // opens the modal widget; the widget's own nested loop then runs `act`. The lambda holds a copy
  // of `act` because the parameter is gone by that time. A failed ASSERT leaves only the lambda,
  // not the test that armed it.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(modal);
  });
}

class ProgramOptionsDialogTest : public EngineTest {
 protected:
  // The dialog port may point at the member `dialogs`, which dies with the fixture, so it is
  // cleared for every test even though only the layout test installs it. The help window is hidden
  // rather than deleted because the global environment deletes it at the end.
  void TearDown() override {
    InstallDialogPort(nullptr);
    window.reset();
    if (HelpWindow()) HelpWindow()->hide();
    EngineTest::TearDown();
  }
  // Reads the settings through the program's own start-up path, as if it had been run with "-i"
  // and this file. The file is written anew on each call, so a case in a loop does not inherit
  // what the case before it saved.
  void load(const std::string& ini) {
    writeIni(ini);
    LoadProgramSettings(CommandWords{"-i", iniPath});
  }
  // Call load() first: the window takes its fonts and layout from the settings. The base units are
  // fixed before the window is built, so that sizes measured in them come out the same on every
  // desktop, and the pane port is in place before OnMainWindowCreated runs.
  void openWindow() {
    SetDialogBaseUnits(8, 16);
    window = std::make_unique<MainWindow>();
    InstallPanePort(window.get());
    window->resize(640, 420);
    window->show();
    OnMainWindowCreated();
    QApplication::processEvents();
  }
  // Controls carry their numeric id as object name. findChild also filters by type, so an edit
  // field's id passed here gives null, just as an unknown id does.
  static QAbstractButton* button(QWidget* d, int id) { return d->findChild<QAbstractButton*>(QString::number(id)); }
  static QLineEdit* edit(QWidget* d, int id) { return d->findChild<QLineEdit*>(QString::number(id)); }
  QFont listFont() const { return window->control(kRemoteFileListBox)->font(); }

  // Held by pointer so that a test can destroy the window and build another one from newly loaded
  // settings.
  std::unique_ptr<MainWindow> window;
  QtDialogPort dialogs;
};

// The check boxes the first test reads. A case lists only the ones that must be set; the rest of
// this array is then expected to be clear, so a new check box has to be added here to be tested at
// all.
constexpr int kChecks[] = {907, 912, 833, 837, 952, 5120, 5110, 2403, 2404};

TEST_F(ProgramOptionsDialogTest, OpeningShowsTheIniFile) {
  struct Case {
    const char* ini;
    std::vector<int> checked;  // among the check boxes
    // The expected ids follow from the file: 131 + FONT and 125 + DBLCLK. FONT=4 gives 135 and
    // DBLCLK=2 gives 127. FONT=9 and DBLCLK=7 lie outside their groups, so no button is checked; 0
    // matches no id in the loops below and thus expects every button clear.
    int font, dblclk;          // the checked radio button, 0 for none
    const char *viewer, *mail, *rbp, *sbp;
  } cases[] = {
      {"", {952, 5120}, 132, 125, "xdg-open", "", "4096", "512"},
      {"[_config_]\nLAYOUT=1\nBONTOP=1\nLONGDIR=1\nAUTOSAVE=1\nVRFYDEL=0\nAUTOSTART=0\nVERBOSE=1\nSCALE=1\n"
       "VIEWER=mousepad\nMAILADDR=me@example.org\nFONT=4\nDBLCLK=2\nRBP=1024\nSBP=80\nKEEPTIME=1\n",
       {907, 912, 833, 837, 5110, 2403, 2404}, 135, 127, "mousepad", "me@example.org", "1024", "80"},
      {"[_config_]\nFONT=0\nDBLCLK=1\n", {952, 5120}, 131, 126, "xdg-open", "", "4096", "512"},
      {"[_config_]\nFONT=9\nDBLCLK=7\n", {952, 5120}, 0, 0, "xdg-open", "", "4096", "512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    load(c.ini);
    ProgramOptionsDialog d;
    EXPECT_EQ(d.windowTitle(), "Program Options");
    for (int id : kChecks)
      EXPECT_EQ(button(&d, id)->isChecked(), std::count(c.checked.begin(), c.checked.end(), id) == 1) << id;
    for (int id = 131; id <= 135; ++id) EXPECT_EQ(button(&d, id)->isChecked(), id == c.font) << id;
    for (int id = 125; id <= 127; ++id) EXPECT_EQ(button(&d, id)->isChecked(), id == c.dblclk) << id;
    EXPECT_EQ(edit(&d, 3020)->text(), c.viewer);
    EXPECT_EQ(edit(&d, 5250)->text(), c.mail);
    EXPECT_EQ(edit(&d, 958)->text(), c.rbp);
    EXPECT_EQ(edit(&d, 959)->text(), c.sbp);
  }
}

// The same edits are made each time and only the way of leaving the dialog differs. After a save,
// keys already in the file keep their place, so FONT is changed where it stands and SESSION
// survives untouched, while the missing keys are appended. Any other way out must leave the file
// byte for byte as it was.
TEST_F(ProgramOptionsDialogTest, SaveWritesTheFileCancelAndClosingWriteNothing) {
  const std::string before = "[_config_]\nFONT=1\nSESSION=home\n";
  struct Case {
    const char* name;
    std::function<void(QWidget*)> finish;
    int result;
    std::string after;
  } cases[] = {
      {"Save", [](QWidget* d) { QTest::mouseClick(button(d, 1), Qt::LeftButton); }, 1,
       "[_config_]\nFONT=2\nSESSION=home\nLAYOUT=0\nBONTOP=1\nLONGDIR=0\nAUTOSAVE=0\nVRFYDEL=1\nAUTOSTART=0\n"
       "VERBOSE=1\nVIEWER=geany\nMAILADDR=me@example.org\nSCALE=0\nDBLCLK=2\nRBP=4096\nSBP=80\nKEEPTIME=1\n"},
      {"Enter (Save is the default)", [](QWidget* d) { QTest::keyClick(edit(d, 3020), Qt::Key_Return); }, 1,
       "[_config_]\nFONT=2\nSESSION=home\nLAYOUT=0\nBONTOP=1\nLONGDIR=0\nAUTOSAVE=0\nVRFYDEL=1\nAUTOSTART=0\n"
       "VERBOSE=1\nVIEWER=geany\nMAILADDR=me@example.org\nSCALE=0\nDBLCLK=2\nRBP=4096\nSBP=80\nKEEPTIME=1\n"},
      {"Cancel", [](QWidget* d) { QTest::mouseClick(button(d, 2), Qt::LeftButton); }, 0, before},
      {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0, before},
      {"closed", [](QWidget* d) { d->close(); }, 0, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(before);
    // Capturing `c` by reference is sound because the lambda runs inside RunProgramOptionsDialog
    // below, before this turn of the loop ends.
    whenModal([&c](QWidget* d) {
      button(d, 912)->click();
      button(d, 5120)->click();
      button(d, 5110)->click();
      edit(d, 3020)->setText("geany");
      edit(d, 5250)->setText("me@example.org");
      button(d, 133)->click();
      button(d, 127)->click();
      // Neither size is kept as typed: the saved file has 4096 for 5000 and 80 for 40000.
      edit(d, 958)->setText("5000");
      edit(d, 959)->setText("40000");
      button(d, 2404)->click();
      c.finish(d);
    });
    EXPECT_EQ(RunProgramOptionsDialog(nullptr), c.result);
    EXPECT_EQ(readFile(iniPath), c.after);
    // BONTOP starts at 0 and box 912 is ticked in every case, so the setting must end up equal to
    // the result: 1 after a save, 0 after the other ways out.
    EXPECT_EQ(settings.BONTOP, c.result);
  }
}

// Both sizes obey the same limits, so one text goes into both fields. 5000 is cut to 4096, while
// 20, 40000 and an empty field all end as 80; 2048 lies within the range and is kept.
TEST_F(ProgramOptionsDialogTest, BlockSizesAreHeldAsTyped) {
  struct Case {
    const char *typed;
    uint16_t saved;
  } cases[] = {{"5000", 4096}, {"20", 80}, {"40000", 80}, {"", 80}, {"2048", 2048}};
  for (const Case& c : cases) {
    load("");
    ProgramOptionsDialog d;
    d.show();
    edit(&d, 958)->setText(c.typed);
    edit(&d, 959)->setText(c.typed);
    QTest::mouseClick(button(&d, 1), Qt::LeftButton);
    EXPECT_EQ(settings.RBP, c.saved) << c.typed;
    EXPECT_EQ(settings.SBP, c.saved) << c.typed;
    // The two keys are searched for as one string, so they must also stand next to each other in
    // the file. For "5000" that is RBP=4096 followed directly by SBP=4096.
    EXPECT_NE(readFile(iniPath).find("RBP=" + std::to_string(c.saved) + "\nSBP=" + std::to_string(c.saved) + "\n"),
              std::string::npos);
  }
}

// Button 135 acts at once: it opens the font dialog, then stores and applies the font without
// waiting for Save. Cancelling the options dialog afterwards drops the other edits but not the
// font.
TEST_F(ProgramOptionsDialogTest, TheCustomFontIsChosenAtOnceAndKeptWhenTheDialogIsCancelled) {
  load("[_config_]\nFONT=1\nVRFYDEL=1\n");
  openWindow();
  const QFont before = listFont();
  ProgramOptionsDialog d;
  d.show();
  QTest::mouseClick(button(&d, 912), Qt::LeftButton);  // changed, then cancelled
  // The checks inside the timer's lambda would simply not run if no modal widget opened, so this
  // flag proves that they did.
  bool fontDialogShown = false;
  // Has to be armed before the click on button 135, because that click returns only after the font
  // dialog has closed.
  whenModal([&fontDialogShown](QWidget* modal) {
    auto* fonts = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(fonts, nullptr);
    fontDialogShown = true;
    QFont chosen(QStringLiteral("DejaVu Sans Mono"));
    chosen.setPixelSize(23);
    chosen.setWeight(QFont::Bold);
    fonts->setCurrentFont(chosen);
    fonts->accept();
  });
  QTest::mouseClick(button(&d, 135), Qt::LeftButton);
  EXPECT_TRUE(fontDialogShown);
  EXPECT_EQ(d.focusWidget(), button(&d, 135));
  // The lists have it now, before the dialog is left.
  EXPECT_EQ(QFontInfo(listFont()).pixelSize(), 23);
  // A pixel size of 23 could in principle have been there already; comparing whole fonts shows
  // that the lists really changed.
  EXPECT_NE(listFont(), before);
  EXPECT_EQ(window->control(kLocalMaskField)->font(), listFont());
  QTest::mouseClick(button(&d, 2), Qt::LeftButton);
  const std::string ini = readFile(iniPath);
  EXPECT_NE(ini.find("FONT=4\n"), std::string::npos) << ini;
  // The height is stored negative in 16 unsigned bits: 65536 - 23 = 65513.
  EXPECT_NE(ini.find("FHEIGHT=65513\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("FWEIGHT=700\n"), std::string::npos) << ini;
  // The file loaded at the start has no BONTOP line, so finding none now shows that storing the
  // font did not save the ticked box along with it.
  EXPECT_EQ(ini.find("BONTOP"), std::string::npos) << "the dialog's other settings stay";
  EXPECT_EQ(settings.BONTOP, 0);
}

// Rejecting the font dialog still selects the custom font, built from the values already in the
// settings. FONT goes from 0 to 4, the stored height 65521 means 65536 - 65521 = 15 pixels, and
// the font keys the file lacked are added with the values 0, 400 and 49.
TEST_F(ProgramOptionsDialogTest, ACancelledFontDialogStillStoresAndAppliesTheCustomFont) {
  load("[_config_]\nFONT=0\nFHEIGHT=65521\nFNAME=DejaVu Sans Mono\n");
  openWindow();
  ProgramOptionsDialog d;
  d.show();
  whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  QTest::mouseClick(button(&d, 135), Qt::LeftButton);
  EXPECT_EQ(settings.FONT, 4);
  EXPECT_EQ(QFontInfo(listFont()).pixelSize(), 15);
  EXPECT_EQ(readFile(iniPath),
            "[_config_]\nFONT=4\nFHEIGHT=65521\nFNAME=DejaVu Sans Mono\nFWIDTH=0\nFWEIGHT=400\nFPITCH=49\n");
}

// Heights are read in both forms: 65516 stands for -20 and gives 20 pixels, while a plain 17 gives
// 17. The pitch follows FPITCH, 49 being fixed and 34 proportional. Text that is no number falls
// back to 11 pixels.
TEST_F(ProgramOptionsDialogTest, EachFontSettingGivesTheListsItsFont) {
  struct Case {
    const char* ini;
    bool fixedPitch;
    int pixelSize;  // 0: whatever the desktop's font has
  } cases[] = {
      {"[_config_]\nFONT=0\n", false, 0},
      {"[_config_]\nFONT=1\n", true, 0},
      {"[_config_]\nFONT=2\n", false, 0},
      {"[_config_]\nFONT=3\n", true, 0},
      {"[_config_]\nFONT=4\nFHEIGHT=65516\nFPITCH=49\n", true, 20},
      {"[_config_]\nFONT=4\nFHEIGHT=junk\nFNAME=\n", true, 11},  // nonsense: the default custom font
      {"[_config_]\nFONT=4\nFHEIGHT=17\nFPITCH=34\nFNAME=DejaVu Sans\n", false, 17},
      {"[_config_]\nFONT=12\n", true, 0},  // beyond the choices: the fixed ANSI font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    load(c.ini);
    ResetProgramOptions();
    openWindow();
    // QFontInfo describes the font the system actually matched, not merely the one that was asked
    // for.
    const QFontInfo info(listFont());
    EXPECT_EQ(info.fixedPitch(), c.fixedPitch);
    if (c.pixelSize) {
      EXPECT_EQ(info.pixelSize(), c.pixelSize);
    }
    for (int i : {kLocalDirListBox, kLocalFileListBox, kRemoteDirListBox, kLocalMaskField, kRemoteMaskField})
      EXPECT_EQ(window->control(i)->font(), listFont()) << i;
    // The next case needs a window built from its own settings, so this one goes before load()
    // runs again.
    window.reset();
  }
  // FONT 3 and a value beyond the choices are the same font.
  load("[_config_]\nFONT=3\n");
  openWindow();
  const QFont three = listFont();
  window.reset();
  load("[_config_]\nFONT=200\n");
  openWindow();
  EXPECT_EQ(listFont(), three);
}

TEST_F(ProgramOptionsDialogTest, ANewLayoutIsLaidOutAtOnceAndShownNormal) {
  load("");
  openWindow();
  // ShowProgramOptions is the engine's way in and reaches the Qt dialog through this port.
  InstallDialogPort(&dialogs);
  // QPixmap::save does not create directories and would fail if this one were absent.
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_standard.png")));
  const QRect remoteFilesBefore = window->control(kRemoteFileListBox)->geometry();
  // The window starts out maximised so that the test can see the layout change bring it back to
  // normal size.
  window->showMaximized();
  QApplication::processEvents();
  whenModal([](QWidget* d) {
    QTest::mouseClick(button(d, 907), Qt::LeftButton);
    QTest::mouseClick(button(d, 1), Qt::LeftButton);
  });
  EXPECT_EQ(ShowProgramOptions(), 1);
  QApplication::processEvents();
  EXPECT_EQ(settings.LAYOUT, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMaximized());
  // The expected place is computed from the window's present size, so no pixel values are fixed
  // here. It must follow processEvents, once the window has left the maximised state and its size
  // has settled.
  MainWindowLayout expected = LayoutControls(CurrentLayoutInput(window->width(), window->height()));
  const Rect& r = expected.controls[Index(kRemoteFileListBox)];
  EXPECT_EQ(window->control(kRemoteFileListBox)->geometry(), QRect(r.x, r.y, r.width, r.height));
  // Without this the test would also pass if the list had never moved.
  EXPECT_NE(window->control(kRemoteFileListBox)->geometry(), remoteFilesBefore);
  EXPECT_TRUE(window->grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/main_window_alternate.png")));
}

TEST_F(ProgramOptionsDialogTest, F1OpensItsHelpAndTheScreenshotIsSaved) {
  load("[_config_]\nMAILADDR=someone.with.a.long.address@example.org\n");
  mailAddress = settings.MAILADDR;
  ProgramOptionsDialog d;
  d.show();
  QApplication::processEvents();
  QTest::keyClick(&d, Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_EQ(HelpWindow()->source().fragment(), "topic-266");
  // Whatever is visible must fit inside the dialog and have a name for screen readers. A control
  // added without an accessible name fails here, and the message gives its class and id.
  for (QWidget* child : d.findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    EXPECT_TRUE(d.rect().contains(child->geometry())) << child->objectName().toStdString();
    EXPECT_FALSE(child->accessibleName().isEmpty()) << child->metaObject()->className() << " " << child->objectName().toStdString();
  }
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(d.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/program_options.png")));
}

}  // namespace
