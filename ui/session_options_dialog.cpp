/*
 * Shows the session options as a modal form and stores them when the user saves. Tables tie
 * control numbers to option fields, and the constructor, showFields() and fields() walk the same
 * tables, so building, filling and reading stay in step. Controls are found again by their number,
 * kept as the object name. The form is filled once at the end of the constructor, and the buttons
 * read it back through fields().
 */
#include "ui/session_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>
#include <vector>

#include "ftp/server_types.h"

namespace {

constexpr int kMachineListingsBox = 5110;

// The member pointer links a check box to its option, so a new row is built, shown and read
// without further code. Its number must be unique in the dialog, because button() looks it up by
// name.
struct Check {
  int id;
  const char* caption;
  bool SessionOptions::*field;
};
// In the dialog's order, top to bottom.
constexpr Check kChecks[] = {
    {834, "&Auto Update Remote Directories", &SessionOptions::autoUpdate},
    {5040, "Sh&ow Transfer Dialog", &SessionOptions::showTransfer},
    {836, "&Use PASV Transfer Mode", &SessionOptions::passive},
    {5100, "&Send Unique (host assigns name)", &SessionOptions::sendUnique},
    {5090, "&Receive Unique (PC assigns name)", &SessionOptions::receiveUnique},
    {5050, "Prompt for &Destination", &SessionOptions::promptForName},
    {5010, "Sound &When Transfer Done", &SessionOptions::bell},
    {908, "Sorted &Listboxes", &SessionOptions::sortedLists},
    {kMachineListingsBox, "MLSD L&istings When Offered", &SessionOptions::machineListings},
    {118, "Use &Firewall", &SessionOptions::firewall},
};
struct Mode {
  int id;
  const char* caption;
  ModeButton mode;
};
// The constructor places exactly four rows by index, so adding a mode means changing its loop and
// grid positions as well.
constexpr Mode kModes[] = {{1851, "ASCII", ModeButton::Ascii},
                           {1852, "Binary", ModeButton::Binary},
                           {1853, "L8", ModeButton::L8},
                           {1854, "Auto Detect", ModeButton::AutoDetect}};
constexpr int kLinksAsDirectories = 1856, kLinksAsFiles = 1857;
constexpr int kHostTypeBox = 107, kSaveAsDefault = 953;

QString id(int number) { return QString::number(number); }

QPushButton* pushButton(QWidget* parent, int number, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(id(number));
  // In a dialog, push buttons are auto-default, and the focused one would take Enter. Turning that
  // off leaves Enter to Save, the explicit default.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

SessionOptionsDialog::SessionOptionsDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kSessionOptionsHelpTopic) {
  setObjectName(QStringLiteral("DLG_SES_OPTIONS"));
  setWindowTitle(QStringLiteral("Session Options"));
  setModal(true);

  hostTypes_ = new QComboBox(this);
  hostTypes_->setObjectName(id(kHostTypeBox));
  hostTypes_->setEditable(true);
  hostTypes_->setInsertPolicy(QComboBox::NoInsert);
  // Sorted as the names read, case ignored; each keeps its type number.
  std::vector<int> order(kHostTypeCount);
  // Sort the indexes rather than the names, so that each entry can carry its type as item data.
  // The name at index 2 carries kHostAuto + 2 in whatever row it lands, so a row number must not
  // be taken for a type.
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [](int a, int b) {
    return QString::fromLatin1(kHostTypeNames[a]).compare(QString::fromLatin1(kHostTypeNames[b]),
                                                          Qt::CaseInsensitive) < 0;
  });
  for (int i : order) hostTypes_->addItem(QString::fromLatin1(kHostTypeNames[i]), kHostAuto + i);
  hostTypes_->setMinimumContentsLength(22);
  nameControl(hostTypes_, QStringLiteral("host type"));
  auto* hostLabel = new QLabel(QStringLiteral("Host &Type:"), this);
  hostLabel->setBuddy(hostTypes_);
  auto* hostRow = new QHBoxLayout;
  hostRow->addWidget(hostLabel);
  hostRow->addWidget(hostTypes_, 1);

  auto* checks = new QVBoxLayout;
  for (const Check& c : kChecks) {
    auto* box = new QCheckBox(QString::fromLatin1(c.caption), this);
    box->setObjectName(id(c.id));
    if (c.id == kMachineListingsBox) box->setProperty(kControlHelpTopic, unsigned{kMachineListingsHelpTopic});
    checks->addWidget(box);
  }

