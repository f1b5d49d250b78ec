/*
 * Presents a HostDialogView as a form and passes the user's actions to the HostDialog...
 * functions, which work on that view. Most commands go through run(): takeView() copies the
 * controls into view_, the command changes it, and showView() writes it back. Two flags stop this
 * loop from feeding itself: showing_ is set while the controls are being written, running_ while a
 * command or the advanced dialog is active, and nameChosen() does nothing under either. OK takes
 * the same steps by hand because it may close the dialog instead.
 */
#include "ui/host_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "ftp/server_types.h"
#include "listing/list_box.h"
#include "ui/advanced_dialog.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* e) { return e->text().toStdString(); }

QLineEdit* makeEdit(QWidget* parent, const char* id, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(id));
  e->setMaxLength(maxLength);
  return e;
}

QPushButton* makeButton(QWidget* parent, const char* id, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(id));
  // Without this a focused button would become the default one, and Enter would press it instead
  // of OK.
  b->setAutoDefault(false);
  return b;
}

// A label whose mnemonic moves the focus to its field.
QLabel* labelFor(QWidget* parent, const char* caption, QWidget* field) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setBuddy(field);
  return l;
}

}  // namespace

void MaskPasswordField(QLineEdit* field, bool masked) {
  field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
  // 42 is the character code of "*". It has an effect only while the echo mode is Password.
  field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

HostDialog::HostDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kHostDialogHelpTopic) {
  setWindowTitle(QString::fromLatin1(kHostDialogCaption));
  setModal(true);
  const int text = static_cast<int>(kMaxProfileText);
  const int path = static_cast<int>(kMaxProfilePath);

  profiles_ = new QComboBox(this);
  profiles_->setObjectName(QStringLiteral("105"));
  profiles_->setEditable(true);
  // Enter in an editable combo box would otherwise add the typed text as an item, and the
  // drop-down must match view_.profiles.
  profiles_->setInsertPolicy(QComboBox::NoInsert);
  profiles_->lineEdit()->setMaxLength(text);
  profiles_->lineEdit()->installEventFilter(this);
  profiles_->setMinimumWidth(unitSize(110, 0).width());
  nameControl(profiles_, QStringLiteral("Profile Name"));
  auto* remove = makeButton(this, "102", "D&elete");
  auto* save = makeButton(this, "101", "&Save");
  auto* fresh = makeButton(this, "103", "Ne&w");

  host_ = makeEdit(this, "106", text);
  hostTypes_ = new QComboBox(this);
  hostTypes_->setObjectName(QStringLiteral("107"));
  // The drop-down is sorted; each entry carries its type number.
  std::vector<int> order(kHostTypeCount);
  for (int i = 0; i < kHostTypeCount; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [](int a, int b) {
    return CompareListEntries(kHostTypeNames[a], kHostTypeNames[b]) < 0;
  });
  // After sorting, a row's position no longer tells its type. If index 5 sorts first, row 0
  // carries kAutoHostType + 5, which takeView() reads back and showView() looks up.
  for (int i : order) hostTypes_->addItem(QString::fromLatin1(kHostTypeNames[i]), kAutoHostType + i);
  nameControl(hostTypes_, QStringLiteral("Host Type"));
  user_ = makeEdit(this, "108", text);
  password_ = makeEdit(this, "109", text);
  account_ = makeEdit(this, "119", text);
  remoteDir_ = makeEdit(this, "110", path);
  localDir_ = makeEdit(this, "832", path);
  nameControl(host_, QStringLiteral("Host Name"));
  nameControl(user_, QStringLiteral("User ID"));
  nameControl(password_, QStringLiteral("Password"));
  nameControl(account_, QStringLiteral("Account"));
  nameControl(remoteDir_, QStringLiteral("Remote Host"));
  nameControl(localDir_, QStringLiteral("Local PC"));

  auto* ok = makeButton(this, "1", "OK");
  ok->setDefault(true);
  auto* cancel = makeButton(this, "2", "Cancel");
  auto* advanced = makeButton(this, "913", "&Advanced...");
  anonymous_ = new QCheckBox(QStringLiteral("Anonymous &Login"), this);
  anonymous_->setObjectName(QStringLiteral("111"));
  savePassword_ = new QCheckBox(QStringLiteral("Sa&ve Password"), this);
  savePassword_->setObjectName(QStringLiteral("113"));
  autoSave_ = new QCheckBox(QStringLiteral("Auto Save Config"), this);
  autoSave_->setObjectName(QStringLiteral("837"));

  // Name and its buttons on top, the fields in one column of labels, the
  // directories in their group, then the check boxes beside the buttons.
  auto* top = new QHBoxLayout;
  top->addWidget(profiles_, 1);
  top->addWidget(remove);
  top->addWidget(save);
  top->addWidget(fresh);

  auto* fields = new QGridLayout;
  fields->addWidget(labelFor(this, "Pro&file Name:", profiles_), 0, 0);
  fields->addLayout(top, 0, 1);
  struct Row {
    const char* caption;
    QWidget* field;
  } rows[] = {{"Host &Name:", host_},  {"Host &Type:", hostTypes_}, {"&User ID:", user_},
              {"Passwo&rd:", password_}, {"A&ccount:", account_}};
  // Row 0 holds the profile name. In the loop r moves on only after the field is placed, so label
  // and field share a row.
  int r = 1;
  for (const Row& row : rows) {
    fields->addWidget(labelFor(this, row.caption, row.field), r, 0);
    fields->addWidget(row.field, r++, 1);
  }
  fields->setColumnStretch(1, 1);

  auto* dirs = new QGroupBox(QStringLiteral("Initial Directories"), this);
  auto* dirGrid = new QGridLayout(dirs);
  dirGrid->addWidget(labelFor(dirs, "Remote H&ost:", remoteDir_), 0, 0);
  // The edit was made as a child of the dialog; adding it to the group's layout moves it into the
  // group box.
  dirGrid->addWidget(remoteDir_, 0, 1);
  dirGrid->addWidget(labelFor(dirs, "Local &PC:", localDir_), 1, 0);
  dirGrid->addWidget(localDir_, 1, 1);
  dirGrid->setColumnStretch(1, 1);

  auto* checks = new QVBoxLayout;
  checks->addWidget(anonymous_);
  checks->addWidget(savePassword_);
  checks->addWidget(autoSave_);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(advanced);
  auto* bottom = new QHBoxLayout;
  bottom->addLayout(checks);
  bottom->addStretch(1);
  bottom->addLayout(buttons);

  auto* all = new QVBoxLayout(this);
  all->addLayout(fields);
  all->addWidget(dirs);
  all->addLayout(bottom);
  all->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(unitSize(300, 0).width());

  // Tab walks the form top to bottom, then the buttons.
  QWidget* tabOrder[] = {profiles_,  host_,     hostTypes_, user_, password_,     account_,
                         remoteDir_, localDir_, anonymous_, savePassword_, autoSave_, ok,
                         cancel,     advanced,  remove,     save,  fresh};
  // Each call links just two neighbours, so the pairs have to be set from first to last for the
  // chain to hold.
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  connect(ok, &QPushButton::clicked, this, [this] {
    takeView();
    // When the engine refuses, the dialog stays open and the view is written back, so changes made
    // to it while checking become visible.
    if (HostDialogOk(view_)) {
      done(1);
      return;
    }
    showView();
  });
  connect(cancel, &QPushButton::clicked, this, &HostDialog::reject);
  connect(save, &QPushButton::clicked, this, [this] {
    // The focus goes to the name only if saving changed the number of listed profiles; saving over
    // a listed one leaves it where it is.
    std::size_t listed = view_.profiles.size();
    run([](HostDialogView& v) { HostDialogSave(v); });
    if (view_.profiles.size() != listed) profiles_->setFocus();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    run([](HostDialogView& v) { HostDialogDelete(v); });
    profiles_->setFocus();
  });
  connect(fresh, &QPushButton::clicked, this, [this] {
    run([](HostDialogView& v) { HostDialogNew(v); });
    profiles_->setFocus();
  });
  connect(advanced, &QPushButton::clicked, this, [this] {
    // The advanced dialog works on editProfile, not on these fields. The
    // name field loses the focus to it, and reloading the profile then
    // would throw away what was edited there.
    running_ = true;
    ShowAdvancedDialog(this);
    running_ = false;
  });
  // clicked reports the user's action alone. toggled would also fire when showView() sets the box
  // and would start the command again.
  connect(anonymous_, &QCheckBox::clicked, this, [this](bool checked) {
    run([checked](HostDialogView& v) { HostDialogAnonymous(v, checked); });
    anonymous_->setFocus();
  });
  // activated and textEdited likewise come from picking and typing, not from setCurrentIndex() or
  // setText().
  connect(profiles_, &QComboBox::activated, this, [this](int index) { nameChosen(profiles_->itemText(index)); });
  connect(profiles_->lineEdit(), &QLineEdit::textEdited, this, &HostDialog::nameChosen);

  // The view has to be filled before it is shown, otherwise the controls would display an empty
  // profile.
  OpenHostDialog(view_);
  showView();
}

