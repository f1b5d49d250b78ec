// The wire sequence that receiving and sending share: the passive way when
// PASVMODE is on (PASV, the transfer command, the data), else, or when the
// server cannot do PASV, the active way (PORT, the command, the server's
// connection accepted, the data); then the data connection closed and the
// completion reply read. The sides differ only in their command and loop.
#pragma once

#include <string>
#include <string_view>

#include "ftp/control_connection.h"

struct TransferSide {
  // Sends the transfer command; its class, 1 when the data may flow.
  // `active` names the way, for a side that retries in one way only.
  int (*sendCommand)(SOCKET controlSocket, std::string& command, bool active);
  // The data loop: ReceiveLoop or SendLoop.
  int (*runLoop)(SOCKET dataSocket, const char* localPath);
  // The receiver logs the close of an active data connection and the wait
  // for the completion reply; the sender writes neither line.
  bool logActiveClose;
};

// Clears lastReplyCode; false, with its log line, when there is no control
// connection or a command is in progress.
bool TransferMayStart(SOCKET controlSocket);

// The type letter for a transfer of this name: with AMODE on, A when the
// extension is a text one, else I, and the main window's mode buttons follow;
// with AMODE off, the letter given.
char TransferTypeFor(std::string_view name, char type);

// The sequence for one side, TYPE already settled. 0 when the data never
// flowed, else the completion reply's class (kTransferFailedClass when the
// data loop failed although the reply was 2xx).
int RunDataTransfer(SOCKET controlSocket, std::string& command, const char* localPath, const TransferSide& side);
