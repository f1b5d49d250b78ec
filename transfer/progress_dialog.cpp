#include "transfer/progress_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

// The template is laid out in dialog units of its 8-point font: a quarter of
// the average letter width across, an eighth of the line height down.
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = metrics.height();
  }
  QRect rect(int x, int y, int w, int h) const {
    return QRect(x * baseX_ / 4, y * baseY_ / 8, w * baseX_ / 4, h * baseY_ / 8);
  }
  QSize size(int w, int h) const { return rect(0, 0, w, h).size(); }

 private:
  int baseX_;
  int baseY_;
};

QLabel* staticText(QWidget* parent, const char* id, const QString& text, const QRect& where) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(id));
  // Server words are shown as they are, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(where);
  // A fixed size spares a layout request for every new byte count.
  label->setFixedSize(where.size());
  return label;
}

// Over the centre of the main window's client area when it is shown, else of
// the screen; never above or left of the screen's origin.
QPoint centredPosition(QWidget* owner, QSize size) {
  QPoint centre;
  if (owner && owner->isVisible() && !owner->isMinimized()) {
    centre = owner->mapToGlobal(QPoint(owner->width() / 2, owner->height() / 2));
  } else {
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    centre = screen ? screen->geometry().center() : QPoint(size.width() / 2, size.height() / 2);
  }
  return QPoint(std::max(0, centre.x() - size.width() / 2),
                std::max(0, centre.y() - size.height() / 2));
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
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("DLG_ABORT"));
  setWindowTitle(QStringLiteral("Xfer Status"));
  setModal(false);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  const DialogUnits units(font);
  setFixedSize(units.size(190, 57));

  info_ = staticText(this, "831", QStringLiteral("Transfering information"), units.rect(4, 4, 183, 23));
  info_->setWordWrap(true);
  count_ = staticText(this, "104", QString(), units.rect(6, 44, 48, 8));
  bar_ = new ProgressBarStatic(this);
  bar_->setObjectName(QStringLiteral("116"));
  bar_->setGeometry(units.rect(4, 28, 182, 10));
  button_ = new QPushButton(QStringLiteral("Fuck it!"), this);
  button_->setObjectName(QStringLiteral("2"));
  button_->setGeometry(units.rect(132, 42, 55, 14));
  connect(button_, &QPushButton::clicked, this, [this] { closeBy(kAbortDialogButton); });
}

void ProgressDialog::accept() { closeBy(1); }
void ProgressDialog::reject() { closeBy(kAbortDialogButton); }

void ProgressDialog::closeEvent(QCloseEvent* event) {
  closeBy(0);
  event->accept();
}

void ProgressDialog::closeBy(int button) {
  QPointer<ProgressDialog> self(this);
  TransferDialogClosing(button);
  // A dialog the engine did not know of still goes away.
  if (self && self->isVisible()) {
    hide();
    deleteLater();
  }
}

QtProgressView::QtProgressView(QWidget* owner) : owner_(owner) {}

QtProgressView::~QtProgressView() {
  if (&progressView() == this) InstallProgressView(nullptr);
  delete dialog_.data();
}

void QtProgressView::openDialog(int direction, const DialogRect& where) {
  closeDialog();
  auto* dialog = new ProgressDialog(owner_);
  dialog_ = dialog;
  QPoint place(where.left, where.top);
  const bool centre = where.isZero() || !onSomeScreen(place);
  dialog->move(centre ? centredPosition(owner_, dialog->size()) : place);
  // Only take the keyboard from our own main window, never from another
  // program the user went on with.
  QWidget* active = QApplication::activeWindow();
  bool activate = active && (!owner_ || active == owner_->window());
  dialog->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  dialog->show();
  // The frame is known only once shown; centre the whole window.
  if (centre) dialog->move(centredPosition(owner_, dialog->frameGeometry().size()));
  if (activate) dialog->activateWindow();
}

void QtProgressView::closeDialog() {
  ProgressDialog* dialog = dialog_;
  dialog_ = nullptr;
  if (!dialog) return;
  dialog->hide();
  // Deferred: this may run inside the dialog's own event handler.
  dialog->deleteLater();
}

bool QtProgressView::isOpen() const { return dialog_ && dialog_->isVisible(); }

DialogRect QtProgressView::dialogRect() const {
  if (!dialog_) return {};
  QRect frame = dialog_->frameGeometry();
  return DialogRect{frame.left(), frame.top(), frame.left() + frame.width(),
                    frame.top() + frame.height()};
}

void QtProgressView::setInfoText(std::string_view text) {
  if (dialog_)
    dialog_->info()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void QtProgressView::setByteCount(std::string_view text) {
  if (dialog_)
    dialog_->count()->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void QtProgressView::setBarShown(bool shown) {
  if (dialog_) dialog_->bar()->setBarShown(shown);
}

void QtProgressView::setBar(uint16_t percent, std::string_view text) {
  if (dialog_)
    dialog_->bar()->setProgress(
        percent, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}