HostDialog::~HostDialog() {
  // Destroying the children moves the focus out of the name field, and the
  // combo box reports that as a pick; by then the view is gone.
  profiles_->lineEdit()->removeEventFilter(this);
  // Removing the filter covers the loss of focus; blocking both signal sources covers what the
  // edit and the combo box send themselves. This body is the last point at which view_ still
  // exists.
  profiles_->lineEdit()->blockSignals(true);
  profiles_->blockSignals(true);
}

template <class Command>
void HostDialog::run(Command command) {
  // A prompt a command opens takes the focus from the name field, which
  // would otherwise run a command inside this one.
  running_ = true;
  // The controls are read first so that the command sees what has been typed but not yet stored.
  takeView();
  command(view_);
  showView();
  // This is a flag and not a count: a run inside another would clear it too early, so anything
  // that can fire during a command must test it first, as nameChosen() does.
  running_ = false;
}

void HostDialog::nameChosen(const QString& name) {
  if (showing_ || running_) return;
  std::string chosen = name.toStdString();
  // Capturing by reference is fine because run() finishes before it returns.
  run([&chosen](HostDialogView& v) { HostDialogNameChosen(v, chosen); });
}

void HostDialog::takeView() {
  view_.name = profiles_->currentText().toStdString();
  // Typing does not move the current row, so the name can differ from the entry selected here; -1
  // means no row.
  view_.selected = profiles_->currentIndex();
  view_.host = text(host_);
  // With no row chosen the type becomes 0 instead of a number converted from empty data. The
  // profile list and passwordMasked are not read back, since no control edits them.
  view_.hostType = hostTypes_->currentIndex() >= 0 ? static_cast<uint16_t>(hostTypes_->currentData().toInt()) : 0;
  view_.user = text(user_);
  view_.password = text(password_);
  view_.account = text(account_);
  view_.remoteDir = text(remoteDir_);
  view_.localDir = text(localDir_);
  view_.anonymous = anonymous_->isChecked();
  view_.savePassword = savePassword_->isChecked();
  view_.autoSave = autoSave_->isChecked();
}

