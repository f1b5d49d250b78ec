/*
 * Lets the user tie a file extension to a program, with inputText, which is declared outside this
 * class, carrying the extension in and out. The constructor fills both boxes from
 * ReadAssociationLists and shows the association of inputText. Choosing an extension, or leaving
 * its field, goes through extensionChosen, which updates inputText and shows the matching command.
 * browse only changes the command field; the association is written when confirm runs on OK.
 */
#include "ui/associate_dialog.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/options_menu.h"
#include "core/prompts.h"

namespace {

constexpr int kExtensionBox = 121, kCommandBox = 122, kBrowse = 123;

QString fromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QComboBox* comboBox(QWidget* parent, int number, const QString& role) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::number(number));
  c->setEditable(true);
  // An editable combo box would otherwise add typed text to its list on Enter, and the list is
  // meant to show what was read at opening.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setAccessibleName(role);
  return c;
}

}  // namespace

AssociateDialog::AssociateDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kAssociateHelpTopic) {
  setObjectName(QStringLiteral("DLG_ASSOCIATE"));
  setWindowTitle(QStringLiteral("Associate"));
  setModal(true);

  extensions_ = comboBox(this, kExtensionBox, QStringLiteral("file extension"));
  extensions_->lineEdit()->setMaxLength(static_cast<int>(kMaxAssociatedExtension));
  extensions_->setMinimumContentsLength(6);
  commands_ = comboBox(this, kCommandBox, QStringLiteral("associated program"));
  commands_->lineEdit()->setMaxLength(static_cast<int>(kMaxAssociatedCommand));
  commands_->setMinimumContentsLength(36);

  const AssociationLists lists = ReadAssociationLists();
  QStringList extensions, programs;
  for (const std::string& e : lists.extensions) extensions << fromUtf8(e);
  for (const std::string& p : lists.programs) programs << fromUtf8(p);
  // Sorted here, before the boxes are filled, since addItems keeps the order it is given. The
  // default comparison is case-sensitive, so "Z" comes before "a".
  extensions.sort();
  programs.sort();
  extensions_->addItems(extensions);
  commands_->addItems(programs);
  // The edit texts are set after addItems, because filling an empty combo box makes its first
  // entry current and puts it in the field. Set earlier, they would be overwritten.
  extensions_->setEditText(fromUtf8(inputText));
  commands_->setEditText(fromUtf8(ReadAssociation(inputText)));

  // The program list stays in view below its field, as a simple combo box's does.
  auto* programList = new QListView(this);
  programList->setObjectName(QStringLiteral("122.list"));
  // The view shares the combo box's own model, so both show the same entries and there is no
  // second copy to keep in step. The model still belongs to commands_.
  programList->setModel(commands_->model());
  programList->setAccessibleName(QStringLiteral("programs"));
  programList->setFixedHeight(unitSize(0, 36).height());
  // A click only copies the entry into the field; nothing is written until OK.
  connect(programList, &QListView::clicked, this,
          [this](const QModelIndex& index) { commands_->setEditText(index.data().toString()); });

  auto* extensionLabel = new QLabel(QStringLiteral("&Files with Extension: "), this);
  extensionLabel->setBuddy(extensions_);
  auto* commandLabel = new QLabel(QStringLiteral("&Associate With:"), this);
  commandLabel->setBuddy(commands_);

  auto* ok = DialogButton(this, 1, "OK");
  ok->setDefault(true);
  auto* cancel = DialogButton(this, 2, "Cancel");
  auto* browseButton = DialogButton(this, kBrowse, "&Browse...");

  auto* grid = new QGridLayout(this);
  grid->addWidget(extensionLabel, 0, 0);
  grid->addWidget(extensions_, 0, 1, Qt::AlignLeft);
  grid->addWidget(ok, 0, 2);
  grid->addWidget(commandLabel, 1, 0, 1, 2);
  grid->addWidget(cancel, 1, 2);
  grid->addWidget(commands_, 2, 0, 1, 2);
  grid->addWidget(browseButton, 2, 2);
  grid->addWidget(programList, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // activated is emitted when the user picks an entry, not when code sets the text, so filling the
  // fields above does not set off a lookup.
  connect(extensions_, &QComboBox::activated, this,
          [this](int index) { extensionChosen(extensions_->itemText(index)); });
  // Typing an extension and moving on with Tab does not emit activated, so the field's loss of
  // focus is watched as well.
  extensions_->lineEdit()->installEventFilter(this);
  connect(browseButton, &QPushButton::clicked, this, &AssociateDialog::browse);
  connect(ok, &QPushButton::clicked, this, &AssociateDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
}

// The event is passed on after the lookup; the line edit needs its own FocusOut to hide the cursor
// and finish editing.
bool AssociateDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == extensions_->lineEdit() && event->type() == QEvent::FocusOut)
    extensionChosen(extensions_->currentText());
  return DialogBase::eventFilter(watched, event);
}

// inputText changes at once, not on OK, so a later Cancel leaves it at the last extension looked
// up. The text is cut to the limit here too, because an entry from the list does not have to pass
// through the line edit's own limit.
void AssociateDialog::extensionChosen(const QString& extension) {
  inputText = extension.left(static_cast<qsizetype>(kMaxAssociatedExtension)).toStdString();
  commands_->setEditText(fromUtf8(ReadAssociation(inputText)));
}

void AssociateDialog::browse() {
  QFileDialog dialog(this, QStringLiteral("Browse"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // The picker cannot rename, delete or create anything while the user browses.
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setNameFilters({QStringLiteral("Programs (*)"), QStringLiteral("All Files (*)")});
  dialog.setDirectory(QStringLiteral("/usr/bin"));
  // Leaving the picker without a choice keeps the command that was in the field.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Linux paths keep their case; one with blanks is quoted so that it stays
  // one word of the command line.
  QString path = dialog.selectedFiles().front();
  // For example /opt/my app/run becomes "/opt/my app/run" with the quotes, while /usr/bin/vi stays
  // bare. A path that already holds a quote is left alone, since another pair around it would not
  // keep it one word.
  if (path.contains(QLatin1Char(' ')) && !path.contains(QLatin1Char('"')))
    path = QLatin1Char('"') + path + QLatin1Char('"');
  commands_->setEditText(path);
}

// Both fields are read again instead of relying on inputText: Enter can press OK while the
// extension field still has the focus, before FocusOut has stored the typed text. What
// WriteAssociation returns becomes the dialog's result.
void AssociateDialog::confirm() {
  inputText = extensions_->currentText().left(static_cast<qsizetype>(kMaxAssociatedExtension)).toStdString();
  const std::string command =
      commands_->currentText().left(static_cast<qsizetype>(kMaxAssociatedCommand)).toStdString();
  done(WriteAssociation(inputText, command));
}

// Only a result of exactly 1 counts as written; Cancel and any other value give 0.
int RunAssociationsDialog(QWidget* owner) {
  AssociateDialog dialog(owner);
  return dialog.exec() == 1 ? 1 : 0;
}
