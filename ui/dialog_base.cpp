/*
 * Gives the dialogs their shared behaviour: sizes in dialog units, accessible names, help keys and
 * centring. Subclasses pass their help topic to the constructor and may name controls with
 * nameControl; showEvent then names those still without one, so an explicit name wins.
 * WithoutMnemonic and DialogButton are free helpers for captions and numbered buttons.
 */
#include "ui/dialog_base.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include "ui/dialog_helpers.h"

DialogBase::DialogBase(QWidget* owner, Qt::WindowFlags flags, uint16_t helpTopic)
    : QDialog(owner, flags), base_(DialogBaseUnits()), helpTopic_(helpTopic) {}

QRect DialogBase::units(int x, int y, int width, int height) const {
  return DialogUnitsToPixels(QRect(x, y, width, height), base_);
}

// A given role is used as it stands; otherwise the name comes from a button's or label's caption.
// Other widgets get an empty name.
void DialogBase::nameControl(QWidget* widget, const QString& role) {
  if (!role.isEmpty()) {
    widget->setAccessibleName(role);
    return;
  }
  QString caption;
  if (auto* button = qobject_cast<QAbstractButton*>(widget))
    caption = button->text();
  else if (auto* label = qobject_cast<QLabel*>(widget))
    caption = label->text();
  widget->setAccessibleName(WithoutMnemonic(caption).trimmed());
}

void DialogBase::showEvent(QShowEvent* event) {
  ControlColors(this);
  // Controls that were given no name of their own are named by their caption.
  for (QWidget* child : findChildren<QWidget*>()) {
    // findChildren also reaches controls nested in group boxes. On a later show the names already
    // set are kept.
    if (child->accessibleName().isEmpty()) nameControl(child);
  }
  QDialog::showEvent(event);
  if (centreWhenShown()) CenterDialog(this);
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_F2) {
    // A control with a topic of its own opens that one while it has the focus.
    const QVariant own = focusWidget() ? focusWidget()->property(kControlHelpTopic) : QVariant();
    ShowHelp(own.isValid() ? own.toUInt() : helpTopic_);
    return;
  }
  QDialog::keyPressEvent(event);
}

QString WithoutMnemonic(const QString& caption) {
  QString plain;
  plain.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Skips the marker and copies the character after it, so "&Browse..." gives "Browse..." and
    // "Save && Quit" gives "Save & Quit". A lone & at the end is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    plain += caption[i];
  }
  return plain;
}

QPushButton* DialogButton(QWidget* parent, int id, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::number(id));
  // The focus alone must not change what Enter does; the caller picks the default button itself.
  b->setAutoDefault(false);
  return b;
}
