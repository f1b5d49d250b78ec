/*
 * Turns key presses in one window into command numbers before the focused control gets them.
 * eventFilter checks the event's type and window, asks CommandOf for the number and hands a
 * non-zero one to the send_ callback. Anything else returns false and goes on to its control.
 */
#include "ui/accelerator_filter.h"

#include <QKeyEvent>
#include <QWidget>

#include "shell/menus.h"

AcceleratorFilter::AcceleratorFilter(QWidget* window, std::function<void(int)> send)
    : QObject(window), window_(window), send_(std::move(send)) {}

int AcceleratorFilter::CommandOf(const QKeyEvent& key) {
  // The keypad bit is dropped because Alt is compared exactly below; Alt+Shift+A still fails that
  // test.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::AltModifier && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z)
    return AcceleratorCommand(static_cast<char>('A' + (key.key() - Qt::Key_A)), true);
  // The typed text is compared, not the key code, so < and > are found wherever the keyboard
  // layout puts them.
  const QString text = key.text();
  if (text.size() == 1 && (text[0] == u'<' || text[0] == u'>') && !(mods & (Qt::AltModifier | Qt::ControlModifier)))
    return AcceleratorCommand(static_cast<char>(text[0].unicode()), false);
  return 0;
}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !window_ || widget->window() != window_) return false;
  const int command = CommandOf(*static_cast<QKeyEvent*>(event));
  if (command == 0) return false;
  // The override asks whether the key is ours: it is, so no control takes it.
  if (type == QEvent::ShortcutOverride) {
    // Nothing is sent here: the accepted key comes back as a KeyPress, and sending on both would
    // run the command twice.
    event->accept();
    return true;
  }
  send_(command);
  return true;
}
