// What a server says of one file beside a transfer: its size before a
// receive (SIZE), its modification time (MDTM), and a stored file given the
// local one's time (MFMT); and the local side of the times. Each is asked
// only of a server whose FEAT lists it, and one that fails changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ftp/control_connection.h"
#include "transfer/transfer_request.h"

// SIZE of the path: the size in bytes, or 0 when the server does not list
// SIZE, refuses it or answers with no number (a 0-byte file is no help to a
// size check either).
ByteCount RemoteFileSize(SOCKET controlSocket, std::string_view path);

// "YYYYMMDDHHMMSS" with optional fractions (RFC 3659, always UTC) as seconds
// since 1970; false for anything else, a date that does not exist included.
bool ParseFtpTime(std::string_view text, int64_t& seconds);
std::string FormatFtpTime(int64_t seconds);

// With KEEPTIME on, after a receive that succeeded: the local file gets the
// request's remote time, or the one MDTM gives. Failures are logged only.
void KeepReceivedFileTime(SOCKET controlSocket, const DataTransferRequest& request);
// With KEEPTIME on, after a send that succeeded, to a server listing MFMT:
// the remote file gets the local file's modification time.
void KeepSentFileTime(SOCKET controlSocket, const DataTransferRequest& request);
