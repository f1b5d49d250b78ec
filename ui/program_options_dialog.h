// The program options (DLG_PROG_OPTIONS, "Program Options"): the layout,
// confirmations, automatic connect, debug output, viewer, e-mail address,
// list font, font scaling, double-click action and block sizes; and the list
// boxes' font as the desktop's own fonts.
// Controls carry their template ids as object names ("907", "131", "958", "1", ...).
#pragma once

#include <QFont>

#include "dialogs/program_options.h"
#include "ui/dialog_base.h"

class QAbstractButton;
class QLineEdit;

class ProgramOptionsDialog : public DialogBase {
  Q_OBJECT

 public:
  explicit ProgramOptionsDialog(QWidget* owner = nullptr);
  // What the controls hold now.
  ProgramOptions fields() const;

 private:
  void showFields(const ProgramOptions& options);
  void save();
  void customFontClicked();
  QAbstractButton* button(int id) const;
  QLineEdit* edit(int id) const;
};

// Runs the dialog modally: 1 saved, 0 cancelled.
int RunProgramOptionsDialog(QWidget* owner);

// The custom font: the desktop's font dialog on the custom font, owned by
// `owner`; what it gives (or, cancelled, the font as it was) is stored and applied.
void ChooseCustomFont(QWidget* owner);

// The lists' font for FONT: 0 the desktop's general font, 1 its fixed-pitch
// font, 2 the proportional control font, 3 (and any value not listed) a
// fixed-pitch typewriter face, 4 the custom font.
QFont ListBoxFont();
QFont FontFromDescription(const ListFontDescription& description);
ListFontDescription DescriptionFromFont(const QFont& font);
