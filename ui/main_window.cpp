#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "core/visible_text.h"
#include "ftp/control_connection.h"
#include "listing/file_pane.h"
#include "listing/local_pane.h"
#include "ports/commands.h"
#include "shell/command_table.h"
#include "shell/main_window_life.h"
#include "ui/accelerator_filter.h"
#include "ui/dialog_base.h"
#include "ui/dialog_helpers.h"
#include "ui/ftp_menu.h"
#include "ui/list_box_model.h"
#include "ui/log_window.h"
#include "ui/program_options_dialog.h"

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The engine's list each list box shows.
ListBox& paneList(int index) {
  switch (index) {
    case kLocalDirListBox:
      return localPane.dirList;
    case kLocalFileListBox:
      return localPane.fileList;
    case kRemoteDirListBox:
      return remotePane.dirList;
    default:
      return remotePane.fileList;
  }
}

bool IsList(int index) {
  return index == kLocalDirListBox || index == kLocalFileListBox || index == kRemoteDirListBox ||
         index == kRemoteFileListBox;
}

// Captions too wide for their buttons (the style's margins take more than
// the layout leaves) are drawn in a smaller size of the same font, never cut;
// one size for the whole group, so the buttons look alike.
void FitCaptions(const std::vector<QPushButton*>& buttons) {
  QFont font = SelectControlFont();
  int size = font.pointSize();
  auto fits = [&](int points) {
    font.setPointSize(points);
    QFontMetrics metrics(font);
    for (QPushButton* b : buttons)
      if (metrics.horizontalAdvance(WithoutMnemonic(b->text())) > b->width() - 8) return false;
    return true;
  };
  while (size > 6 && !fits(size)) --size;
  font.setPointSize(size);
  for (QPushButton* b : buttons) b->setFont(font);
}

constexpr unsigned kMainWindowHelpTopic = 140;

// A mode button: the window sets its mark from the transfer mode, never the
// click. It stays auto-exclusive, so that assistive technology reads the three
// as radio buttons (Qt calls a checkable button that is not one a check box).
class ModeButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

  // An exclusive radio button refuses to be unchecked; a mode outside the
  // three leaves all of them unmarked.
  void setMark(bool checked) {
    if (checked || !isChecked()) {
      setChecked(checked);
      return;
    }
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
  }

 protected:
  void nextCheckState() override {}
};

QRect ToQRect(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

// A groove (style 1) or a sunken border between two corners, with pen A
// first, as the window's bevels are drawn.
void DrawBevel(QPainter& p, Corners c, const QColor& a, const QColor& b, bool groove) {
  auto leftTop = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
    p.setPen(colour);
    p.drawLine(x1, y1, x2, y1);
    p.drawLine(x1, y1, x1, y2);
  };
  auto rightBottom = [&](int x1, int y1, int x2, int y2, const QColor& colour) {
    p.setPen(colour);
    p.drawLine(x2, y1, x2, y2);
    p.drawLine(x1, y2, x2, y2);
  };
  const int x1 = c.left, y1 = c.top, x2 = c.right, y2 = c.bottom;
  if (groove) {
    rightBottom(x1 - 1, y1 - 1, x2 + 1, y2 + 1, a);
    leftTop(x1, y1, x2, y2, a);
    rightBottom(x1, y1, x2, y2, b);
    leftTop(x1 - 1, y1 - 1, x2 + 1, y2 + 1, b);
  } else {
    leftTop(x1 - 1, y1 - 1, x2 + 1, y2 + 1, a);
    leftTop(x1, y1, x2, y2, a);
    rightBottom(x1, y1, x2, y2, b);
    rightBottom(x1 - 1, y1 - 1, x2 + 1, y2 + 1, b);
  }
}

}  // namespace

MainWindow::MainWindow() {
  setObjectName(QStringLiteral("Ferrix"));
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setAccessibleName(QString::fromLatin1(kMainCaption));
  setAutoFillBackground(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, ButtonFaceColor());
  setPalette(face);
  menu_ = BuildFtpMenu(this, [this](int command) { send(command); });
  SetFtpMenuCommands([](int command) { DispatchCommand(command); });
  createControls();
  qApp->installEventFilter(new AcceleratorFilter(this, [this](int command) { send(command); }));
  SetMainWindow(this);
}

MainWindow::~MainWindow() {
  if (busyCursor_) QGuiApplication::restoreOverrideCursor();
  SetMainWindow(nullptr);
}

