// "Ferrix Setup" and "Advanced Profile Parameters" as real dialogs on the
// offscreen platform: their controls and labels, what they show for an INI
// file, what the file holds after each button, and a layout nobody finds cut
// or overlapping (with screenshots under the build tree).
#include "ui/host_dialog.h"

#include <gtest/gtest.h>

#include <QSet>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/config_store.h"
#include "platform/profile_file.h"
#include "tests/support/engine_fixture.h"
#include "ui/advanced_dialog.h"
#include "ftp/tls_session.h"

namespace {

// Drives the setup dialog and its advanced dialog by control id and compares the result with the
// INI file and the profiles in memory. The ids are Qt object names, and the helpers here look them
// up, click, read labels and measure the layout. The fixture writes a known file and picks a
// current profile before a dialog is built, because the dialogs take their contents from that
// state. Tests of a modal dialog first queue their actions with whenModal and then make the call
// that blocks. A lookup that fails is recorded here but does not stop the test.
template <typename T>
T* control(QWidget* dialog, const char* id) {
  T* c = dialog->findChild<T*>(QString::fromLatin1(id));
  EXPECT_NE(c, nullptr) << id;
  return c;
}

QLineEdit* edit(QWidget* d, const char* id) { return control<QLineEdit>(d, id); }
// Looked up as QAbstractButton, so the same helper serves push buttons, check boxes and radio
// buttons. The click is handled before the call returns; if it opens a modal dialog, the call
// returns after that dialog has closed.
void click(QWidget* d, const char* id) { control<QAbstractButton>(d, id)->click(); }

// Runs `act` on the modal dialog of that type once it is open.
template <class Dialog>
void whenModal(std::function<void(Dialog*)> act) {
  // The zero timer fires once an event loop runs, which is the modal dialog's own, so this must be
  // called before the dialog is opened. The action is captured by copy because whenModal has
  // returned by then. If no dialog of the type is active, the failure leaves the lambda and the
  // action is skipped.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(d);
  });
}

// The default "(none)" tells a key that is missing from one that is present but empty.
std::string ini(const char* section, const char* key) {
  return platform::GetPrivateProfileString(section, key, "(none)", 200, iniPath);
}

// The label whose mnemonic leads to the control.
QString labelOf(QWidget* dialog, QWidget* field) {
  // Without a label tied to the field the result is an empty string, which fails the comparison
  // with the expected caption.
  for (QLabel* l : dialog->findChildren<QLabel*>())
    if (l->buddy() == field) return l->text();
  return {};
}

// Every control fits its text and lies inside the dialog, and no two overlap.
void expectCleanLayout(QWidget* dialog) {
  std::vector<QWidget*> controls;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    QWidget* parent = w->parentWidget();
    // A group box surrounds its controls and would count as overlapping each of them.
    if (!w->isVisible() || qobject_cast<QGroupBox*>(w)) continue;
    // The line edit inside a combo box, for example, lies on top of its parent by design.
    if (parent != dialog && !qobject_cast<QGroupBox*>(parent)) continue;  // parts of a control
    controls.push_back(w);
  }
  // Keeps the check from passing merely because the filters above left almost nothing to compare.
  ASSERT_GT(controls.size(), 10u);
  // A widget's own position is relative to its parent, so controls inside a group box are mapped
  // to the dialog before they are compared with the others.
  auto inDialog = [dialog](QWidget* w) { return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()); };
  for (std::size_t i = 0; i < controls.size(); ++i) {
    QWidget* a = controls[i];
    QString name = a->objectName() + " " + a->accessibleName();
    EXPECT_TRUE(dialog->rect().contains(inDialog(a))) << name.toStdString();
    // A control narrower than its minimum hint would cut its text. A widget without such a hint
    // reports -1 and passes.
    EXPECT_GE(a->width(), a->minimumSizeHint().width()) << name.toStdString();
    EXPECT_GE(a->height(), a->minimumSizeHint().height()) << name.toStdString();
    // Starting at i + 1 takes each pair once and never compares a control with itself. Neighbours
    // that merely touch do not intersect.
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* b = controls[j];
      EXPECT_FALSE(inDialog(a).intersects(inDialog(b)))
          << name.toStdString() << " overlaps " << (b->objectName() + " " + b->accessibleName()).toStdString();
    }
  }
}

