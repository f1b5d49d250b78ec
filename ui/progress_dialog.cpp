#include "ui/progress_dialog.h"

#include "ui/dialog_helpers.h"
#include "core/visible_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

QLabel* staticText(QWidget* parent, int id, const QString& text, const QRect& where) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::number(id));
  // Server words are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(where);
  // A fixed size spares a layout request for every new byte count.
  label->setFixedSize(where.size());
  return label;
}

bool onSomeScreen(QPoint point) { return QGuiApplication::screenAt(point) != nullptr; }

}  // namespace

ProgressBarStatic::ProgressBarStatic(QWidget* parent) : QWidget(parent) {}

void ProgressBarStatic::setBarShown(bool shown) {
  shown_ = shown;
  percent_ = 0;
  text_.clear();
  update();
}

void ProgressBarStatic::setProgress(uint16_t percent, const QString& text) {
  if (percent == percent_ && text == text_) return;
  percent_ = percent;
  text_ = text;
  update();
}

void ProgressBarStatic::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  QPainter painter(this);
  const int height = this->height();
  const int width = BarWidth(this->width());
  const int filled = BarFillWidth(this->width(), percent_);
  painter.setPen(Qt::black);
  // Each part is a box with a black outline, as the stock brushes drew it.
  auto box = [&](int left, int right, const QColor& colour) {
    if (right <= left) return;
    painter.setBrush(colour);
    painter.drawRect(left, 0, right - left - 1, height - 1);
  };
  box(0, filled, QColor(192, 192, 192));
  if (percent_ < 100) box(filled, width, Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text_);
}

ProgressDialog::ProgressDialog(QWidget* owner)
    : DialogBase(owner,
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint,
                 0) {
  setObjectName(QStringLiteral("DLG_ABORT"));
  setWindowTitle(QStringLiteral("Xfer Status"));
  setModal(false);
  setFixedSize(unitSize(190, 57));

  info_ = staticText(this, kAbortDialogInfo, QStringLiteral("Transfering information"), units(4, 4, 183, 23));
  info_->setWordWrap(true);
  nameControl(info_, QStringLiteral("transfer information"));
  count_ = staticText(this, kAbortDialogCount, QString(), units(6, 44, 48, 8));
  nameControl(count_, QStringLiteral("bytes transferred"));
  bar_ = new ProgressBarStatic(this);
  bar_->setObjectName(QString::number(kAbortDialogBar));
  bar_->setGeometry(units(4, 28, 182, 10));
  nameControl(bar_, QStringLiteral("percentage done"));
  button_ = new QPushButton(QStringLiteral("Fuck it!"), this);
  button_->setObjectName(QString::number(kAbortDialogButton));
  button_->setGeometry(units(132, 42, 55, 14));
  connect(button_, &QPushButton::clicked, this, [this] { closeBy(kAbortDialogButton); });
}

void ProgressDialog::clear() {
  info_->setText(QStringLiteral("Transfering information"));
  count_->clear();
  bar_->setBarShown(false);
}

// The changing texts only: the window itself is always drawn when it is
// shown or uncovered.
void ProgressDialog::holdTexts(bool held) {
  for (QWidget* text : {static_cast<QWidget*>(info_), static_cast<QWidget*>(count_), static_cast<QWidget*>(bar_)})
    text->setUpdatesEnabled(!held);
}

bool ProgressDialog::textsHeld() const { return !count_->updatesEnabled(); }

void ProgressDialog::accept() { closeBy(1); }
void ProgressDialog::reject() { closeBy(kAbortDialogButton); }

void ProgressDialog::closeEvent(QCloseEvent* event) {
  closeBy(0);
  event->accept();
}

void ProgressDialog::closeBy(int button) {
  QPointer<ProgressDialog> self(this);
  const bool known = transferProgress.transferDialog;
  TransferDialogClosing(button);
  // Closed between two files of a batch, while it waits for the next one:
  // that cancels the batch all the same.
  if (!known) CancelTransfer();
  // A dialog the engine did not know of still goes away.
  if (self && self->isVisible()) hide();
}

QtProgressView::QtProgressView(QWidget* owner) : owner_(owner) {
  lingering_.setSingleShot(true);
  lingering_.setInterval(kLingerMs);
  QObject::connect(&lingering_, &QTimer::timeout, &lingering_, [this] {
    if (!open_ && dialog_) dialog_->hide();
  });
  held_.setSingleShot(true);
  QObject::connect(&held_, &QTimer::timeout, &held_, [this] {
    lastPaint_.start();
    if (dialog_) dialog_->holdTexts(false);
  });
}

QtProgressView::~QtProgressView() {
  if (&progressPort() == this) InstallProgressPort(nullptr);
  delete dialog_.data();
}

void QtProgressView::openDialog(int direction, const DialogRect& where) {
  lingering_.stop();
  if (!dialog_) dialog_ = new ProgressDialog(owner_);
  ProgressDialog* dialog = dialog_;
  dialog->clear();
  open_ = true;
  // Still up from the file before: the batch goes on in the same window.
  if (dialog->isVisible()) return;
  QPoint place(where.left, where.top);
  const bool centre = where.isZero() || !onSomeScreen(place);
  if (!centre) dialog->move(place);
  // Only take the keyboard from our own main window, never from another
  // program the user went on with.
  QWidget* active = QApplication::activeWindow();
  bool activate = active && (!owner_ || active == owner_->window());
  dialog->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  dialog->show();
  // The frame is known only once shown; centre the whole window.
  if (centre) CenterDialog(dialog, owner_);
  if (activate) dialog->activateWindow();
}

void QtProgressView::closeDialog() {
  open_ = false;
  if (dialog_ && dialog_->isVisible()) lingering_.start();
}

bool QtProgressView::isOpen() const { return open_ && dialog_ && dialog_->isVisible(); }

DialogRect QtProgressView::dialogRect() const {
  if (!dialog_) return {};
  QRect frame = dialog_->frameGeometry();
  return DialogRect{frame.left(), frame.top(), frame.left() + frame.width(),
                    frame.top() + frame.height()};
}

void QtProgressView::holdPaint() {
  if (!dialog_ || !dialog_->isVisible() || held_.isActive()) return;
  if (lastPaint_.isValid() && lastPaint_.elapsed() < kPaintIntervalMs) {
    dialog_->holdTexts(true);
    held_.start(static_cast<int>(kPaintIntervalMs - lastPaint_.elapsed()));
  } else {
    lastPaint_.start();
  }
}

void QtProgressView::setInfoText(std::string_view text) {
  holdPaint();
  if (open_ && dialog_)
    dialog_->info()->setText(QString::fromStdString(VisibleLines(text)));
}

void QtProgressView::setByteCount(std::string_view text) {
  holdPaint();
  if (open_ && dialog_)
    dialog_->count()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void QtProgressView::setBarShown(bool shown) {
  if (open_ && dialog_) dialog_->bar()->setBarShown(shown);
}

void QtProgressView::setBar(uint16_t percent, std::string_view text) {
  holdPaint();
  if (open_ && dialog_)
    dialog_->bar()->setProgress(
        percent, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
