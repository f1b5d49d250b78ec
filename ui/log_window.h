// The "Message Log" window: the log ring's kept lines and every line added
// while it is open, its menu bar LOGMENU ("&Save" asks for the file's name
// with the text prompt, as the engine's SaveMessageLog does), and the main
// window's pop-up menu "FTP Menu", which the main window shows too.
//
// The main window wires it up: it binds the pop-up's commands to the
// dispatch once (SetFtpMenuCommands), and its status port forwards
// logWindowOpen, addLogWindowLine and showLogWindow to LogWindowOpen,
// AddLogWindowLine and ShowMessageLog.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>

#include "listing/list_box.h"

class QMenu;
class ListBoxWidget;

// LOGMENU's commands.
constexpr int kLogCloseCommand = 5555;
constexpr int kLogSaveCommand = 5556;
// The control number of the window's list.
constexpr int kLogListId = 5554;

using MenuCommandSink = std::function<void(int command)>;

// Where the pop-up's commands go, in the Message Log window and the main
// window alike (the main window binds them to DispatchCommand).
void SetFtpMenuCommands(MenuCommandSink send);
void SendFtpMenuCommand(int command);

class LogWindow : public QMainWindow {
  Q_OBJECT

 public:
  LogWindow();
  ~LogWindow() override;

  // Appends a line whole (not cut as the ring cuts it), selects it and
  // scrolls to it; the list scrolls sideways as far as its longest line.
  void addLine(std::string_view text);
  ListBoxWidget* list() const { return list_; }
  QMenu* popupMenu() const { return popup_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void runLogCommand(int command);

  std::unique_ptr<ListBox> lines_;
  ListBoxWidget* list_;
  QMenu* popup_;
  size_t widest_ = 0;  // characters of the longest line
};

// Opens the Message Log window over the main window (at its left edge, 40
// pixels below its top, as wide and half as high), listing the kept lines
// oldest first with the newest selected; when it is open, raises it and gives
// its list the focus. The window deletes itself when closed.
LogWindow* ShowMessageLog(QWidget* mainWindow);
// The open Message Log window, or nullptr.
LogWindow* OpenLogWindow();
bool LogWindowOpen();
// A new log line for the open window; nothing when it is closed.
void AddLogWindowLine(std::string_view text);
// Closes it (shutdown).
void CloseLogWindow();
