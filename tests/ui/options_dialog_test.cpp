// The options menu, the extension list and the associations on real
// widgets: the menu's buttons, what each dialog shows for a given file, and
// what the INI file, the extension list file and win.ini hold afterwards.
#include "ui/options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>
#include <QTimer>
#include <fstream>
#include <functional>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "dialogs/options_menu.h"
#include "core/session_profile.h"
#include "core/prompts.h"
#include "tests/support/engine_fixture.h"
#include "shell/command_table.h"
#include "shell/control_table.h"
#include "shell/main_window_life.h"
#include "shell/startup.h"
#include "transfer/transfer_mode.h"
#include "ui/associate_dialog.h"
#include "ui/dialog_helpers.h"
#include "ui/extensions_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_dialog_port.h"

namespace {

// Dialog controls carry their numeric id, in decimal, as object name, so button(d, 911) looks for
// a child named "911". findChild gives null when no child has both that name and that type, and
// the tests use the result unchecked.
QAbstractButton* button(QWidget* d, int id) { return d->findChild<QAbstractButton*>(QString::number(id)); }
QLineEdit* edit(QWidget* d, int id) { return d->findChild<QLineEdit*>(QString::number(id)); }
QComboBox* combo(QWidget* d, int id) { return d->findChild<QComboBox*>(QString::number(id)); }
// Keeps the rows in display order, so comparing the result with a list checks the sorting as well
// as the content.
QStringList items(QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}
QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// The dialog is shown and its events run before the grab, so that the picture has the final
// layout. mkpath also succeeds when the directory is already there.
void saveScreenshot(QWidget* dialog, const char* file) {
  dialog->show();
  QApplication::processEvents();
  const QString dir = QStringLiteral(FERRIX_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(dialog->grab().save(dir + "/" + file));
}

class OptionsDialogsTest : public EngineTest {
 protected:
  // The connected flag lives in a global that outlasts the test, so it is cleared here for the
  // tests that set it.
  void TearDown() override {
    control.connected = 0;
    EngineTest::TearDown();
  }
  // Plays the modal dialog once it is open.
  static void whenModal(std::function<void(QWidget*)> act) {
    // Must be called before the call that opens the dialog, since that call blocks: the zero timer
    // fires inside the dialog's own event loop. The action is copied into the timer, but what it
    // captures by reference has to live until then. A failed ASSERT leaves only this lambda, so
    // the action is then skipped.
    QTimer::singleShot(0, [act] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      act(modal);
    });
  }
  std::string winIni() const { return dir + "/config/ferrix/win.ini"; }
  void writeWinIni(const std::string& text) {
    QDir().mkpath(QString::fromStdString(dir + "/config/ferrix"));
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // a dialog reads it. Earlier content is replaced.
    std::ofstream(winIni()) << text;
  }
};

TEST_F(OptionsDialogsTest, TheMenuHasItsSevenButtonsAndSaveDirNameOnlyWhileConnected) {
  const std::pair<int, const char*> kButtons[] = {
      {915, "&Ferrix Options..."}, {917, "&Session Options..."}, {129, "&Extensions..."}, {130, "&Associations..."},
      {911, "Sa&ve Dir Name"},     {128, "Save &Win Loc"},       {1, "E&xit"}};
  for (bool connected : {false, true}) {
    // Set before the dialog is constructed, with a new dialog for each state; nothing here asks an
    // open menu to follow a change.
    control.connected = connected ? 1 : 0;
    OptionsDialog d;
    EXPECT_EQ(d.windowTitle(), "Options");
    EXPECT_EQ(d.helpTopic(), 260);
    for (auto [id, caption] : kButtons) EXPECT_EQ(button(&d, id)->text(), caption) << id;
    EXPECT_TRUE(d.findChild<QPushButton*>("1")->isDefault());
    EXPECT_EQ(button(&d, 911)->isEnabled(), connected);
    if (connected) saveScreenshot(&d, "options_menu.png");
  }
}

TEST_F(OptionsDialogsTest, SaveDirNameWritesTheProfilesDirectories) {
  writeIni("[home]\nHOST=h\n");
  currentProfile.profileName = "home";
  control.connected = 1;
  whenModal([](QWidget* d) {
    button(d, 911)->click();
    button(d, 1)->click();
  });
  EXPECT_EQ(RunOptionsMenuDialog(nullptr), 1);
  // The newline in the search text ties the key to the start of a line; a plain "DIR=" would also
  // be found inside "LOCDIR=".
  EXPECT_NE(readFile(iniPath).find("\nDIR="), std::string::npos);
  EXPECT_NE(readFile(iniPath).find("\nLOCDIR=/"), std::string::npos);
}

TEST_F(OptionsDialogsTest, TheMenuOpensTheSessionOptionsAndTheExtensions) {
  writeIni("[home]\nHOST=h\n");
  currentProfile.profileName = "home";
  std::vector<std::string> opened;
  // Each step is armed before the click that opens its dialog, because that click returns only
  // when the dialog has closed. The handlers therefore nest: menu, then session options, then
  // extensions.
  whenModal([&](QWidget* menu) {
    whenModal([&, menu](QWidget* session) {
      opened.push_back(session->windowTitle().toStdString());
      button(session, 2)->click();
      whenModal([&, menu](QWidget* extensions) {
        opened.push_back(extensions->windowTitle().toStdString());
        EXPECT_EQ(extensions->parentWidget(), menu);
        QTest::keyClick(extensions, Qt::Key_Escape);
        // Posted instead of clicked at once, so that the handlers of the inner dialogs can return
        // before the menu itself is closed.
        QTimer::singleShot(0, [menu] { button(menu, 1)->click(); });
      });
      button(menu, 129)->click();
    });
    button(menu, 917)->click();
  });
  EXPECT_EQ(RunOptionsMenuDialog(nullptr), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{"Session Options", "Auto Detect Extensions"}));
}

