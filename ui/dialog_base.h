// What every dialog of the program is built on: controls placed in dialog
// units of the control font, centred over the main window when shown, the
// button-face colours and control font, F1 and F2 opening the dialog's help
// topic, and an accessible name on every control.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <cstdint>

class QPushButton;

// The property that gives a control a help topic of its own (an unsigned
// number), opened by F1 and F2 while the control has the focus.
inline constexpr const char* kControlHelpTopic = "helpTopic";

// The frame of a fixed-size dialog: a title, the system menu, a close box.
inline constexpr Qt::WindowFlags kFixedDialogFrame = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                     Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint;

// A push button of a dialog template: its id as object name, not the
// default button unless the dialog makes it so.
QPushButton* DialogButton(QWidget* parent, int id, const char* caption);

class DialogBase : public QDialog {
  Q_OBJECT

 public:
  DialogBase(QWidget* owner, Qt::WindowFlags flags, uint16_t helpTopic);
  uint16_t helpTopic() const { return helpTopic_; }

 protected:
  // A template rectangle in dialog units, in pixels.
  QRect units(int x, int y, int width, int height) const;
  QSize unitSize(int width, int height) const { return units(0, 0, width, height).size(); }
  QSize baseUnits() const { return base_; }
  // Gives a control its accessible name: its role where one is given (fields,
  // texts that change), otherwise its caption without "&".
  static void nameControl(QWidget* widget, const QString& role = QString());

  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Shown dialogs are centred unless they say otherwise.
  virtual bool centreWhenShown() const { return true; }

 private:
  QSize base_;
  uint16_t helpTopic_;
};

// The caption of a control without its mnemonic marks ("&Connect" is
// "Connect", "&&" stays one "&").
QString WithoutMnemonic(const QString& caption);
