// The session options (DLG_SES_OPTIONS, "Session Options"): host type,
// transfer behaviour, passive mode, firewall, transfer mode and the remote
// pane's sorting and links, saved for the profile or as the defaults.
// Controls carry their template ids as object names ("107", "834", "1", ...).
#pragma once

#include "dialogs/session_options.h"
#include "ui/dialog_base.h"

class QAbstractButton;
class QComboBox;

class SessionOptionsDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit SessionOptionsDialog(QWidget* owner = nullptr);
  // What the controls hold now.
  SessionOptions fields() const;

 private:
  void showFields(const SessionOptions& options);
  QAbstractButton* button(int id) const;
  QComboBox* hostTypes_ = nullptr;
};

// Runs the dialog modally: 1 after "Save", 0 after "&Cancel" or closing.
int RunSessionOptionsDialog(QWidget* owner);
