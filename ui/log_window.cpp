#include "ui/log_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "core/message_log.h"
#include "ports/commands.h"
#include "ui/dialog_base.h"
#include "ui/dialog_helpers.h"
#include "ui/ftp_menu.h"
#include "ui/list_box_model.h"

namespace {

// The one Message Log window while it is open.
LogWindow* logWindow = nullptr;
MenuCommandSink ftpMenuCommands;

// The window's outer rectangle: at the main window's left edge, 40 pixels
// below its top, as wide as it and half as high.
QRect LogWindowFrame(const QWidget* mainWindow) {
  QRect main = mainWindow ? mainWindow->frameGeometry() : QRect(0, 0, 640, 400);
  return {main.left(), main.top() + 40, main.width(), main.height() / 2};
}

void PlaceFrame(QWidget* window, const QRect& frame) {
  QSize margins = window->frameGeometry().size() - window->geometry().size();
  window->move(frame.topLeft());
  window->resize(frame.size() - margins);
}

}  // namespace

void SetFtpMenuCommands(MenuCommandSink send) { ftpMenuCommands = std::move(send); }

void SendFtpMenuCommand(int command) {
  if (ftpMenuCommands) ftpMenuCommands(command);
}

// The window

LogWindow::LogWindow() : lines_(std::make_unique<ListBox>(false)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Message Log"));
  setAccessibleName(QStringLiteral("Message Log"));

  QMenuBar* bar = menuBar();
  bar->setAccessibleName(QStringLiteral("Message Log menu"));
  for (auto [text, command] : {std::pair{"&Close", kLogCloseCommand}, std::pair{"&Save", kLogSaveCommand}}) {
    QAction* action = bar->addAction(QString::fromLatin1(text));
    action->setData(command);
    action->setObjectName(QString::number(command));
    connect(action, &QAction::triggered, this, [this, command] { runLogCommand(command); });
  }

  list_ = new ListBoxWidget(*lines_, QStringLiteral("message log lines"), this, false);
  list_->setObjectName(QString::number(kLogListId));
  list_->listModel()->setEntryColumns(false);
  list_->viewport()->installEventFilter(this);
  list_->installEventFilter(this);
  setCentralWidget(list_);

  popup_ = BuildFtpMenu(this, [](int command) { SendFtpMenuCommand(command); });
}

// The list's model lets go of the lines it shows before they go.
LogWindow::~LogWindow() {
  list_->viewport()->removeEventFilter(this);
  list_->removeEventFilter(this);
  delete list_;
  if (logWindow == this) logWindow = nullptr;
}

void LogWindow::addLine(std::string_view text) {
  ListBox& lines = *lines_;
  int last = lines.addString(text);
  // Long lines can be scrolled to; only a line longer than all before is
  // measured.
  if (text.size() > widest_) {
    widest_ = text.size();
    lines.setHorizontalExtent(lines.textExtent(text) + 2 * ListBoxDelegate::kTextMargin);
  }
  lines.setSel(false, -1);
  lines.setSel(true, last);
  lines.setCurSel(last);
}

void LogWindow::runLogCommand(int command) {
  if (command == kLogCloseCommand)
    close();
  else if (command == kLogSaveCommand)
    SaveMessageLog();
}

void LogWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && logWindow == this) logWindow = nullptr;
}

void LogWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    ShowFtpMenu(popup_, event->globalPosition().toPoint());
    return;
  }
  QMainWindow::mouseReleaseEvent(event);
}

// The list's double click and right button show the pop-up instead of
// selecting; the menu key shows it at the current line.
bool LogWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (watched == list_->viewport() && (type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if ((type == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) ||
        (type == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton)) {
      ShowFtpMenu(popup_, mouse->globalPosition().toPoint());
      return true;
    }
  }
  if (event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
      QRect item = list_->visualRect(list_->currentIndex());
      QPoint at = item.isValid() ? item.center() : list_->viewport()->rect().center();
      ShowFtpMenu(popup_, list_->viewport()->mapToGlobal(at));
    }
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Opening and feeding it

LogWindow* ShowMessageLog(QWidget* mainWindow) {
  if (logWindow) {
    logWindow->raise();
    logWindow->activateWindow();
    logWindow->list()->setFocus();
    return logWindow;
  }
  if (!mainWindow) mainWindow = CurrentMainWindow();
  logWindow = new LogWindow();
  for (int i = 0; i < messageLog.lineCount; ++i) logWindow->addLine(messageLog.logLines[i]);
  const QRect frame = LogWindowFrame(mainWindow);
  PlaceFrame(logWindow, frame);
  logWindow->show();
  // The frame's size is known once the window is shown.
  PlaceFrame(logWindow, frame);
  logWindow->list()->showEngineSelection();
  logWindow->list()->setFocus();
  return logWindow;
}

LogWindow* OpenLogWindow() { return logWindow; }

bool LogWindowOpen() { return logWindow != nullptr; }

void AddLogWindowLine(std::string_view text) {
  if (logWindow) logWindow->addLine(text);
}

void CloseLogWindow() {
  if (logWindow) logWindow->close();
}

