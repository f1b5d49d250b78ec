// The extension list (DLG_EXTENSIONS, "Auto Detect Extensions"): the file
// extensions that automatic mode transfers as ASCII, added, deleted and
// saved on "Exit".
// Controls carry their template ids as object names ("954", "955", "128", ...).
#pragma once

#include <string>
#include <vector>

#include "ui/dialog_base.h"

class QLineEdit;
class QListWidget;

class ExtensionsDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit ExtensionsDialog(QWidget* owner = nullptr);

 private:
  std::vector<std::string> entries() const;
  void add();
  void remove();
  void addSorted(const std::string& entry);
  QLineEdit* field_ = nullptr;
  QListWidget* list_ = nullptr;
};

// Runs the dialog modally; 1 however it ends.
int RunExtensionsDialog(QWidget* owner);
