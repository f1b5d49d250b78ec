/*
 * Opens a session by logon, caption change and first directory change, and closes it behind a
 * flag; both work on the shared control record and keep the connect button in step.
 */
#include "ftp/session.h"

#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ports/command_port.h"
#include "ports/commands.h"

winsock::SOCKET OpenSession(SessionProfile& profile, bool withRetries, const std::string& remoteDir) {
  ControlConnection& c = control;
  c.controlSocket = withRetries ? LogonWithRetries(profile) : Logon(profile);
  if (c.controlSocket == -1) return -1;
  commandPort().setCommandCaption(kConnectCommand, kCloseCaption);
  if (!remoteDir.empty()) ChangeRemoteDir(c.controlSocket, remoteDir);
  return c.controlSocket;
}

bool CloseConnectionOnce() {
  ControlConnection& c = control;
  if (c.closingInProgress) return false;
  // Set before the sockets close, so a call arriving while CloseSessionSockets runs returns false
  // instead of closing them again.
  c.closingInProgress = 1;
  CloseSessionSockets();
  c.closingInProgress = 0;
  CommandPort& window = commandPort();
  window.setMainTitle(kMainCaption);
  window.setCommandCaption(kConnectCommand, kConnectCaption);
  return true;
}