void MainWindow::createControls() {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
    const ControlDef& def = ControlTable[Index(i)];
    const QString caption = def.caption ? QString::fromLatin1(def.caption) : QString();
    QWidget* w = nullptr;
    switch (def.controlClass) {
      case ControlClass::Static: {
        auto* label = new QLabel(caption, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(((def.style & kAlignRight) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        label->setWordWrap(false);
        w = label;
        break;
      }
      case ControlClass::ScrollBar: {
        auto* bar = new QScrollBar(Qt::Vertical, this);
        // Always able to step both ways: each step moves the status lines
        // through the log, and the bar comes back to the middle.
        bar->setRange(-1, 1);
        bar->setValue(0);
        connect(bar, &QScrollBar::actionTriggered, this, [bar](int action) {
          if (action == QAbstractSlider::SliderSingleStepSub) ScrollStatusLines(-1);
          if (action == QAbstractSlider::SliderSingleStepAdd) ScrollStatusLines(1);
          QTimer::singleShot(0, bar, [bar] { bar->setValue(0); });
        });
        w = bar;
        break;
      }
      case ControlClass::ListBox: {
        auto* list = new ListBoxWidget(paneList(i), WithoutMnemonic(QString::fromLatin1(def.role)), this);
        const int command = def.id;
        connect(list, &ListBoxWidget::listNotification, this,
                [this, command](int notification) { send(command, notification); });
        w = list;
        break;
      }
      case ControlClass::PushButton: {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(false);
        const int command = def.id;
        connect(button, &QPushButton::clicked, this, [this, command] { send(command); });
        w = button;
        break;
      }
      case ControlClass::RadioButton: {
        auto* radio = new ModeButton(caption, this);
        radio->setFocusPolicy(Qt::ClickFocus);
        const int command = def.id;
        connect(radio, &QRadioButton::clicked, this, [this, command] { send(command); });
        w = radio;
        break;
      }
      case ControlClass::Edit: {
        auto* edit = new QLineEdit(caption, this);
        edit->setMaxLength(static_cast<int>(i == kLocalMaskField ? kLocalMaskSize - 1 : kRemoteMaskSize - 1));
        w = edit;
        break;
      }
    }
    w->setObjectName(def.id != kNoControlId ? QString::number(def.id) : QString::fromLatin1(def.role));
    w->setAccessibleName(WithoutMnemonic(QString::fromLatin1(AccessibleText(def))));
    w->setAccessibleDescription(QString::fromLatin1(def.role));
    w->setFocusPolicy((def.style & kTabStop) ? Qt::StrongFocus : w->focusPolicy());
    w->installEventFilter(this);
    // A list's clicks arrive on its viewport.
    if (auto* list = qobject_cast<QListView*>(w)) list->viewport()->installEventFilter(this);
    controls_[Index(i)] = w;
  }
  static_cast<QLineEdit*>(control(kLocalMaskField))->setText(QString::fromStdString(localPane.mask));
  static_cast<QLineEdit*>(control(kRemoteMaskField))->setText(QString::fromStdString(remotePane.mask));
  storedSize_ = LayoutSize{-1, -1};
  applyLayout();
  control(kConnectButton)->setFocus();
}

void MainWindow::applyLayout() {
  layoutInProgress_ = true;
  layout_ = LayoutControls(CurrentLayoutInput(width(), height()));
  unitX = layout_.unitX;
  unitY = layout_.unitY;
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    controls_[Index(i)]->setGeometry(ToQRect(layout_.controls[Index(i)]));
  static_cast<QPushButton*>(control(kSendButton))->setText(QString::fromLatin1(layout_.sendCaption));
  static_cast<QPushButton*>(control(kReceiveButton))->setText(QString::fromLatin1(layout_.receiveCaption));
  std::vector<QPushButton*> paneButtons, commandButtons;
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    if (auto* button = qobject_cast<QPushButton*>(controls_[Index(i)]))
      (i >= kConnectButton ? commandButtons : paneButtons).push_back(button);
  FitCaptions(paneButtons);
  FitCaptions(commandButtons);
  layoutInProgress_ = false;
  update();
}

void MainWindow::relayout() {
  storedSize_ = LayoutSize{width(), height()};
  applyLayout();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const SizeType type = isMinimized() ? SizeType::Minimized : isMaximized() ? SizeType::Maximized : SizeType::Restored;
  const LayoutSize size{width(), height()};
  if (!ShouldRelayout(type, size, storedSize_, layoutInProgress_)) return;
  storedSize_ = size;
  applyLayout();
}

void MainWindow::paintEvent(QPaintEvent* event) {
  if (layoutInProgress_) return;
  // Most paints are a status line's or a list's new text: only what lies in
  // the dirty region is drawn, so a batch's thousands of log lines do not
  // lay out the captions and draw every bevel each time.
  const QRegion& dirty = event->region();
  auto dirtyAround = [&](const Corners& c) {
    return dirty.intersects(QRect(QPoint(c.left - 1, c.top - 1), QPoint(c.right + 1, c.bottom + 1)));
  };
  QPainter p(this);
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor light = palette().color(QPalette::Light);
  p.setFont(SelectControlFont());
  if (layout_.paneFrames)
    for (const Corners& frame : layout_.paneFrame)
      if (dirtyAround(frame)) DrawBevel(p, frame, light, shadow, true);
  p.setPen(palette().color(QPalette::WindowText));
  // A caption that would run into its pane's directory text (the alternate
  // layout puts them on one line) is drawn a point smaller, never over it.
  for (int i = 0; i < 2; ++i) {
    const CaptionLabel& label = layout_.labels[Index(i)];
    QFont font = p.font();
    const int height = QFontMetrics(font).height();
    // The caption's band to the right edge: measuring the text costs more.
    if (!dirty.intersects(QRect(label.x, label.y, width() - label.x, height))) continue;
    const QString text = QString::fromLatin1(label.text);
    const QRect dirText = control(i == 0 ? kLocalDirText : kRemoteDirText)->geometry();
    const bool sameLine = dirText.left() > label.x && dirText.bottom() > label.y && dirText.top() < label.y + height;
    while (sameLine && font.pointSize() > 6 && label.x + QFontMetrics(font).horizontalAdvance(text) + 4 > dirText.left())
      font.setPointSize(font.pointSize() - 1);
    p.save();
    p.setFont(font);
    p.drawText(label.x, label.y + QFontMetrics(font).ascent(), text);
    p.restore();
  }
  for (int i : {kLocalDirListBox, kLocalFileListBox, kRemoteDirListBox, kRemoteFileListBox, kLocalDirText, kRemoteDirText}) {
    const QRect r = control(i)->geometry();
    const Corners around{r.left() - 1, r.top() - 1, r.right() + 1, r.bottom() + 1};
    if (dirtyAround(around)) DrawBevel(p, around, shadow, light, false);
  }
  if (dirtyAround(layout_.statusFrame)) DrawBevel(p, layout_.statusFrame, shadow, light, true);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimised (as a command-line transfer runs) nothing of the window is
  // seen: its status lines' thousands of texts are drawn once it is back.
  if (event->type() == QEvent::WindowStateChange) setUpdatesEnabled(!isMinimized());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closed from the frame while something runs: the abort path, which ends
  // by closing the window again.
  if (::control.busyCount != 0) {
    event->ignore();
    send(kExitCommand);
    return;
  }
  OnMainWindowClosing();
  CloseLogWindow();
  event->accept();
}

// F1 the help contents, F2 the main window's topic; keys a control leaves
// come here too.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_F2) {
    ShowHelp(event->key() == Qt::Key_F1 ? 0 : kMainWindowHelpTopic);
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const Corners& f = layout_.statusFrame;
  // Strictly inside the frame.
  if (at.x() > f.left && at.x() < f.right && at.y() > f.top && at.y() < f.bottom) send(kLogWindowCommand);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) showMenuAt(event->globalPosition().toPoint());
}

