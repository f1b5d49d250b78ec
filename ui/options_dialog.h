// The options menu (DLG_OPTIONS, "Options"): seven buttons leading to the
// program and session options, the extension list and the associations, and
// saving the current directories and the main window's placement.
// Controls carry their template ids as object names ("915", "911", "1", ...).
#pragma once

#include "ui/dialog_base.h"

class OptionsDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* owner = nullptr);
};

// Runs the menu modally; 1 when it ends.
int RunOptionsMenuDialog(QWidget* owner);
