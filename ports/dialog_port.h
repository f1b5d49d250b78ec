// The program's own dialogs that the engine opens: the about box, the
// program options, the options menu and the associations, and the main window laid out anew when the layout
// settings change.
#pragma once

class DialogPort {
 public:
  virtual ~DialogPort() = default;
  // The about box, modal: 1 for "OK", 0 when closed.
  virtual int showAbout() = 0;
  // The program options, modal: 1 saved, 0 cancelled.
  virtual int runProgramOptions() = 0;
  // LAYOUT or BONTOP changed: the main window is hidden, laid out again at
  // its real size and shown in its normal state.
  virtual void relayoutMainWindow() = 0;
  // The options menu, modal, until "E&xit" or closed.
  virtual void runOptionsMenu() = 0;
  // The associations dialog on the extension in inputText, modal: 1 when an
  // association was written, else 0.
  virtual int runAssociations() = 0;
};

DialogPort& dialogPort();
void InstallDialogPort(DialogPort* port);