void MainWindow::showMenuAt(const QPoint& global) { ShowFtpMenu(menu_, global); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  CommandWords paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  event->acceptProposedAction();
  FilesDropped(paths);
}

int MainWindow::indexOf(const QObject* widget) const {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    if (controls_[Index(i)] == widget) return i;
  return -1;
}

// Where the menu key shows the pop-up over a control: a list's current entry
// when it is in view, else the control's middle.
QPoint MainWindow::menuPointOf(int index) const {
  QWidget* w = control(index);
  if (auto* list = qobject_cast<QListView*>(w)) {
    const QRect item = list->visualRect(list->currentIndex());
    if (item.isValid() && list->viewport()->rect().intersects(item))
      return list->viewport()->mapToGlobal(item.center());
  }
  return w->mapToGlobal(w->rect().center());
}

void MainWindow::takeMask(int index) {
  auto* field = static_cast<QLineEdit*>(control(index));
  std::string mask = MaskFromField(index, field->text().toStdString());
  (index == kLocalMaskField ? localPane : remotePane).mask = mask;
}

// Every child control's own keys: Tab and Shift+Tab in the window's order,
// F1 and Ctrl+F1, the mask fields' focus-out and Enter, the right button's menu.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  int index = indexOf(watched);
  // A list's viewport: only its mouse reaches here, as the list's.
  const bool viewport = index < 0 && watched->parent() && IsList(indexOf(watched->parent()));
  if (viewport) index = indexOf(watched->parent());
  if (index < 0) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    // Every control's own menu (an edit field's, the scroll bar's) gives way
    // to the FTP Menu: the right button's release shows it, the menu key over
    // the control.
    case QEvent::ContextMenu:
      if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        showMenuAt(menuPointOf(index));
      return true;
    case QEvent::FocusOut:
      if (index == kLocalMaskField || index == kRemoteMaskField) takeMask(index);
      break;
    case QEvent::KeyPress: {
      if (viewport) break;
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F1) {
        HelpRequest help = HelpForF1(index, key->modifiers() & Qt::ControlModifier);
        ShowHelp(help.contents ? 0 : help.helpContext);
        return true;
      }
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        FocusableControls focusable;
        for (int i = 0; i < static_cast<int>(kControlCount); ++i)
          focusable[Index(i)] = controls_[Index(i)]->isVisible() && controls_[Index(i)]->isEnabled();
        const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        const int next = NextTabControl(index, backward, focusable);
        if (next >= 0) control(next)->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
      }
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (index == kLocalMaskField || index == kRemoteMaskField)) {
        takeMask(index);
        if (MaskEnterAction(index) == MaskEnter::RefillLocalPane) {
          FillLocalPane();
        } else if (::control.busyCount == 0) {
          RefreshRemoteFromMask();
          control(index)->setFocus();
        }
        return true;
      }
      break;
    }
    // A list box's selection is the left button's: the right one only
    // brings the menu.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (viewport && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) return true;
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        showMenuAt(mouse->globalPosition().toPoint());
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::send(int command, int notification) { DispatchCommand(command, notification); }

