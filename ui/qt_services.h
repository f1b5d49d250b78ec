// What the program installs for the engine once a QApplication exists: the Qt
// blocking wait, Qt timers and the Qt prompts; put back when it goes.
#pragma once

#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "ui/qt_event_wait.h"
#include "ports/prompt_port.h"
#include "ui/qt_screen.h"
#include "ui/qt_dialog_port.h"

class QtServices {
 public:
  QtServices() {
    winsock::InstallBlockingWait(&wait_);
    platform::InstallTimerService(&timers_);
    InstallPromptPort(&screen_);
    InstallDialogPort(&dialogs_);
  }
  ~QtServices() {
    InstallDialogPort(nullptr);
    InstallPromptPort(nullptr);
    platform::InstallTimerService(nullptr);
    winsock::InstallBlockingWait(nullptr);
  }
  // Whether a person can answer: a display, not the offscreen platform.
  bool canAsk() const { return screen_.canAsk(); }
  QtServices(const QtServices&) = delete;
  QtServices& operator=(const QtServices&) = delete;

 private:
  QtBlockingWait wait_;
  QtTimerService timers_;
  QtScreen screen_;
  QtDialogPort dialogs_;
};
