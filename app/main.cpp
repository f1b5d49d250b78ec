// The program's entry point: the Qt application and the program's blocking
// wait, timers and prompts; start-up; the main window, shown as start-up
// says, with the first command posted to it; Qt's event loop; shutdown.
// A transfer named on the command line runs behind the minimised window and
// ends the program with its status (0 only when it succeeded).
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/config_store.h"
#include "platform/core_dumps.h"
#include "core/message_log.h"
#include "ports/null_ports.h"
#include "core/password_store.h"
#include "core/secret_service_store.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "shell/main_window_life.h"
#include "shell/reset_engine.h"
#include "shell/startup.h"
#include "ui/dialog_helpers.h"
#include "ui/certificate_dialog.h"
#include "ui/main_window.h"
#include "ui/progress_dialog.h"
#include "ui/qt_screen.h"
#include "ui/qt_services.h"

namespace {

// Without a display there is nobody to use the window: say what start-up
// found and end.
void reportStartup(const StartupPlan& plan) {
  std::printf("Settings: %s\n", iniPath.c_str());
  std::printf("Start-up profile: \"%s\" (host \"%s\")\n", currentProfile.profileName.c_str(),
              currentProfile.host.c_str());
  std::printf("Window: %d,%d %dx%d\n", plan.placement.left, plan.placement.top, plan.placement.width,
              plan.placement.height);
  for (int i = 0; i < messageLog.lineCount; ++i) std::printf("%s\n", messageLog.logLines[i]);
  std::printf("No display: the main window needs one; ending.\n");
}

int answer(const ProgramInfo& info) {
  std::fputs(info.text.c_str(), info.toStandardError ? stderr : stdout);
  return info.exitStatus;
}

void show(MainWindow& window, StartShow how) {
  switch (how) {
    case StartShow::Minimized:
      window.showMinimized();
      break;
    case StartShow::Maximized:
      window.showMaximized();
      break;
    case StartShow::Normal:
      window.show();
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can hold a password.
  platform::DisableCoreDumps();
  // --help and --version need no display, so they are answered before Qt
  // starts; an unknown option only once Qt has taken its own options out.
  ProgramInfo info = ProgramInfoFor(ProgramArguments(argc, argv));
  if (info.kind == ProgramInfoKind::Help || info.kind == ProgramInfoKind::Version) return answer(info);
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  info = ProgramInfoFor(ProgramArguments(argc, argv));
  if (info.kind != ProgramInfoKind::None) return answer(info);
  // The desktop entry and the icon an installation puts in the icon theme.
  QGuiApplication::setDesktopFileName(QStringLiteral("ferrix"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ferrix")));
  QtServices services;
  InstallEngineHooks();

  if (StartWinsock() != 0) return 1;
  QSize base = DialogBaseUnits();
  SetDialogBaseUnits(static_cast<uint16_t>(base.width()), static_cast<uint16_t>(base.height()));
  // Saved passwords go to the desktop keyring when one runs; the start-up
  // profile already reads from it.
  const std::unique_ptr<PasswordStore> keyring = MakeSecretServiceStore();
  InstallPasswordStore(keyring.get());
  const StartupPlan plan = PrepareStartup(ProgramArguments(argc, argv), false);
  const bool transfer = plan.command == kCommandLineTransferCommand;

  int result = 0;
  if (!transfer && !services.canAsk()) {
    LogStartupBanner();
    reportStartup(plan);
  } else {
    MainWindow window;
    InstallStatusPort(&window);
    InstallPanePort(&window);
    InstallCommandPort(&window);
    // The command-line transfer asks nobody: an unverified certificate fails it.
    QtCertificatePort certificates;
    if (!transfer) InstallCertificatePort(&certificates);
    QtProgressView progress(&window);
    InstallProgressPort(&progress);
    window.move(plan.placement.left, plan.placement.top);
    window.resize(plan.placement.width, plan.placement.height);
    OnMainWindowCreated();
    ShowWithBanner(plan.show, [&window](StartShow how) { show(window, how); });
    if (plan.command != 0) {
      QTimer::singleShot(0, &window, [&plan] {
        DispatchCommand(plan.command, 0, plan.command == kCommandLineTransferCommand ? &plan.rest : nullptr);
      });
    }
    result = app.exec();
    OnMainWindowDestroyed();
    InstallProgressPort(nullptr);
    InstallCertificatePort(nullptr);
    InstallCommandPort(nullptr);
    InstallPanePort(nullptr);
    InstallStatusPort(nullptr);
  }
  ShutdownProgram();
  InstallPasswordStore(nullptr);
  ReleaseControlFont();
  if (transfer) return shellState.commandLineTransferResult == 1 ? 0 : 1;
  return result;
}
