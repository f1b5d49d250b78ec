/*
 * Builds the advanced connection dialog and moves its values between the controls and view_. The
 * constructor creates the controls, lays them out and connects them, then lets OpenAdvancedDialog
 * prepare view_ and copies it out with showView. OK goes the other way: takeView reads the
 * controls back and AdvancedDialogOk turns view_ into the dialog's result. Cancel ends with 0 and
 * never calls takeView, so edits stay in the controls and are dropped with them.
 */
#include "ui/advanced_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/host_dialog.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

QLineEdit* makeEdit(QWidget* parent, const char* id, int maxLength, const char* role) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(id));
  e->setMaxLength(maxLength);
  e->setAccessibleName(QString::fromLatin1(role));
  return e;
}

// The buddy is what lets the & letter of a caption move the focus to its field. A caption without
// one, such as "Retry:", gets no key but is still tied to its field.
QLabel* labelFor(QWidget* parent, const char* caption, QWidget* field) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setBuddy(field);
  return l;
}

// The profile key TLS, 0 to 3; the mnemonics are free among the dialog's others.
constexpr const char* kSecurityCaptions[] = {"P&lain FTP", "TLS when o&ffered", "TLS re&quired",
                                             "&Implicit TLS (port 990)"};

// The position in this table is the button's id and so the value kept in fireType: 2 stands for
// "USER with no logon". Reordering the captions would change what a stored number means.
constexpr const char* kFireTypeCaptions[] = {"SITE hostname", "USER after logon", "USER with no logon",
                                             "Proxy OPEN "};

}  // namespace

AdvancedDialog::AdvancedDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kAdvancedDialogHelpTopic) {
  setWindowTitle(QString::fromLatin1(kAdvancedDialogCaption));
  setModal(true);
  const int text = static_cast<int>(kMaxProfileText);
  const int number = 5;  // 65535 at most
  // Given in dialog units, so the width follows the base units and not a fixed number of pixels.
  const int numberWidth = unitSize(30, 0).width();

  retries_ = makeEdit(this, "835", number, "Retry");
  timeout_ = makeEdit(this, "4040", number, "Timeout");
  port_ = makeEdit(this, "117", number, "Port");
  for (QLineEdit* e : {retries_, timeout_, port_}) e->setFixedWidth(numberWidth);
  initCommand_ = makeEdit(this, "909", text, "Initialize Command");
  passive_ = new QCheckBox(QStringLiteral("Passive transfers:"), this);
  passive_->setObjectName(QStringLiteral("836"));
  useFirewall_ = new QCheckBox(QStringLiteral("Use Firewall:"), this);
  useFirewall_->setObjectName(QStringLiteral("120"));

  firewallHost_ = makeEdit(this, "106", text, "Firewall Host Name");
  firewallUser_ = makeEdit(this, "108", text, "Firewall User ID");
  firewallPassword_ = makeEdit(this, "109", text, "Firewall Password");
  MaskPasswordField(firewallPassword_, true);
  firewallPort_ = makeEdit(this, "118", number, "Firewall Port");
  firewallPort_->setFixedWidth(numberWidth);
  savePassword_ = new QCheckBox(QStringLiteral("Save Password"), this);
  savePassword_->setObjectName(QStringLiteral("113"));

  auto* numbers = new QHBoxLayout;
  numbers->addWidget(labelFor(this, "Retry:", retries_));
  numbers->addWidget(retries_);
  numbers->addSpacing(unitSize(8, 0).width());
  numbers->addWidget(labelFor(this, "&Timeout:", timeout_));
  numbers->addWidget(timeout_);
  numbers->addSpacing(unitSize(8, 0).width());
  numbers->addWidget(labelFor(this, "P&ort:", port_));
  numbers->addWidget(port_);
  numbers->addStretch(1);

  auto* command = new QHBoxLayout;
  command->addWidget(labelFor(this, "Initialize Command:", initCommand_));
  command->addWidget(initCommand_, 1);

  auto* flags = new QHBoxLayout;
  flags->addWidget(passive_);
  flags->addSpacing(unitSize(16, 0).width());
  flags->addWidget(useFirewall_);
  flags->addStretch(1);

  auto* info = new QGroupBox(QStringLiteral("Firewall Information"), this);
  auto* infoGrid = new QGridLayout(info);
  infoGrid->addWidget(labelFor(info, "Host &Name:", firewallHost_), 0, 0);
  infoGrid->addWidget(firewallHost_, 0, 1, 1, 3);
  infoGrid->addWidget(labelFor(info, "&User ID:", firewallUser_), 1, 0);
  infoGrid->addWidget(firewallUser_, 1, 1, 1, 3);
  infoGrid->addWidget(labelFor(info, "&Password:", firewallPassword_), 2, 0);
  infoGrid->addWidget(firewallPassword_, 2, 1, 1, 3);
  infoGrid->addWidget(labelFor(info, "Po&rt:", firewallPort_), 3, 0);
  infoGrid->addWidget(firewallPort_, 3, 1);
  infoGrid->addWidget(savePassword_, 3, 3, Qt::AlignRight);
  // Column 2 takes the spare width, which keeps the port field next to its label on the left and
  // the check box at the right edge.
  infoGrid->setColumnStretch(2, 1);
  info->setMinimumWidth(unitSize(150, 0).width());

  auto* types = new QGroupBox(QStringLiteral("Firewall Type"), this);
  auto* typeColumn = new QVBoxLayout(types);
  fireTypes_ = new QButtonGroup(this);
  // The id given to the group is the bare index that view_.fireType holds, while the object name
  // counts from 901: type 2 is the control "903".
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(kFireTypeCaptions[i]), types);
    radio->setObjectName(QString::number(901 + i));
    fireTypes_->addButton(radio, i);
    typeColumn->addWidget(radio);
  }
  typeColumn->addStretch(1);

  auto* firewallRow = new QHBoxLayout;
  firewallRow->addWidget(info, 1);
  firewallRow->addWidget(types);

  auto* security = new QGroupBox(QStringLiteral("Security"), this);
  auto* securityRow = new QHBoxLayout(security);
  security_ = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* radio = new QRadioButton(QString::fromLatin1(kSecurityCaptions[i]), security);
    radio->setObjectName(QStringLiteral("tls%1").arg(i));
    // The accessible name is the caption without its marker, so "P&lain FTP" is announced as
    // "Plain FTP".
    radio->setAccessibleName(WithoutMnemonic(radio->text()));
    // The ids 0 to 3 are the values of view_.tls, in the order of kSecurityCaptions.
    security_->addButton(radio, i);
    securityRow->addWidget(radio);
  }
  securityRow->addStretch(1);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  // Without this Cancel would become the default button when it gets the focus, and Enter would no
  // longer mean OK.
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* all = new QVBoxLayout(this);
  all->addLayout(numbers);
  all->addLayout(command);
  all->addLayout(flags);
  all->addWidget(security);
  all->addLayout(firewallRow);
  all->addLayout(buttons);
  // Ties the window to the size its layout asks for, so the user cannot resize it.
  all->setSizeConstraint(QLayout::SetFixedSize);

  // takeView must come first, because AdvancedDialogOk sees only view_ and not the controls. Its
  // return value becomes the result of exec.
  connect(ok, &QPushButton::clicked, this, [this] {
    takeView();
    done(AdvancedDialogOk(view_));
  });
  connect(cancel, &QPushButton::clicked, this, &AdvancedDialog::reject);
  // clicked is emitted for the user's action but not for setChecked, which is why showView calls
  // enableFirewallFields itself.
  connect(useFirewall_, &QCheckBox::clicked, this, &AdvancedDialog::enableFirewallFields);

  // These two calls stay last: showView writes to the controls created above, and it needs view_
  // filled before it runs.
  OpenAdvancedDialog(view_);
  showView();
}

