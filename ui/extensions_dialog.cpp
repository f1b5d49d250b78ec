/*
 * Edits the extension list in memory and hands it over for writing when the user leaves with Exit.
 * The list widget is the working store: the constructor fills it from ReadExtensionList, and
 * entries() copies it out in display order whenever the rules for adding or finding need it. Add
 * and Delete both work on the text in the field, and selecting a row copies its text there, which
 * is how a row is picked for deletion.
 */
#include "ui/extensions_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "listing/list_box.h"
#include "dialogs/options_menu.h"
#include "transfer/transfer_mode.h"

namespace {

constexpr int kField = 954, kList = 955, kAdd = 128, kDelete = 945;

}  // namespace

ExtensionsDialog::ExtensionsDialog(QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 kExtensionsHelpTopic) {
  setObjectName(QStringLiteral("DLG_EXTENSIONS"));
  setWindowTitle(QStringLiteral("Auto Detect Extensions"));
  setModal(true);

  field_ = new QLineEdit(this);
  field_->setObjectName(QString::number(kField));
  field_->setMaxLength(static_cast<int>(kMaxExtensionField));
  nameControl(field_, QStringLiteral("extension"));
  auto* label = new QLabel(QStringLiteral("&ASCII Mode"), this);
  label->setBuddy(field_);
  list_ = new QListWidget(this);
  list_->setObjectName(QString::number(kList));
  nameControl(list_, QStringLiteral("ASCII extensions"));
  list_->setMinimumSize(unitSize(80, 70));
  // Inserting one by one shows the entries in order whatever order they were read in.
  for (const std::string& e : ReadExtensionList()) addSorted(e);

  auto* addButton = DialogButton(this, kAdd, "&Add");
  auto* deleteButton = DialogButton(this, kDelete, "&Delete");
  auto* exitButton = DialogButton(this, 1, "Exit");
  exitButton->setDefault(true);
  auto* note = new QLabel(
      QStringLiteral("In Auto-Mode, all files are transferred as binary unless the extension is listed here."), this);
  note->setWordWrap(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(field_, 1, 0);
  grid->addWidget(addButton, 1, 1);
  grid->addWidget(list_, 2, 0, 2, 1);
  grid->addWidget(deleteButton, 2, 1, Qt::AlignTop);
  grid->addWidget(exitButton, 3, 1, Qt::AlignBottom);
  grid->addWidget(note, 4, 0, 1, 2);
  grid->setSizeConstraint(QLayout::SetFixedSize);
  // A wrapped label has no height until its width is known; fixing the width lets the layout
  // settle the dialog's fixed size.
  note->setFixedWidth(unitSize(180, 0).width());

  connect(addButton, &QPushButton::clicked, this, &ExtensionsDialog::add);
  connect(deleteButton, &QPushButton::clicked, this, &ExtensionsDialog::remove);
  connect(list_, &QListWidget::itemSelectionChanged, this, [this, deleteButton] {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    // Losing the selection leaves the field as it is, so typed text survives.
    if (chosen.isEmpty()) return;
    field_->setText(chosen.front()->text());
    deleteButton->setFocus();
  });
  // Only "Exit" saves; closing the dialog any other way leaves the file alone.
  connect(exitButton, &QPushButton::clicked, this, [this] {
    WriteExtensionList(entries());
    done(1);
  });
}

std::vector<std::string> ExtensionsDialog::entries() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
  return out;
}

void ExtensionsDialog::add() {
  const std::string text = field_->text().toStdString();
  // A refused text changes nothing and stays in the field.
  if (CanAddExtension(entries(), text)) addSorted(text);
}

// In its place as a sorted list box puts it: case ignored, after its equals.
void ExtensionsDialog::addSorted(const std::string& entry) {
  // The scan relies on the rows being sorted already. Adding "Bat" to "bat", "txt" passes the
  // equal "bat" and stops at row 1.
  int at = 0;
  while (at < list_->count() && CompareListEntries(list_->item(at)->text().toStdString(), entry) <= 0) ++at;
  list_->insertItem(at, QString::fromStdString(entry));
}

void ExtensionsDialog::remove() {
  // entries() follows the rows, so the index found is also the row number; a negative one means no
  // match.
  const int found = FindExtensionPrefix(entries(), field_->text().toStdString());
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (found >= 0) delete list_->takeItem(found);
}

int RunExtensionsDialog(QWidget* owner) {
  ExtensionsDialog dialog(owner);
  dialog.exec();
  return 1;
}
