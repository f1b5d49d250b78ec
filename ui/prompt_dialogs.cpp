/*
 * Asks one modal question in a fixed-size dialog and hands back the typed line. The constructor
 * builds and places the controls from rectangles in dialog units, choosing a plain field, a masked
 * field or an editable combo box by the prompt kind. The question, the directory list and the
 * initial text go in when the dialog is shown. Confirming stores the answer before ending with 1,
 * while Cancel ends with 0.
 */
#include "ui/prompt_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "ui/dialog_helpers.h"
#include "core/prompts.h"
#include "core/visible_text.h"

namespace {

// The templates, in dialog units.
const QRect kDialogSize(0, 0, 201, 57);
const QRect kQuestionTall(3, 9, 143, 21);
const QRect kQuestionShort(3, 9, 143, 12);
const QRect kEditField(3, 35, 144, 12);
// The height of 78 is not used: the constructor takes position and width from here and the height
// from the combo box's size hint.
const QRect kHistoryBox(4, 26, 144, 78);
const QRect kOkButton(155, 4, 44, 14);
const QRect kCancelButton(155, 21, 44, 14);

QString captionOf(PromptKind kind) {
  return kind == PromptKind::Password ? QStringLiteral("Password") : QStringLiteral("Input");
}

// A control placed by its template rectangle, never lower than the style needs.
void place(QWidget* w, const QRect& units, QSize base) {
  QRect r = DialogUnitsToPixels(units, base);
  r.setHeight(std::max(r.height(), w->sizeHint().height()));
  w->setGeometry(r);
}

}  // namespace

PromptDialog::PromptDialog(PromptKind kind, std::string_view question, std::string_view initial,
                           uint16_t helpTopic, QWidget* owner)
    : DialogBase(owner,
                 kFixedDialogFrame,
                 helpTopic),
      kind_(kind),
      questionText_(QString::fromStdString(VisibleLines(question))),
      initial_(QString::fromUtf8(initial.data(), static_cast<int>(initial.size()))) {
  setWindowTitle(captionOf(kind));
  setModal(true);
  QSize base = baseUnits();

  // A placeholder: showEvent puts the real question in its place.
  question_ = new QLabel(QStringLiteral("Standard prompt"), this);
  question_->setObjectName(QStringLiteral("3010"));
  // The question may quote a file name; it is never markup.
  question_->setTextFormat(Qt::PlainText);
  question_->setWordWrap(true);
  question_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  nameControl(question_, QStringLiteral("question"));

  if (kind == PromptKind::History) {
    place(question_, kQuestionShort, base);
    history_ = new QComboBox(this);
    history_->setObjectName(QStringLiteral("2405"));
    history_->setEditable(true);
    // Without this, Enter would add the typed text to the list as a new entry.
    history_->setInsertPolicy(QComboBox::NoInsert);
    QRect box = DialogUnitsToPixels(kHistoryBox, base);
    history_->setGeometry(box.x(), box.y(), box.width(), history_->sizeHint().height());
    // The combo box has a line edit only once it is editable. Sharing it through field_ lets the
    // length limit, the selection and confirm() treat all three kinds alike.
    field_ = history_->lineEdit();
  } else {
    place(question_, kQuestionTall, base);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("3020"));
    if (kind == PromptKind::Password) field_->setEchoMode(QLineEdit::Password);
    place(field_, kEditField, base);
  }
  field_->setMaxLength(static_cast<int>(kMaxAnswer));
  nameControl(history_ ? static_cast<QWidget*>(history_) : field_, QStringLiteral("answer"));

  auto* ok = new QPushButton(QStringLiteral("Ok"), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  place(ok, kOkButton, base);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  place(cancel, kCancelButton, base);
  connect(ok, &QPushButton::clicked, this, &PromptDialog::confirm);
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

  QRect size = DialogUnitsToPixels(kDialogSize, base);
  int height = size.height();
  // Grow the dialog when a control ends lower than the template's bottom edge, since place() may
  // have made it taller. Only direct children count, because the combo box's inner field has
  // coordinates relative to the combo box.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    height = std::max(height, child->geometry().bottom() + 4);
  setFixedSize(size.width(), height);
}

void PromptDialog::showEvent(QShowEvent* event) {
  question_->setText(questionText_);
  const QString& initial = initial_;
  if (history_) {
    history_->clear();
    QStringList dirs;
    for (const std::string& d : PromptHistoryDirectories()) dirs << QString::fromStdString(d);
    // The list is kept sorted, as the combo box always sorted it: without regard to case.
    std::stable_sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Filling an empty combo box selects its first entry and copies it into the field, so the
    // initial text has to be set after this.
    history_->addItems(dirs);
    history_->setEditText(initial);
  } else {
    field_->setText(initial);
  }
  // With everything selected, the first key typed replaces the initial text.
  field_->selectAll();
  (history_ ? static_cast<QWidget*>(history_) : field_)->setFocus();
  DialogBase::showEvent(event);
}

void PromptDialog::confirm() {
  answer_ = field_->text().left(static_cast<int>(kMaxAnswer)).toStdString();
  done(1);
}

// Any result other than 1 counts as cancelled and leaves `answer` as the caller had it.
int RunPromptDialog(PromptKind kind, std::string_view question, std::string_view initial,
                    uint16_t helpTopic, std::string& answer) {
  PromptDialog dialog(kind, question, initial, helpTopic, CurrentMainWindow());
  if (dialog.exec() != 1) return 0;
  answer = dialog.answer();
  return 1;
}
