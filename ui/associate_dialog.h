// The associations (DLG_ASSOCIATE, "Associate"): a file extension and the
// program that opens its documents, kept in section "Extensions" of win.ini;
// "&Browse..." picks the program with the desktop's file dialog.
// Controls carry their template ids as object names ("121", "122", "123", ...).
#pragma once

#include "ui/dialog_base.h"

class QComboBox;

class AssociateDialog : public DialogBase {
  Q_OBJECT

 public:
  // Offers the extension in inputText.
  explicit AssociateDialog(QWidget* owner = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The extension field's text into inputText and its value shown.
  void extensionChosen(const QString& extension);
  void browse();
  void confirm();
  QComboBox* extensions_ = nullptr;
  QComboBox* commands_ = nullptr;
};

// Runs the dialog modally on the extension in inputText: 1 when an
// association was written, else 0.
int RunAssociationsDialog(QWidget* owner);
