// DLG_HOST, "Ferrix Setup": picks, creates, edits, saves and deletes session
// profiles. The controls carry their template ids as object names ("105",
// "106", ... "1", "2", "913"); what each command does is decided by the
// engine (profiles/host_dialog_logic.h), this file only shows it.
#pragma once

#include "dialogs/host_dialog_logic.h"
#include "ui/dialog_base.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class HostDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit HostDialog(QWidget* owner = nullptr);
  ~HostDialog() override;

 public slots:
  // Cancel, Escape and the close box.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void takeView();
  void showView();
  // Runs one command: the controls into the view, the command, the view back.
  template <class Command>
  void run(Command command);
  void nameChosen(const QString& name);

  HostDialogView view_;
  bool showing_ = false;
  bool running_ = false;
  QComboBox* profiles_ = nullptr;
  QComboBox* hostTypes_ = nullptr;
  QLineEdit* host_ = nullptr;
  QLineEdit* user_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* account_ = nullptr;
  QLineEdit* remoteDir_ = nullptr;
  QLineEdit* localDir_ = nullptr;
  QCheckBox* anonymous_ = nullptr;
  QCheckBox* savePassword_ = nullptr;
  QCheckBox* autoSave_ = nullptr;
};

// Runs the dialog modally: 1 for OK, 0 for Cancel.
int RunHostDialog(QWidget* owner);

// Shared by the profile dialogs: a password field shows "*" for each character.
void MaskPasswordField(QLineEdit* field, bool masked);
