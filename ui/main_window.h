// The main window: the 43 controls of the control table placed by the layout
// function, the pane captions and frames it paints, its own Tab order, the
// accelerator keys and the pop-up menu, and the window side of the engine's
// status, pane and command ports. Every button, key, menu item and list
// notification ends in the engine's command dispatch.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "ports/command_port.h"
#include "ports/pane_port.h"
#include "ports/status_port.h"
#include "shell/main_window_layout.h"

class QLabel;
class QMenu;

class MainWindow : public QWidget, public StatusPort, public PanePort, public CommandPort {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  // The widget made for a control of the table (nullptr when none was made).
  QWidget* control(int index) const { return controls_[Index(index)]; }
  const MainWindowLayout& layout() const { return layout_; }
  QMenu* ftpMenu() const { return menu_; }
  // Lays the controls out again now (the layout settings changed).
  void relayout();

  // StatusPort
  void setNewestStatus(std::string_view text) override;
  void setPreviousStatus(std::string_view text) override;
  bool logWindowOpen() const override;
  void addLogWindowLine(std::string_view text) override;
  void showLogWindow() override;
  // PanePort
  void setLocalDirText(std::string_view text) override;
  void setRemoteDirText(std::string_view text) override;
  std::string maskFieldText(bool remote) const override;
  void applyListFont() override;
  void acceptDroppedFiles(bool accept) override;
  // CommandPort
  void enableCommand(int command, bool enabled) override;
  void setCommandCaption(int command, std::string_view caption) override;
  void setCommandChecked(int command, bool checked) override;
  void setMainTitle(std::string_view text) override;
  void busyChanged(bool busy) override;
  void sendCommand(int command) override;
  void closeMainWindow() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void createControls();
  void applyLayout();
  int indexOf(const QObject* widget) const;
  void send(int command, int notification = 0);
  void takeMask(int control);
  void showMenuAt(const QPoint& global);
  QPoint menuPointOf(int index) const;

  std::array<QWidget*, kControlCount> controls_{};
  MainWindowLayout layout_{};
  LayoutSize storedSize_;
  bool layoutInProgress_ = false;
  bool busyCursor_ = false;
  QMenu* menu_ = nullptr;
};