void saveScreenshot(QWidget* dialog, const char* file) {
  QString dir = QStringLiteral(FERRIX_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(dialog->grab().save(dir + "/" + file));
}

// The srv profile has its fields filled in, while anon leaves out password, type and directories
// and so shows what the dialog puts in their place. FIREWALL is a section like the others and also
// feeds the advanced dialog. The _config_ section holds settings and must not turn up in the list
// of profiles.
const char* const kProfiles =
    "[_config_]\nAUTOSAVE=1\nMAILADDR=me@example.org\n"
    "[srv]\nHOST=ftp.example.org\nUID=ftpuser\nPWD=616365\nTYPE=6010\nDIR=/pub\nLOCDIR=/tmp\n"
    "[anon]\nHOST=mirror.example.org\nUID=anonymous\n"
    "[FIREWALL]\nHOST=fw.example.org\nUID=fwuser\nPWD=616365\nPORT=1080\nFIRETYPE=2\n";

}  // namespace

// Gives each test the same file and the same current profile, so a test may change either without
// affecting the next.
class HostDialogTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the INI file is written on top of what it sets up.
    EngineTest::SetUp();
    writeIni(kProfiles);
    // The settings in memory are given the same values as the file, so the dialog sees both agree.
    settings.AUTOSAVE = 1;
    mailAddress = "me@example.org";
    currentProfile.profileName = "srv";
  }
};

TEST_F(HostDialogTest, EveryControlWithItsIdAndLabel) {
  HostDialog d;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Ferrix Setup");
  EXPECT_EQ(d.helpTopic(), 30);
  struct Labelled {
    const char* id;
    const char* label;
  } fields[] = {{"105", "Pro&file Name:"}, {"106", "Host &Name:"},  {"107", "Host &Type:"},
                {"108", "&User ID:"},      {"109", "Passwo&rd:"},   {"119", "A&ccount:"},
                {"110", "Remote H&ost:"},  {"832", "Local &PC:"}};
  // Looked up as plain QWidget because the fields are a mix of line edits and combo boxes. The
  // label is found through its buddy, so this also proves that the mnemonic leads to the right
  // field.
  for (const Labelled& f : fields) EXPECT_EQ(labelOf(&d, control<QWidget>(&d, f.id)), f.label) << f.id;
  Labelled buttons[] = {{"102", "D&elete"}, {"101", "&Save"},           {"103", "Ne&w"},
                        {"1", "OK"},        {"2", "Cancel"},            {"913", "&Advanced..."},
                        {"111", "Anonymous &Login"}, {"113", "Sa&ve Password"}, {"837", "Auto Save Config"}};
  for (const Labelled& b : buttons) EXPECT_EQ(control<QAbstractButton>(&d, b.id)->text(), b.label) << b.id;
  EXPECT_TRUE(control<QPushButton>(&d, "1")->isDefault());
  EXPECT_NE(d.findChild<QGroupBox*>(), nullptr);
  EXPECT_EQ(d.findChild<QGroupBox*>()->title(), "Initial Directories");
  auto* types = control<QComboBox>(&d, "107");
  EXPECT_EQ(types->count(), 28);
  EXPECT_EQ(types->itemText(0), "Amiga");  // sorted
  // The type's number travels as item data. The list is sorted by name, so a position in it says
  // nothing about the number the file stores.
  EXPECT_EQ(types->itemData(types->findText("UNIX (standard)")).toInt(), 6010);
}

