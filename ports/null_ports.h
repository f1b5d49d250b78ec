// The ports' answers when nothing is installed: nothing shown, every
// question cancelled, nobody there to ask. Fakes derive from these to
// override only what a test looks at.
#pragma once

#include "ports/certificate_port.h"
#include "ports/command_port.h"
#include "ports/dialog_port.h"
#include "ports/pane_port.h"
#include "ports/progress_port.h"
#include "ports/prompt_port.h"
#include "ports/status_port.h"

class NullStatusPort : public StatusPort {
 public:
  void setNewestStatus(std::string_view) override {}
  void setPreviousStatus(std::string_view) override {}
  // Stays false even after showLogWindow(), since nothing here keeps state.
  bool logWindowOpen() const override { return false; }
  void addLogWindowLine(std::string_view) override {}
  void showLogWindow() override {}
};

class NullPanePort : public PanePort {
 public:
  void setLocalDirText(std::string_view) override {}
  void setRemoteDirText(std::string_view) override {}
  // Both panes give an empty mask text, whichever one `remote` selects.
  std::string maskFieldText(bool) const override { return {}; }
  void applyListFont() override {}
  void acceptDroppedFiles(bool) override {}
};

class NullCommandPort : public CommandPort {
 public:
  void enableCommand(int, bool) override {}
  void setCommandCaption(int, std::string_view) override {}
  void setCommandChecked(int, bool) override {}
  void setMainTitle(std::string_view) override {}
  void busyChanged(bool) override {}
  void sendCommand(int) override {}
  void closeMainWindow() override {}
};

class NullPromptPort : public PromptPort {
 public:
  // 0 means cancelled, so `answer` is left as the caller had it; -1 would mean that no dialog
  // could be made.
  int runPrompt(PromptKind, std::string_view, std::string_view, uint16_t, std::string&) override {
    return 0;
  }
  // The answer is IDCANCEL whatever the flags, even for an MB_YESNO box, which has no Cancel
  // button. A caller that tests only for IDNO would take this as consent.
  int messageBox(std::string_view, std::string_view, unsigned) override { return IDCANCEL; }
  // Lets a caller tell beforehand that the IDCANCEL from messageBox() is no person's choice.
  bool canAsk() const override { return false; }
  void beep(unsigned) override {}
  int showHelp(unsigned) override { return 0; }
  // IDCANCEL is 2, not 0, so compare the result with IDOK instead of testing it for non-zero.
  int runHostDialog() override { return IDCANCEL; }
};

class NullProgressPort : public ProgressPort {
 public:
  void openDialog(int, const DialogRect&) override {}
  void closeDialog() override {}
  // Remains false after openDialog(), which records nothing.
  bool isOpen() const override { return false; }
  // All four edges are 0, so isZero() holds; handed back to openDialog(), such a rectangle asks
  // for the centred position.
  DialogRect dialogRect() const override { return {}; }
  void setInfoText(std::string_view) override {}
  void setByteCount(std::string_view) override {}
  void setBarShown(bool) override {}
  void setBar(uint16_t, std::string_view) override {}
  void setProgressField(int, std::string_view) override {}
};

class NullDialogPort : public DialogPort {
 public:
  int showAbout() override { return 0; }
  int runProgramOptions() override { return 0; }
  void relayoutMainWindow() override {}
  void runOptionsMenu() override {}
  int runAssociations() override { return 0; }
};

// A list view that draws nothing and measures every character as 8 pixels.
class NullListBoxView : public ListBoxView {
 public:
  static constexpr int kCharWidth = 8;
  void contentReset() override {}
  void itemInserted(int) override {}
  void selectionChanged() override {}
  void horizontalExtentChanged(int) override {}
  // Counts bytes, so "abc" gives 3 * 8 = 24, and a letter stored as two UTF-8 bytes gives 16. The
  // fixed width makes extents predictable without a font.
  int textExtent(std::string_view text) override { return static_cast<int>(text.size()) * kCharWidth; }
};

// Installs one object that implements every port, and takes it out again.
template <class AllPorts>
void InstallAllPorts(AllPorts* ports) {
  // Each call converts the same pointer to a different port class, so AllPorts must derive from
  // each of them or the template does not compile. The slots keep the bare pointer and own
  // nothing: the object must outlive its installation.
  InstallStatusPort(ports);
  InstallPanePort(ports);
  InstallCommandPort(ports);
  InstallPromptPort(ports);
  InstallProgressPort(ports);
}
// A null pointer empties a slot, after which its accessor answers with the null port again. Call
// this before the installed object is destroyed. The dialog and certificate slots are emptied too,
// whoever filled them.
inline void RemoveAllPorts() {
  InstallStatusPort(nullptr);
  InstallPanePort(nullptr);
  InstallCommandPort(nullptr);
  InstallPromptPort(nullptr);
  InstallProgressPort(nullptr);
  InstallDialogPort(nullptr);
  InstallCertificatePort(nullptr);
}
