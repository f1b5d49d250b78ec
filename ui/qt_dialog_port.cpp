#include "ui/qt_dialog_port.h"

#include "ui/about_dialog.h"
#include "ui/associate_dialog.h"
#include "ui/dialog_helpers.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"
#include "ui/program_options_dialog.h"

int QtDialogPort::showAbout() { return RunAboutBox(CurrentMainWindow()); }

int QtDialogPort::runProgramOptions() { return RunProgramOptionsDialog(CurrentMainWindow()); }

void QtDialogPort::runOptionsMenu() { RunOptionsMenuDialog(CurrentMainWindow()); }

int QtDialogPort::runAssociations() { return RunAssociationsDialog(CurrentMainWindow()); }

void QtDialogPort::relayoutMainWindow() {
  auto* window = qobject_cast<MainWindow*>(CurrentMainWindow());
  if (!window) return;
  // Hidden while the controls move, and back in its normal state (a
  // maximised window is restored).
  window->hide();
  window->relayout();
  window->showNormal();
}