TEST_F(OptionsDialogsTest, ExtensionsAddDeleteAndExitSaves) {
  const std::string list = dir + "/Ferrix.EXT";
  // Each case gives the file before, the entries shown on opening, the user's actions and the file
  // afterwards. With no file the list starts with ".TXT" alone.
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    QStringList shown;
    std::function<void(QWidget*)> play;
    const char* after;  // nullptr: no file
  } cases[] = {
      {"missing file, Exit", nullptr, {".TXT"}, [](QWidget* d) { button(d, 1)->click(); }, ".TXT\n"},
      {"missing file, Escape", nullptr, {".TXT"}, [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, nullptr},
      {"add and delete", ".TXT\n.\n.DOC\n", {".DOC", ".TXT"},
       [](QWidget* d) {
         // Starting from .DOC and .TXT, ".T" adds nothing beside ".TXT", ".C" is added and "." is
         // ignored. Then ".d" removes ".DOC", so the beginning of an entry in either case is
         // enough. That leaves .C and .TXT.
         auto* field = edit(d, 954);
         for (const char* typed : {".T", ".C", "."}) {
           field->setText(typed);
           button(d, 128)->click();
         }
         field->setText(".d");
         button(d, 945)->click();
         button(d, 1)->click();
       },
       ".C\n.TXT\n"},
      {"a selection fills the field", ".TXT\n.HTM\n",
       {".HTM", ".TXT"},
       [](QWidget* d) {
         auto* entries = d->findChild<QListWidget*>("955");
         // Row 1 of the sorted list is ".TXT", although it comes first in the file. Selecting it
         // also moves the focus to the delete button.
         entries->setCurrentRow(1);
         EXPECT_EQ(edit(d, 954)->text(), ".TXT");
         EXPECT_EQ(d->focusWidget(), button(d, 945));
         button(d, 945)->click();
         button(d, 1)->click();
       },
       ".HTM\n"},
      // Sorted as a sorted list box sorts: case ignored (Qt alone puts
      // capitals first).
      {"sorted without regard to case", ".txt\n.C\n.htm\n.B\n", {".B", ".C", ".htm", ".txt"},
       [](QWidget* d) {
         edit(d, 954)->setText(".a");
         button(d, 128)->click();
         EXPECT_EQ(items(d->findChild<QListWidget*>("955")), (QStringList{".a", ".B", ".C", ".htm", ".txt"}));
         button(d, 1)->click();
       },
       ".a\n.B\n.C\n.htm\n.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case saved; the cases without a file depend on it.
    std::remove(list.c_str());
    if (c.file) std::ofstream(list) << c.file;
    whenModal([&c](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), "Auto Detect Extensions");
      EXPECT_EQ(items(d->findChild<QListWidget*>("955")), c.shown);
      c.play(d);
    });
    // Exit and Escape both return 1, so only the file tells whether the edits were saved.
    EXPECT_EQ(RunExtensionsDialog(nullptr), 1);
    if (c.after)
      EXPECT_EQ(readFile(list), c.after);
    else
      EXPECT_FALSE(std::ifstream(list).good());
  }
  std::ofstream(list) << ".TXT\n.HTM\n.C\n";
  ExtensionsDialog d;
  saveScreenshot(&d, "extensions.png");
}

