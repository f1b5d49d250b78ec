// The three one-line input dialogs: DLG_INPUT (text), DLG_INPUT_PASSWORD
// (hidden text) and DLG_INPUT1 (text with a list of earlier directories).
// Each shows its question, starts from its initial text and keeps the
// confirmed answer.
// Controls carry their template ids as object names ("3010", "3020", "2405",
// "1", "2").
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "ports/prompt_port.h"
#include "ui/dialog_base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PromptDialog : public DialogBase {
  Q_OBJECT

 public:
  PromptDialog(PromptKind kind, std::string_view question, std::string_view initial,
               uint16_t helpTopic, QWidget* owner = nullptr);
  PromptKind kind() const { return kind_; }
  // The confirmed answer ("" until confirmed).
  const std::string& answer() const { return answer_; }
  // The field the answer is typed into (the combo box's own field for DLG_INPUT1).
  QLineEdit* answerField() const { return field_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void confirm();

  PromptKind kind_;
  QString questionText_;
  QString initial_;
  std::string answer_;
  QLabel* question_ = nullptr;
  QLineEdit* field_ = nullptr;
  QComboBox* history_ = nullptr;
};

// Runs the dialog modally over the main window: 1 confirmed (the answer in
// `answer`), 0 cancelled.
int RunPromptDialog(PromptKind kind, std::string_view question, std::string_view initial,
                    uint16_t helpTopic, std::string& answer);
