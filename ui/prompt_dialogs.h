// The three one-line input dialogs: DLG_INPUT (text), DLG_INPUT_PASSWORD
// (hidden text) and DLG_INPUT1 (text with a list of earlier directories).
// Each shows promptText, starts from inputText and leaves the answer there.
// Controls carry their template ids as object names ("3010", "3020", "2405",
// "1", "2").
#pragma once

#include <QDialog>

#include "ui/screen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PromptDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PromptDialog(PromptKind kind, QWidget* owner = nullptr);
  PromptKind kind() const { return kind_; }
  // The field the answer is typed into (the combo box's own field for DLG_INPUT1).
  QLineEdit* answerField() const { return field_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void confirm();

  PromptKind kind_;
  QLabel* question_ = nullptr;
  QLineEdit* field_ = nullptr;
  QComboBox* history_ = nullptr;
};

// Runs the dialog modally over the main window: 1 confirmed, 0 cancelled.
int RunPromptDialog(PromptKind kind);