// On a first run the configuration directory is not there yet; Exit makes
// it (private) rather than lose the edits.
TEST_F(OptionsDialogsTest, ExtensionsExitMakesTheConfigurationDirectory) {
  // Neither "first" nor "ferrix" exists yet, so saving has to create two levels.
  const std::string folder = dir + "/first/ferrix";
  extPath = folder + "/Ferrix.EXT";
  whenModal([](QWidget* d) {
    edit(d, 954)->setText(".md");
    button(d, 128)->click();
    button(d, 1)->click();
  });
  EXPECT_EQ(RunExtensionsDialog(nullptr), 1);
  EXPECT_EQ(readFile(extPath), ".md\n.TXT\n");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // st_mode also holds the file type; the mask leaves the permission bits, here access for the
  // owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(OptionsDialogsTest, AssociateShowsWinIniAndOkWritesTheComposedCommand) {
  const std::string before = "[Extensions]\nTXT=Mousepad ^.txt\ndoc=abiword ^.doc\nodt=abiword --x ^.odt\nnil=\n";
  // An empty "after" means nothing is appended. The command gets the chosen extension behind a
  // caret: "geany" for c becomes "geany ^.c", and "myed ^.doc" for md becomes "myed ^.md".
  struct Case {
    const char* name;
    const char *offered, *extension, *command;
    bool ok;
    int result;
    const char* after;
  } cases[] = {
      {"new, no caret", "", "c", "geany", true, 1, "c=geany ^.c\n"},
      {"other extension", "", "md", "myed ^.doc", true, 1, "md=myed ^.md\n"},
      {"as typed", "txt", "txt", "myed ^.txt", true, 1, ""},
      {"empty command", "", "md", "", true, 0, ""},
      {"Cancel", "", "md", "vi", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeWinIni(before);
    inputText = c.offered;
    whenModal([&c](QWidget* d) {
      EXPECT_EQ(d->windowTitle(), "Associate");
      // Keys are shown sorted and in lower case, and "nil" is left out because its command is
      // empty. The programs lose their arguments, and "abiword", used by two keys, appears once.
      EXPECT_EQ(items(combo(d, 121)), (QStringList{"doc", "odt", "txt"}));
      EXPECT_EQ(items(combo(d, 122)), (QStringList{"abiword", "mousepad"}));
      EXPECT_EQ(combo(d, 121)->currentText(), c.offered);
      combo(d, 121)->setEditText(c.extension);
      combo(d, 122)->setEditText(c.command);
      button(d, c.ok ? 1 : 2)->click();
    });
    // OK with an empty command returns 0 like Cancel, and win.ini stays as it was.
    EXPECT_EQ(RunAssociationsDialog(nullptr), c.result);
    std::string expected = before;
    // An existing key is matched without regard to case and changed in place, keeping its spelling
    // "TXT" and its position.
    if (std::string(c.name) == "as typed")
      expected = "[Extensions]\nTXT=myed ^.txt\ndoc=abiword ^.doc\nodt=abiword --x ^.odt\nnil=\n";
    else
      expected.insert(expected.size(), c.after);
    // A new key goes behind the section's last key.
    EXPECT_EQ(readFile(winIni()), expected);
  }
}

TEST_F(OptionsDialogsTest, ChoosingAnExtensionShowsItsCommand) {
  writeWinIni("[Extensions]\ntxt=mousepad ^.txt\ndoc=abiword ^.doc\n");
  inputText = "txt";
  AssociateDialog d;
  EXPECT_EQ(combo(&d, 122)->currentText(), "mousepad ^.txt");
  // Setting the index from code does not emit activated, which Qt keeps for a choice by the user,
  // so the test emits it itself. Index 0 is "doc" because the list is sorted.
  combo(&d, 121)->setCurrentIndex(0);
  emit combo(&d, 121)->activated(0);
  EXPECT_EQ(inputText, "doc");
  EXPECT_EQ(combo(&d, 122)->currentText(), "abiword ^.doc");
  saveScreenshot(&d, "associate.png");
}

TEST_F(OptionsDialogsTest, AltOOnTheWindowOpensTheMenuAndItsDialogs) {
  SetDialogBaseUnits(8, 16);
  auto window = std::make_unique<MainWindow>();
  InstallPanePort(window.get());
  InstallCommandPort(window.get());
  QtDialogPort dialogs;
  InstallDialogPort(&dialogs);
  window->resize(640, 420);
  window->show();
  OnMainWindowCreated();
  QApplication::processEvents();
  // Changed directly, without the command that would move the mark, so the check after the menu
  // closes shows that the buttons were refreshed.
  transferMode() = 'A';

  std::vector<std::string> opened;
  whenModal([&](QWidget* menu) {
    opened.push_back(menu->windowTitle().toStdString());
    whenModal([&, menu](QWidget* program) {
      opened.push_back(program->windowTitle().toStdString());
      QTest::keyClick(program, Qt::Key_Escape);
      QTimer::singleShot(0, [menu] { button(menu, 1)->click(); });
    });
    button(menu, 915)->click();
  });
  // Returns only after the menu has closed, so both titles are already recorded when they are
  // compared.
  QTest::keyClick(window->control(kRemoteFileListBox), Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(opened, (std::vector<std::string>{"Options", "Program Options"}));
  // Afterwards the mode buttons show the transfer mode again.
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(window->control(kAsciiButton))->isChecked());

  inputText = "txt";
  whenModal([&](QWidget* associate) {
    opened.push_back(associate->windowTitle().toStdString());
    // The "txt" set beforehand is not offered: opened through the command, the dialog starts with
    // an empty extension.
    EXPECT_EQ(combo(associate, 121)->currentText(), "");
    button(associate, 2)->click();
  });
  EXPECT_EQ(DispatchCommand(kAssociateCommand), 1);
  EXPECT_EQ(opened.back(), "Associate");

  // The port points to a local object, so it is taken out before that object goes out of scope.
  InstallDialogPort(nullptr);
  fake.install();
}

}  // namespace