  // Radio buttons exclude each other within one parent. Modes and links have separate group boxes,
  // so each group keeps its own choice.
  auto* modes = new QGroupBox(QStringLiteral("Transfer &Mode"), this);
  modes->setAccessibleName(QStringLiteral("Transfer Mode"));
  auto* modeGrid = new QGridLayout(modes);
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(kModes[i].caption), modes);
    r->setObjectName(id(kModes[i].id));
    // ASCII and Binary in the first column, L8 and Auto Detect in the second.
    modeGrid->addWidget(r, i == 0 || i == 2 ? 0 : 1, i < 2 ? 0 : 1);
  }

  auto* links = new QGroupBox(QStringLiteral("View links"), this);
  links->setAccessibleName(QStringLiteral("View links"));
  auto* linkColumn = new QVBoxLayout(links);
  for (auto [number, caption] : {std::pair{kLinksAsDirectories, "as directories"}, std::pair{kLinksAsFiles, "as files"}}) {
    auto* r = new QRadioButton(QString::fromLatin1(caption), links);
    r->setObjectName(id(number));
    linkColumn->addWidget(r);
  }

  auto* save = pushButton(this, 1, "Save");
  save->setDefault(true);
  auto* cancel = pushButton(this, 2, "&Cancel");
  auto* asDefault = pushButton(this, kSaveAsDefault, "Sa&ve as Default");
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  buttons->addWidget(asDefault);
  buttons->addStretch();
  buttons->addWidget(links);

  auto* left = new QVBoxLayout;
  left->addLayout(hostRow);
  left->addLayout(checks);
  left->addWidget(modes);

  auto* whole = new QHBoxLayout(this);
  whole->addLayout(left, 1);
  whole->addSpacing(unitSize(6, 0).width());
  whole->addLayout(buttons);
  // The dialog takes the size its layout asks for and the user cannot resize it.
  whole->setSizeConstraint(QLayout::SetFixedSize);

  connect(save, &QPushButton::clicked, this, [this] {
    SaveSessionOptions(fields());
    done(1);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  // This leaves the dialog open and does not call SaveSessionOptions; a later Cancel does not undo
  // it.
  connect(asDefault, &QPushButton::clicked, this, [this] { SaveSessionOptionsAsDefault(fields()); });

  // Comes last because showFields() looks up controls that must already exist.
  showFields(SessionOptionsOnOpening());
}

// The search goes through nested children, so it also reaches the radio buttons inside the group
// boxes. An unknown number gives nullptr, and the callers here use the result unchecked, so pass
// only numbers the constructor has used.
QAbstractButton* SessionOptionsDialog::button(int number) const { return findChild<QAbstractButton*>(id(number)); }

void SessionOptionsDialog::showFields(const SessionOptions& o) {
  const int item = hostTypes_->findData(static_cast<int>(o.hostType));
  // A type that is not in the list gives -1, which selects nothing; the field is then emptied
  // rather than showing a wrong name.
  hostTypes_->setCurrentIndex(item);
  if (item < 0) hostTypes_->setEditText(QString());
  for (const Check& c : kChecks) button(c.id)->setChecked(o.*c.field);
  // Checking one button clears the others in its group. A mode missing from the table checks none.
  for (const Mode& m : kModes)
    if (m.mode == o.mode) button(m.id)->setChecked(true);
  button(o.linksAsDirectories ? kLinksAsDirectories : kLinksAsFiles)->setChecked(true);
}

SessionOptions SessionOptionsDialog::fields() const {
  // Starts from the default values, which remain for anything the form does not set, such as the
  // mode when no mode button is checked.
  SessionOptions o;
  // A typed text that names no host type means automatic detection.
  const int item = hostTypes_->findText(hostTypes_->currentText(), Qt::MatchFixedString);
  // The match ignores case, so a name typed in small letters still finds its entry, and the type
  // comes from the item data because the rows are sorted.
  o.hostType = item < 0 ? static_cast<uint16_t>(kHostAuto) : static_cast<uint16_t>(hostTypes_->itemData(item).toInt());
  for (const Check& c : kChecks) o.*c.field = button(c.id)->isChecked();
  for (const Mode& m : kModes)
    if (button(m.id)->isChecked()) {
      o.mode = m.mode;
      break;
    }
  // Reading one button is enough, as the two link buttons exclude each other.
  o.linksAsDirectories = button(kLinksAsDirectories)->isChecked();
  return o;
}

// Each run builds a new dialog, so the form starts from the current options and not from an
// earlier, cancelled edit. Gives 1 after Save, otherwise 0.
int RunSessionOptionsDialog(QWidget* owner) {
  SessionOptionsDialog dialog(owner);
  return dialog.exec() == 1 ? 1 : 0;
}
