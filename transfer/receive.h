// Receiving: one transfer from the server into a local file (RETR, and the
// LIST and NLST of the listings), the TYPE step shared with sending, and the
// data loop that writes what arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ftp/control_connection.h"
#include "transfer/transfer_request.h"

// Block sizes of the data loops (RBP, SBP): what the options dialog allows.
constexpr uint16_t kMinBlockSize = 80;
constexpr uint16_t kMaxBlockSize = 4096;
// Received data go to the file through one buffer of this size, which the
// data socket fills directly, never asked for less than kMinSocketRead.
constexpr std::size_t kFileBufferSize = 256 * 1024;
constexpr std::size_t kMinSocketRead = 64 * 1024;
// The quoted command of QuoteCommandArgument holds this many bytes with its end.
constexpr std::size_t kQuoteBufferSize = 100;

// Beside a target, the data of a receive that broke, kept for resuming.
constexpr const char* kPartSuffix = ".part";

// Receives write the target in place, as they do where no temporary file can
// be made beside it; the benchmark sets it to compare the two.
extern bool receiveInPlace;

// Block size of a setting, held to kMinBlockSize..kMaxBlockSize.
uint16_t BlockSize(uint16_t setting);

// Sends TYPE when the letter differs from control.lastTypeSent ("TYPE L 8" for 'L');
// the reply is not checked.
void SelectTransferType(SOCKET controlSocket, char type);

// One receiving transfer: TYPE, PASV or PORT, the command, the data into a
// temporary file beside the one at the request's local path, the completion
// reply; only a transfer that succeeded puts the data in the file's place (a
// listing's file is written in place). The command may be rewritten in
// place (quoted), and the preliminary reply becomes the request's info.
// A RETR in type I or L asks SIZE first (where FEAT lists it) for the whole
// size; by the request's resume rule, from a server listing REST STREAM, a
// receive that breaks keeps its data as NAME.part, and the next one
// continues it with REST, checked against the whole size.
DataTransferResult ReceiveToFile(SOCKET controlSocket, DataTransferRequest& request);

// Reads the data connection to its end (or a cancel, or the stall time-out)
// into the receive's file, which ReceiveToFile then keeps or drops; type A
// line ends become LF. A binary count other than the size the preliminary
// reply announced fails the transfer. 1 when it was read, 0 when nothing
// could be read.
int ReceiveLoop(SOCKET dataSocket, DataTransferRequest& request, DataTransferResult& result);

// "RETR ABC.DATA" becomes "RETR 'ABC.DATA'", cut to kQuoteBufferSize - 1
// characters; a command without an argument stays as it is.
void QuoteCommandArgument(std::string& command);

// Whether the file can be opened for writing, found without truncating it,
// and without leaving a file behind where there was none.
bool CanWriteLocalFile(const char* path);
