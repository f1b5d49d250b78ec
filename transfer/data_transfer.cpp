#include "transfer/data_transfer.h"

#include "core/config_store.h"
#include "core/message_log.h"
#include "profiles/session_profile.h"
#include "transfer/data_connection.h"
#include "transfer/receive.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"
#include "ports/command_port.h"
#include "ports/commands.h"

namespace {

int ReadCompletion(SOCKET controlSocket) {
  control.lastReplyCode = 0;
  int result = ReadReply(controlSocket);
  return result == 2 && dataLoop.failed ? kTransferFailedClass : result;
}

}  // namespace

bool TransferMayStart(SOCKET controlSocket) {
  control.lastReplyCode = 0;
  if (controlSocket == -1) {
    LogLine("no ctrl_skt, ignored");
    return false;
  }
  if (control.busyCount > 0) {
    LogLine("command in process, ignored");
    return false;
  }
  return true;
}

char TransferTypeFor(std::string_view name, char type) {
  if (!settings.AMODE) return type;
  type = IsAsciiByExtension(name) ? 'A' : 'I';
  transferMode() = static_cast<uint16_t>(type);
  commandPort().sendCommand(kShowModeCommand);
  return type;
}

int RunDataTransfer(SOCKET controlSocket, std::string& command, const char* localPath, const TransferSide& side) {
  ControlConnection& c = control;
  if (currentProfile.passive) {
    c.dataSocket = ConnectPassive(controlSocket);
    if (c.dataSocket != -1) {
      if (side.sendCommand(controlSocket, command, false) != 1) {
        c.dataSocket = CloseSocketLogged(c.dataSocket);
        SoundTransferWarning();
        return 0;
      }
      if (!side.runLoop(c.dataSocket, localPath)) dataLoop.failed = true;
      c.dataSocket = CloseSocketLogged(c.dataSocket);
      return ReadCompletion(controlSocket);
    }
    // A cancel (or a control connection that broke) during PASV ends the
    // transfer here; only a server that cannot do PASV gets the active way.
    if (c.cancelFlag) {
      SoundTransferWarning();
      return 0;
    }
  }

  c.listenSocket = OpenPortListener(controlSocket);
  if (c.listenSocket != -1 && side.sendCommand(controlSocket, command, true) == 1) {
    if (!AcceptDataConnection()) {
      // The server has started the transfer and will answer it; reading
      // that answer keeps the next command's reply in step.
      c.lastReplyCode = 0;
      ReadReply(controlSocket);
      return 0;
    }
    if (!side.runLoop(c.dataSocket, localPath)) dataLoop.failed = true;
    if (side.logActiveClose) LogPrintf("[%u] closing socket", static_cast<unsigned>(c.dataSocket));
    c.dataSocket = CloseSocketLogged(c.dataSocket);
    if (side.logActiveClose) LogPrintf("[%u] looking for completion line", static_cast<unsigned>(controlSocket));
    return ReadCompletion(controlSocket);
  }
  c.listenSocket = CloseSocketLogged(c.listenSocket);
  SoundTransferWarning();
  return 0;
}