// For srv the stored password is hidden by the echo mode. For anon none is stored, so the mail
// address stands in its place and is readable, and the missing type shows as automatic.
TEST_F(HostDialogTest, OpeningShowsTheCurrentProfile) {
  struct Case {
    const char* current;
    const char* host;
    const char* user;
    const char* password;
    QLineEdit::EchoMode echo;
    bool anonymous;
    const char* type;
  } cases[] = {
      {"srv", "ftp.example.org", "ftpuser", "abc", QLineEdit::Password, false, "UNIX (standard)"},
      {"anon", "mirror.example.org", "anonymous", "me@example.org", QLineEdit::Normal, true, "Automatic detect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Must be set before the dialog is built; the fields are read here without ever showing it.
    currentProfile.profileName = c.current;
    HostDialog d;
    auto* names = control<QComboBox>(&d, "105");
    EXPECT_EQ(names->currentText(), c.current);
    QStringList listed;
    for (int i = 0; i < names->count(); ++i) listed << names->itemText(i);
    // Sorted without regard to case, so FIREWALL comes between anon and srv.
    EXPECT_EQ(listed, (QStringList{"anon", "FIREWALL", "srv"}));
    EXPECT_EQ(edit(&d, "106")->text(), c.host);
    EXPECT_EQ(edit(&d, "108")->text(), c.user);
    EXPECT_EQ(edit(&d, "109")->text(), c.password);
    EXPECT_EQ(edit(&d, "109")->echoMode(), c.echo);
    EXPECT_EQ(control<QCheckBox>(&d, "111")->isChecked(), c.anonymous);
    EXPECT_EQ(control<QComboBox>(&d, "107")->currentText(), c.type);
    EXPECT_TRUE(control<QCheckBox>(&d, "837")->isChecked());
  }
}

TEST_F(HostDialogTest, OkCancelAndTheCloseBox) {
  whenModal<HostDialog>([](HostDialog* d) {
    edit(d, "106")->setText("changed.example.org");
    click(d, "1");
  });
  EXPECT_EQ(RunHostDialog(nullptr), 1);
  EXPECT_EQ(ini("srv", "HOST"), "changed.example.org");
  EXPECT_EQ(editProfile.host, "changed.example.org");

  // Taken after the OK above, so the later comparisons include the changed host and would notice
  // any further write.
  std::string before = readFile(iniPath);
  whenModal<HostDialog>([](HostDialog* d) {
    edit(d, "106")->setText("thrown.example.org");
    click(d, "2");
  });
  EXPECT_EQ(RunHostDialog(nullptr), 0);
  // Closing the window must count as Cancel.
  whenModal<HostDialog>([](HostDialog* d) { d->close(); });
  EXPECT_EQ(RunHostDialog(nullptr), 0);
  EXPECT_EQ(readFile(iniPath), before);
  // The edit copy is back at the current profile, so thrown.example.org is left nowhere.
  EXPECT_EQ(editProfile.host, currentProfile.host);

  // Auto Save off: the edits go to the session, not to the file.
  whenModal<HostDialog>([](HostDialog* d) {
    control<QCheckBox>(d, "837")->setChecked(false);
    edit(d, "106")->setText("session.example.org");
    click(d, "1");
  });
  EXPECT_EQ(RunHostDialog(nullptr), 1);
  EXPECT_EQ(editProfile.host, "session.example.org");
  // The whole file is compared, so even the AUTOSAVE line stays as it was although the box was
  // unticked.
  EXPECT_EQ(readFile(iniPath), before);
}

TEST_F(HostDialogTest, SaveDeleteAndNewKeepTheListAndTheFile) {
  HostDialog d;
  d.show();
  auto* names = control<QComboBox>(&d, "105");
  names->setEditText("mine");
  edit(&d, "106")->setText("mine.example.org");
  click(&d, "101");
  // Save writes the profile but leaves the dialog open, unlike OK.
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(ini("mine", "HOST"), "mine.example.org");
  EXPECT_EQ(names->findText("mine"), 2);  // anon, FIREWALL, mine, srv: sorted without regard to case
  EXPECT_EQ(names->count(), 4);

  click(&d, "102");
  EXPECT_EQ(ini("mine", "HOST"), "(none)");
  EXPECT_EQ(names->count(), 3);
  // The deleted name was at index 2 of four. Of the three left, srv has moved to that index, and
  // its fields are loaded as well.
  EXPECT_EQ(names->currentText(), "srv");  // now at the deleted one's place
  EXPECT_EQ(edit(&d, "106")->text(), "ftp.example.org");

  // New empties the fields but keeps no blank entry for the type, which falls back to automatic.
  click(&d, "103");
  EXPECT_EQ(names->currentText(), "");
  EXPECT_EQ(edit(&d, "106")->text(), "");
  EXPECT_EQ(edit(&d, "108")->text(), "");
  EXPECT_EQ(control<QComboBox>(&d, "107")->currentText(), "Automatic detect");
}

TEST_F(HostDialogTest, TypingAProfileNameLoadsIt) {
  HostDialog d;
  d.show();
  auto* names = control<QComboBox>(&d, "105");
  names->lineEdit()->clear();
  // Typed key by key, so the dialog reacts to each letter. "an" matches no profile and leaves the
  // srv fields alone; the "on" that follows completes "anon" and loads it.
  QTest::keyClicks(names->lineEdit(), "an");
  EXPECT_EQ(edit(&d, "106")->text(), "ftp.example.org");  // no such profile yet
  QTest::keyClicks(names->lineEdit(), "on");
  EXPECT_EQ(edit(&d, "106")->text(), "mirror.example.org");
  EXPECT_EQ(edit(&d, "109")->text(), "me@example.org");
  EXPECT_EQ(edit(&d, "109")->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(names->currentText(), "anon");
}

TEST_F(HostDialogTest, TheAnonymousCheckBoxFillsUserAndMailAddress) {
  HostDialog d;
  d.show();
  // Filled first, so that the check for an empty account below proves it was cleared.
  edit(&d, "119")->setText("acct");
  auto* anonymous = control<QCheckBox>(&d, "111");
  // A check box reacts on its indicator and text, and a default click in the middle of a wide one
  // could miss both. Four pixels from the left edge hits the indicator.
  QTest::mouseClick(anonymous, Qt::LeftButton, {}, QPoint(4, anonymous->height() / 2));
  EXPECT_TRUE(anonymous->isChecked());
  EXPECT_EQ(edit(&d, "108")->text(), "anonymous");
  EXPECT_EQ(edit(&d, "109")->text(), "me@example.org");
  EXPECT_EQ(edit(&d, "109")->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(edit(&d, "119")->text(), "");
  QTest::mouseClick(anonymous, Qt::LeftButton, {}, QPoint(4, anonymous->height() / 2));
  // Unticking hides the password field's text again.
  EXPECT_EQ(edit(&d, "109")->echoMode(), QLineEdit::Password);

  click(&d, "1");
  // The box is unticked by now, yet the user field still goes to the file as anonymous, and the
  // password follows that user.
  EXPECT_EQ(ini("srv", "UID"), "anonymous");
  EXPECT_EQ(ini("srv", "PWD"), "me@example.org");  // the anonymous password is stored as typed
}

TEST_F(HostDialogTest, ANameTheFileCannotHoldIsRefusedWithAMessage) {
  HostDialog d;
  d.show();
  std::string before = readFile(iniPath);
  // Written as a section header, this name would end its own section at the bracket and begin
  // another on the next line.
  control<QComboBox>(&d, "105")->setEditText("evil]\n[x");
  click(&d, "101");
  click(&d, "1");
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(readFile(iniPath), before);
  // Save and OK each show one message, and OK must not close the dialog. The count is asserted
  // because the next line reads the first box.
  ASSERT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.boxes[0].text, "A profile name cannot contain \"]\" or a line break.");
}

// Reuses the host dialog's file and profile, whose FIREWALL section supplies the firewall fields
// here.
class AdvancedDialogTest : public HostDialogTest {};

TEST_F(AdvancedDialogTest, EveryControlWithItsIdAndLabel) {
  // Set before the dialog is built, and different from the firewall's port, so the two port fields
  // cannot be mistaken for each other.
  editProfile.port = 2121;
  AdvancedDialog d;
  d.show();
  EXPECT_EQ(d.windowTitle(), "Advanced Profile Parameters");
  EXPECT_EQ(d.helpTopic(), 30);
  struct Labelled {
    const char* id;
    const char* label;
  } fields[] = {{"835", "Retry:"},    {"4040", "&Timeout:"}, {"117", "P&ort:"},   {"909", "Initialize Command:"},
                {"106", "Host &Name:"}, {"108", "&User ID:"}, {"109", "&Password:"}, {"118", "Po&rt:"}};
  for (const Labelled& f : fields) EXPECT_EQ(labelOf(&d, control<QWidget>(&d, f.id)), f.label) << f.id;
  Labelled buttons[] = {{"836", "Passive transfers:"}, {"120", "Use Firewall:"}, {"901", "SITE hostname"},
                        {"902", "USER after logon"},   {"903", "USER with no logon"}, {"904", "Proxy OPEN "},
                        {"113", "Save Password"},      {"1", "OK"},            {"2", "Cancel"}};
  for (const Labelled& b : buttons) EXPECT_EQ(control<QAbstractButton>(&d, b.id)->text(), b.label) << b.id;
  QStringList groups;
  for (QGroupBox* g : d.findChildren<QGroupBox*>()) groups << g->title();
  EXPECT_EQ(groups, (QStringList{"Firewall Information", "Firewall Type", "Security"}));
  EXPECT_EQ(edit(&d, "109")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(edit(&d, "109")->text(), "abc");
  EXPECT_EQ(edit(&d, "117")->text(), "2121");
  EXPECT_EQ(edit(&d, "118")->text(), "1080");
  // FIRETYPE=2 selects the third of the radio buttons 901 to 904, counting from zero.
  EXPECT_TRUE(control<QRadioButton>(&d, "903")->isChecked());

  // The firewall's fields follow Use Firewall.
  EXPECT_FALSE(edit(&d, "106")->isEnabled());
  // The first click turns the firewall on and enables its fields, the second turns it off again.
  // The stored values are shown even while the fields are disabled.
  click(&d, "120");
  for (const char* id : {"106", "108", "109", "118", "901", "902", "903", "904"})
    EXPECT_TRUE(control<QWidget>(&d, id)->isEnabled()) << id;
  click(&d, "120");
  EXPECT_FALSE(control<QWidget>(&d, "904")->isEnabled());
}

TEST_F(AdvancedDialogTest, OkFromTheHostDialogWritesTheFirewallSection) {
  whenModal<HostDialog>([](HostDialog* host) {
    // Queued while the setup dialog is already open. The click on 913 below then blocks in the
    // advanced dialog, where this action runs and closes it before the outer one goes on.
    whenModal<AdvancedDialog>([](AdvancedDialog* d) {
      // Above the limit: 50 is taken as 20, as the check after the dialog closes shows.
      edit(d, "835")->setText("50");
      click(d, "120");
      // A port typed as 23 is expected in the file as 21.
      edit(d, "118")->setText("23");
      click(d, "901");
      // With the password not to be saved, its key must disappear from the section, not just
      // become empty.
      control<QCheckBox>(d, "113")->setChecked(false);
      click(d, "1");
    });
    click(host, "913");
    // Read before Cancel, which throws the profile's edits away and leaves retries at 0.
    EXPECT_EQ(editProfile.retries, 20);
    click(host, "2");  // the profile's edits go, the FIREWALL section stays written
  });
  EXPECT_EQ(RunHostDialog(nullptr), 0);
  EXPECT_EQ(ini("FIREWALL", "PORT"), "21");
  EXPECT_EQ(ini("FIREWALL", "FIRETYPE"), "0");
  EXPECT_EQ(ini("FIREWALL", "PWD"), "(none)");
  EXPECT_EQ(ini("FIREWALL", "HOST"), "fw.example.org");
  EXPECT_EQ(ini("srv", "RETRIES"), "(none)");
  EXPECT_EQ(editProfile.retries, 0);
}

TEST_F(AdvancedDialogTest, SecurityShowsAndSetsTheTlsChoiceWithMnemonicsOfItsOwn) {
  editProfile.tls = kTlsRequired;
  AdvancedDialog d;
  d.show();
  const char* captions[] = {"P&lain FTP", "TLS when o&ffered", "TLS re&quired", "&Implicit TLS (port 990)"};
  QSet<QChar> mnemonics;
  auto take = [&](const QString& caption) {
    // A caption without an ampersand has no mnemonic and is passed over. The letters are compared
    // in lower case, since Alt keys do not tell the cases apart.
    const qsizetype at = caption.indexOf('&');
    if (at < 0) return;
    EXPECT_FALSE(mnemonics.contains(caption[at + 1].toLower())) << caption.toStdString();
    mnemonics.insert(caption[at + 1].toLower());
  };
  for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) take(b->text());
  for (QLabel* l : d.findChildren<QLabel*>()) take(l->text());
  for (int i = 0; i < 4; ++i) {
    // The buttons are named tls0 to tls3, and the number in the name is the value stored in the
    // profile.
    auto* radio = control<QRadioButton>(&d, ("tls" + std::to_string(i)).c_str());
    EXPECT_EQ(radio->text(), captions[i]);
    EXPECT_EQ(radio->isChecked(), i == kTlsRequired);
  }
  // Implicit TLS with no port of its own takes 990.
  click(&d, "tls3");
  // Zero stands for no port chosen, so OK must fill in 990 for implicit TLS.
  edit(&d, "117")->setText("0");
  click(&d, "1");
  EXPECT_EQ(editProfile.tls, kTlsImplicit);
  EXPECT_EQ(editProfile.port, 990);
}

TEST_F(AdvancedDialogTest, CancelLeavesProfileAndFile) {
  std::string before = readFile(iniPath);
  whenModal<AdvancedDialog>([](AdvancedDialog* d) {
    click(d, "120");
    edit(d, "4040")->setText("5");
    click(d, "2");
  });
  EXPECT_EQ(ShowAdvancedDialog(nullptr), 0);
  // The timeout typed as 5 is dropped, and the profile still has 65.
  EXPECT_EQ(editProfile.timeout, 65);
  EXPECT_EQ(readFile(iniPath), before);
}

TEST_F(AdvancedDialogTest, BothDialogsAreLaidOutCleanly) {
  HostDialog host;
  host.show();
  // Sizes and positions are reliable once the window has been exposed, so the layout is measured
  // after that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  expectCleanLayout(&host);
  saveScreenshot(&host, "host_dialog.png");
  AdvancedDialog advanced;
  advanced.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&advanced));
  expectCleanLayout(&advanced);
  saveScreenshot(&advanced, "advanced_dialog.png");
  advanced.hide();
  host.hide();
  // The anonymous profile shows other contents in the same controls, so its layout is checked too.
  // The name must change before the third dialog is built.
  currentProfile.profileName = "anon";
  HostDialog anonymous;
  anonymous.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&anonymous));
  expectCleanLayout(&anonymous);
  saveScreenshot(&anonymous, "host_dialog_anonymous.png");
}
