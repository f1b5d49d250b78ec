// The program's entry point: the Qt application, the program's blocking wait,
// timers and screen, then start-up. Until the main window exists, it runs a
// transfer named on the command line and ends with its status (0 only when
// the transfer succeeded), or reports what start-up decided and shuts down.
#include <QApplication>
#include <cstdio>

#include "core/config_store.h"
#include "core/message_log.h"
#include "profiles/session_profile.h"
#include "transfer/command_line_transfer.h"
#include "ui/progress_dialog.h"
#include "ui/dialog_helpers.h"
#include "ui/qt_screen.h"
#include "ports/null_ports.h"
#include "ui/qt_services.h"
#include "shell/reset_engine.h"
#include "shell/startup.h"

namespace {

const char* showName(StartShow show) {
  switch (show) {
    case StartShow::Minimized:
      return "minimised";
    case StartShow::Maximized:
      return "maximised";
    default:
      return "normal";
  }
}

void reportStartup(const StartupPlan& plan) {
  std::printf("Settings: %s\n", iniPath.c_str());
  std::printf("Start-up profile: \"%s\" (host \"%s\")\n", currentProfile.profileName.c_str(),
              currentProfile.host.c_str());
  std::printf("Window: %d,%d %dx%d, %s\n", plan.placement.left, plan.placement.top,
              plan.placement.width, plan.placement.height, showName(plan.show));
  if (plan.command == kCommandLineTransferCommand)
    std::printf("First command: %d (transfer \"%s\")\n", plan.command, JoinCommandWords(plan.rest).c_str());
  else if (plan.command != 0)
    std::printf("First command: %d (connect)\n", plan.command);
  for (int i = 0; i < messageLog.lineCount; ++i) std::printf("%s\n", messageLog.logLines[i]);
  std::printf("The main window is not built yet; ending.\n");
}

}  // namespace

int main(int argc, char** argv) {
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QtServices services;
  InstallEngineHooks();

  int code = StartWinsock();
  bool transferFailed = false;
  if (code == 0) {
    QSize base = DialogBaseUnits();
    SetDialogBaseUnits(static_cast<uint16_t>(base.width()), static_cast<uint16_t>(base.height()));
    StartupPlan plan = PrepareStartup(ProgramArguments(argc, argv), false);
    ShowWithBanner(plan.show, [](StartShow) {});
    if (plan.command == kCommandLineTransferCommand) {
      QtProgressView progress;
      InstallProgressPort(&progress);
      transferFailed = CommandLineTransfer(plan.rest) != 1;
      InstallProgressPort(nullptr);
    } else {
      reportStartup(plan);
    }
    ShutdownProgram();
    ReleaseControlFont();
  }

  RemoveAllPorts();
  platform::InstallTimerService(nullptr);
  winsock::InstallBlockingWait(nullptr);
  return code == 0 && !transferFailed ? 0 : 1;
}