void MainWindow::setNewestStatus(std::string_view text) {
  static_cast<QLabel*>(control(kNewestStatusLine))->setText(FromUtf8(VisibleText(text)));
}

void MainWindow::setPreviousStatus(std::string_view text) {
  static_cast<QLabel*>(control(kPreviousStatusLine))->setText(FromUtf8(VisibleText(text)));
}

bool MainWindow::logWindowOpen() const { return LogWindowOpen(); }

void MainWindow::addLogWindowLine(std::string_view text) { AddLogWindowLine(text); }

void MainWindow::showLogWindow() { ShowMessageLog(this); }

void MainWindow::setLocalDirText(std::string_view text) {
  static_cast<QLabel*>(control(kLocalDirText))->setText(FromUtf8(VisibleText(text)));
}

void MainWindow::setRemoteDirText(std::string_view text) {
  static_cast<QLabel*>(control(kRemoteDirText))->setText(FromUtf8(VisibleText(text)));
}

std::string MainWindow::maskFieldText(bool remote) const {
  return static_cast<QLineEdit*>(control(remote ? kRemoteMaskField : kLocalMaskField))->text().toStdString();
}

// The lists' font by FONT, the custom font included.
void MainWindow::applyListFont() {
  const QFont font = ListBoxFont();
  for (int i : {kLocalDirListBox, kLocalFileListBox, kRemoteDirListBox, kRemoteFileListBox, kLocalMaskField,
                kRemoteMaskField})
    control(i)->setFont(font);
}

void MainWindow::acceptDroppedFiles(bool accept) { setAcceptDrops(accept); }

void MainWindow::enableCommand(int command, bool enabled) {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    if (ControlTable[Index(i)].id == command && !IsList(i)) controls_[Index(i)]->setEnabled(enabled);
}

void MainWindow::setCommandCaption(int command, std::string_view caption) {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    if (ControlTable[Index(i)].id == command)
      if (auto* button = qobject_cast<QAbstractButton*>(controls_[Index(i)])) {
        button->setText(FromUtf8(caption));
        button->setAccessibleName(WithoutMnemonic(FromUtf8(caption)));
      }
}

void MainWindow::setCommandChecked(int command, bool checked) {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i)
    if (ControlTable[Index(i)].id == command) {
      if (auto* mode = dynamic_cast<ModeButton*>(controls_[Index(i)]))
        mode->setMark(checked);
      else if (auto* button = qobject_cast<QAbstractButton*>(controls_[Index(i)]))
        button->setChecked(checked);
    }
}

void MainWindow::setMainTitle(std::string_view text) { setWindowTitle(FromUtf8(VisibleText(text))); }

void MainWindow::busyChanged(bool busy) {
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QGuiApplication::restoreOverrideCursor();
}

void MainWindow::sendCommand(int command) { send(command); }

void MainWindow::closeMainWindow() {
  // Posted: the command that asks may be running inside a wait of this window.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
