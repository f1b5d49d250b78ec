// One transfer through Ferrix's own data loops, set up as the program sets
// them up (Qt blocking wait, timers, screen and progress dialog), with the
// progress dialog on or off. The command-line transfer always shows the
// dialog; this is how the benchmark sees what the dialog costs.
//
//   transfer_driver get|put PORT REMOTE LOCAL BLOCK HASH [TYPE [inplace]]
//
// TYPE is I (the default) or A (line ends converted); "inplace" makes a
// receive write the local file in place instead of through a temporary file.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "core/session_profile.h"
#include "ui/progress_dialog.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "ports/null_ports.h"
#include "ui/qt_services.h"

int main(int argc, char** argv) {
  ChooseOffscreenWithoutDisplay();
  QApplication app(argc, argv);
  if (argc < 7 || argc > 9) {
    std::fprintf(stderr, "usage: transfer_driver get|put PORT REMOTE LOCAL BLOCK HASH [TYPE [inplace]]\n");
    return 2;
  }
  const char type = argc > 7 && argv[7][0] == 'A' ? 'A' : 'I';
  receiveInPlace = argc > 8 && std::strcmp(argv[8], "inplace") == 0;
  const bool sending = std::strcmp(argv[1], "put") == 0;
  QtServices services;
  QtProgressView progress;
  InstallProgressPort(&progress);
  if (winsock::WSAStartup() != 0) return 1;

  settings.HASH = static_cast<uint16_t>(std::atoi(argv[6]));
  settings.RBP = settings.SBP = static_cast<uint16_t>(std::atoi(argv[5]));
  settings.BELL = 0;
  currentProfile.host = "127.0.0.1";
  currentProfile.port = static_cast<uint16_t>(std::atoi(argv[2]));
  currentProfile.userId = "anonymous";
  currentProfile.password = "bench@localhost";
  currentProfile.passive = 1;

  int result = 0;
  control.controlSocket = LogonWithRetries(currentProfile);
  if (control.controlSocket != -1) {
    DataTransferRequest request(sending ? TransferDirection::Send : TransferDirection::Receive,
                                std::string(sending ? "STOR " : "RETR ") + argv[3], argv[4], type);
    result = (sending ? SendFromFile(control.controlSocket, request) : ReceiveToFile(control.controlSocket, request))
                 .asClass();
    FtpCommand(control.controlSocket, "QUIT");
    control.controlSocket = CloseSocketLogged(control.controlSocket);
  }
  winsock::WSACleanup();
  InstallProgressPort(nullptr);
  RemoveAllPorts();
  platform::InstallTimerService(nullptr);
  winsock::InstallBlockingWait(nullptr);
  if (result != 2) std::fprintf(stderr, "transfer_driver: transfer failed (%d): %s\n", result, control.replyLine);
  return result == 2 ? 0 : 1;
}
