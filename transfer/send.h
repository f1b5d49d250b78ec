// Sending: one transfer of a local file to the server (STOR, or STOU when the
// server is to choose the name) and the data loop that reads the file onto
// the data connection.
#pragma once

#include <cstdint>
#include <string>

#include "ftp/control_connection.h"
#include "transfer/transfer_request.h"

// Set by the command-line transfer, where nobody watches the log: a local
// file that cannot be read is also shown in a message box.
extern uint16_t showErrorBoxes;

// One sending transfer: the local file is checked first (nothing is sent when
// it cannot be read), then TYPE, STOR or STOU, PASV or PORT, the file onto
// the data connection, the completion reply. STOR becomes STOU (and back) in
// the request's command.
DataTransferResult SendFromFile(SOCKET controlSocket, DataTransferRequest& request);

// Sends the file to its end (or a cancel); type A line ends go out as CR LF.
// 1 when it was sent, 0 when it could not be opened.
int SendLoop(SOCKET dataSocket, DataTransferRequest& request, DataTransferResult& result);

// Back to the defaults (tests).
void ResetTransferDrivers();
