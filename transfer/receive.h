// Receiving: one transfer from the server into a local file (RETR, and the
// LIST and NLST of the listings), the TYPE step shared with sending, and the
// data loop that writes what arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ftp/control_connection.h"

// Block sizes of the data loops (RBP, SBP): what the options dialog allows.
constexpr uint16_t kMinBlockSize = 80;
constexpr uint16_t kMaxBlockSize = 4096;
// Received data go to the file through one buffer of this size, which the
// data socket fills directly, never asked for less than kMinSocketRead.
constexpr std::size_t kFileBufferSize = 256 * 1024;
constexpr std::size_t kMinSocketRead = 64 * 1024;
// The quoted command of QuoteCommandArgument holds this many bytes with its end.
constexpr std::size_t kQuoteBufferSize = 100;
// What a transfer returns when its data loop failed (cancelled, broken, the
// local file not written) although the server's completion reply was 2xx.
constexpr int kTransferFailedClass = 4;

// Receives write the target in place, as they do where no temporary file can
// be made beside it; the benchmark sets it to compare the two.
extern bool receiveInPlace;

// How the last data loop ended, for its driver's result.
struct DataLoopState {
  uint32_t total = 0;    // bytes of the transfer
  bool failed = false;   // the statistics line said "failed", or nothing moved
};
extern DataLoopState dataLoop;

// Block size of a setting, held to kMinBlockSize..kMaxBlockSize.
uint16_t BlockSize(uint16_t setting);

// Sends TYPE when the letter differs from control.lastTypeSent ("TYPE L 8" for 'L');
// the reply is not checked.
void SelectTransferType(SOCKET controlSocket, char type);

// One receiving transfer: TYPE, PASV or PORT, the command, the data into a
// temporary file beside the one at localPath, the completion reply; only a
// transfer that succeeded puts the data in the file's place (a listing's
// file is written in place). 0 when no transfer took place, else the
// completion reply's class (2 for success; kTransferFailedClass when the
// data loop failed). The command may be rewritten in place (quoted).
int ReceiveToFile(SOCKET controlSocket, std::string& command, const char* localPath, char type);

// Reads the data connection to its end (or a cancel, or the stall time-out)
// into the receive's file, which ReceiveToFile then keeps or drops; type A
// line ends become LF. A binary count other than the size the preliminary
// reply announced fails the transfer. 1 when it was read, 0 when nothing
// could be read.
int ReceiveLoop(SOCKET dataSocket, const char* localPath);

// "RETR ABC.DATA" becomes "RETR 'ABC.DATA'", cut to kQuoteBufferSize - 1
// characters; a command without an argument stays as it is.
void QuoteCommandArgument(std::string& command);

// Whether the file can be opened for writing, found without truncating it,
// and without leaving a file behind where there was none.
bool CanWriteLocalFile(const char* path);