// Copies the controls into view_ without checking them; the numbers stay text as typed. checkedId
// gives -1 when no button of a group is checked, so fireType and tls can hold -1 as well as 0 to
// 3.
void AdvancedDialog::takeView() {
  view_.retries = text(retries_);
  view_.timeout = text(timeout_);
  view_.port = text(port_);
  view_.initCommand = text(initCommand_);
  view_.passive = passive_->isChecked();
  view_.useFirewall = useFirewall_->isChecked();
  view_.firewallHost = text(firewallHost_);
  view_.firewallUser = text(firewallUser_);
  view_.firewallPassword = text(firewallPassword_);
  view_.firewallPort = text(firewallPort_);
  view_.fireType = fireTypes_->checkedId();
  view_.savePassword = savePassword_->isChecked();
  view_.tls = security_->checkedId();
}

// The reverse of takeView. A field added to the dialog needs a line in both, or it would open
// blank or lose its edit on OK.
void AdvancedDialog::showView() {
  retries_->setText(qs(view_.retries));
  timeout_->setText(qs(view_.timeout));
  port_->setText(qs(view_.port));
  initCommand_->setText(qs(view_.initCommand));
  passive_->setChecked(view_.passive);
  useFirewall_->setChecked(view_.useFirewall);
  firewallHost_->setText(qs(view_.firewallHost));
  firewallUser_->setText(qs(view_.firewallUser));
  firewallPassword_->setText(qs(view_.firewallPassword));
  firewallPort_->setText(qs(view_.firewallPort));
  savePassword_->setChecked(view_.savePassword);
  // button returns null for an id the group does not have, so a tls value outside 0 to 3 leaves
  // the security buttons as they are, unchecked at opening.
  if (QAbstractButton* b = security_->button(view_.tls)) b->setChecked(true);
  // A FIRETYPE outside the four styles checks none of them.
  fireTypes_->setExclusive(false);
  // An exclusive group refuses to uncheck its checked button, so exclusivity is off while each
  // button is set by itself. With fireType 2 only the third is checked; with 7 none is.
  // Exclusivity must be back on before the user clicks, or several types could be checked
  // together.
  for (QAbstractButton* b : fireTypes_->buttons()) b->setChecked(fireTypes_->id(b) == view_.fireType);
  fireTypes_->setExclusive(true);
  enableFirewallFields();
}

// Follows the state of useFirewall_. Disabled fields keep their text, and takeView still reads
// them, so switching the firewall off does not erase its settings. The savePassword_ box is not
// part of the switched set.
void AdvancedDialog::enableFirewallFields() {
  const bool on = useFirewall_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(firewallHost_), static_cast<QWidget*>(firewallUser_),
                     static_cast<QWidget*>(firewallPassword_), static_cast<QWidget*>(firewallPort_)})
    w->setEnabled(on);
  for (QAbstractButton* b : fireTypes_->buttons()) b->setEnabled(on);
}

// Escape and closing the window also arrive here through QDialog, so they give the same 0 as the
// Cancel button.
void AdvancedDialog::reject() { done(0); }

// Any result other than 1 is reported as 0, so callers need to tell only two cases apart. The
// dialog lives on the stack and is gone, with its view_, when this returns.
int ShowAdvancedDialog(QWidget* owner) {
  AdvancedDialog dialog(owner);
  return dialog.exec() == 1 ? 1 : 0;
}