void HostDialog::showView() {
  showing_ = true;
  QStringList names;
  for (const std::string& n : view_.profiles) names << qs(n);
  QStringList shown;
  for (int i = 0; i < profiles_->count(); ++i) shown << profiles_->itemText(i);
  // The drop-down is refilled only when names or their order differ. Signals are blocked because
  // clearing and filling change the current row.
  if (names != shown) {
    QSignalBlocker block(profiles_);
    profiles_->clear();
    profiles_->addItems(names);
  }
  {
    QSignalBlocker block(profiles_);
    // The row comes first: selecting it writes its own text into the edit, and the name from the
    // view must replace that.
    profiles_->setCurrentIndex(view_.selected);
    profiles_->setEditText(qs(view_.name));
  }
  host_->setText(qs(view_.host));
  // A type missing from the list gives -1, which shows an empty box and is read back as 0.
  hostTypes_->setCurrentIndex(hostTypes_->findData(static_cast<int>(view_.hostType)));
  user_->setText(qs(view_.user));
  MaskPasswordField(password_, view_.passwordMasked);
  password_->setText(qs(view_.password));
  account_->setText(qs(view_.account));
  remoteDir_->setText(qs(view_.remoteDir));
  localDir_->setText(qs(view_.localDir));
  anonymous_->setChecked(view_.anonymous);
  savePassword_->setChecked(view_.savePassword);
  autoSave_->setChecked(view_.autoSave);
  showing_ = false;
}

// The visibility test keeps focus changes before the dialog is shown, or after it is hidden, from
// starting a command. The event is passed on afterwards, so the edit still handles it.
bool HostDialog::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the name field takes what it holds, as picking or typing does;
  // opening its own drop-down is not leaving it.
  if (watched == profiles_->lineEdit() && event->type() == QEvent::FocusOut && isVisible() &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
    nameChosen(profiles_->currentText());
  return DialogBase::eventFilter(watched, event);
}

void HostDialog::reject() {
  // The engine is told before the dialog ends, and done() is called directly so that the result is
  // 0 on all these ways out.
  HostDialogCancel();
  done(0);
}

int RunHostDialog(QWidget* owner) {
  HostDialog dialog(owner);
  // Anything but the 1 set by OK is reported as 0.
  return dialog.exec() == 1 ? 1 : 0;
}
