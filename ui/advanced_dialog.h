// DLG_ADV_CONNECT, "Advanced Profile Parameters": retries, time-out, port,
// initial command, passive mode and the firewall, for editProfile and the
// FIREWALL section. Controls carry their template ids as object names.
#pragma once

#include "dialogs/host_dialog_logic.h"
#include "ui/dialog_base.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QRadioButton;

class AdvancedDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit AdvancedDialog(QWidget* owner = nullptr);

 public slots:
  void reject() override;

 private:
  void takeView();
  void showView();
  void enableFirewallFields();

  AdvancedDialogView view_;
  QLineEdit* retries_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLineEdit* port_ = nullptr;
  QLineEdit* initCommand_ = nullptr;
  QCheckBox* passive_ = nullptr;
  QCheckBox* useFirewall_ = nullptr;
  QLineEdit* firewallHost_ = nullptr;
  QLineEdit* firewallUser_ = nullptr;
  QLineEdit* firewallPassword_ = nullptr;
  QLineEdit* firewallPort_ = nullptr;
  QButtonGroup* fireTypes_ = nullptr;
  QCheckBox* savePassword_ = nullptr;
  QButtonGroup* security_ = nullptr;
};

// Runs the dialog modally over its owner: 1 for OK, 0 for Cancel.
int ShowAdvancedDialog(QWidget* owner);
