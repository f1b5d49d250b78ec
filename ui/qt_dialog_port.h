// The engine's dialog port on Qt: the about box, the program options, the
// options menu, the associations and the main window laid out anew.
#pragma once

#include "ports/dialog_port.h"

class QtDialogPort : public DialogPort {
 public:
  int showAbout() override;
  int runProgramOptions() override;
  void relayoutMainWindow() override;
  void runOptionsMenu() override;
  int runAssociations() override;
};
