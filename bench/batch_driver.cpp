// Many files received the way the window receives a selection: logon, the
// remote listing, every remote file selected, ReceiveSelectedFiles, with the
// program's Qt wait, timers and progress dialog.
//
//   batch_driver PORT USER LOCAL_DIR      (the password in FERRIX_FTP_PASSWORD)
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "listing/file_pane.h"
#include "listing/remote_listing.h"
#include "ports/null_ports.h"
#include "core/session_profile.h"
#include "shell/reset_engine.h"
#include "operations/multi_file_transfer.h"
#include "ui/progress_dialog.h"
#include "ui/qt_services.h"

int main(int argc, char** argv) {
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  if (argc != 4 || !std::getenv("FERRIX_FTP_PASSWORD")) {
    std::fprintf(stderr, "usage: FERRIX_FTP_PASSWORD=... batch_driver PORT USER LOCAL_DIR\n");
    return 2;
  }
  QtServices services;
  InstallEngineHooks();
  QtProgressView progress;
  InstallProgressPort(&progress);
  if (winsock::WSAStartup() != 0 || ::chdir(argv[3]) != 0) return 1;
  settings.BELL = 0;
  currentProfile.host = "127.0.0.1";
  currentProfile.port = static_cast<uint16_t>(std::atoi(argv[1]));
  currentProfile.userId = argv[2];
  currentProfile.password = std::getenv("FERRIX_FTP_PASSWORD");
  currentProfile.passive = 1;

  control.controlSocket = LogonWithRetries(currentProfile);
  if (control.controlSocket == -1) return 1;
  FetchRemoteListing();
  remotePane.fileList.setSel(true, -1);
  const int selected = remotePane.fileList.selCount();
  ReceiveSelectedFiles();
  FtpCommand(control.controlSocket, "QUIT");
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  InstallProgressPort(nullptr);
  std::printf("%d files selected\n", selected);
  return 0;
}
