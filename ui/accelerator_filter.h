// The accelerator table on Qt: watches the keys of one window (the main
// window and its controls) and turns "<", ">" and the Alt keys of the table
// into commands before any control sees them. Keys for another window (the
// progress dialog) pass untouched, so that dialog gets its keys first.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class AcceleratorFilter : public QObject {
  Q_OBJECT

 public:
  AcceleratorFilter(QWidget* window, std::function<void(int)> send);
  // The command a key event stands for in this window; 0 when none.
  static int CommandOf(const class QKeyEvent& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  std::function<void(int)> send_;
};
