// The wire sequence that receiving and sending share: the passive ways when
// PASVMODE is on (PASV or EPSV, the transfer command, the data), else, or
// when the server cannot do them, the active way (PORT or EPRT, the command,
// the server's connection accepted, the data); then the data connection
// closed and the completion reply read. The sides differ only in their command and loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ftp/control_connection.h"
#include "transfer/transfer_request.h"

// The timer that watches a data connection (and a bounded reply read), beside
// the reply timer 20.
constexpr int kDataStallTimer = 21;
// How often it looks: the time-out ends within a second of its length.
constexpr uint32_t kDataStallCheckMs = 1000;

// Ends a wait on which nothing moves: once `limitMs` pass without moved(), it
// logs `format` (with the limit in seconds), says stalled() and cancels the
// blocking call in progress. A limit of 0 watches nothing. One at a time.
class DataStallWatch {
 public:
  // `onQuiet` runs on each check that finds nothing moved since the one
  // before, time-out or none.
  DataStallWatch(uint32_t limitMs, const char* format, std::function<void()> onQuiet = {});
  ~DataStallWatch();
  DataStallWatch(const DataStallWatch&) = delete;
  DataStallWatch& operator=(const DataStallWatch&) = delete;

  // Cheap enough for every chunk: the timer reads the clock, not the loop.
  void moved() { moved_ = true; }
  bool stalled() const { return stalled_; }

  // The session time-out (TIMEOUT, seconds) in milliseconds; 0 for none.
  static uint32_t SessionLimitMs();

 private:
  void check();
  bool watching() const { return limitMs_ != 0 || onQuiet_ != nullptr; }
  uint32_t limitMs_;
  const char* format_;
  std::function<void()> onQuiet_;
  uint32_t lastMoved_ = 0;
  bool moved_ = false;
  bool stalled_ = false;
};

struct TransferSide {
  // Sends the request's command; its class, 1 when the data may flow.
  // `active` names the way, for a side that retries in one way only.
  int (*sendCommand)(SOCKET controlSocket, DataTransferRequest& request, bool active);
  // The data loop (ReceiveLoop or SendLoop): its bytes and any failure go
  // into the result. 0 when no data could be moved at all.
  int (*runLoop)(SOCKET dataSocket, DataTransferRequest& request, DataTransferResult& result);
  // The receiver logs the close of an active data connection and the wait
  // for the completion reply; the sender writes neither line.
  bool logActiveClose;
};

// Clears lastReplyCode; false, with its log line (in the result's words),
// when there is no control connection or a command is in progress.
bool TransferMayStart(SOCKET controlSocket, DataTransferResult& result);

// The type letter for a transfer of this name: with AMODE on, A when the
// extension is a text one, else I, and the main window's mode buttons follow;
// with AMODE off, the letter given.
char TransferTypeFor(std::string_view name, char type);
// The same for a request: a quiet one, or one that keeps its type, keeps it.
char TransferTypeFor(const DataTransferRequest& request, std::string_view name);

// The newest line of the message log: the words of a failure logged below
// the transfer (a command that was not sent).
std::string NewestLogLine();

// The sequence for one side, TYPE already settled. The result's class is the
// completion reply's (0 when the data never flowed); its outcome is a
// success only when the loop and the reply both were.
void RunDataTransfer(SOCKET controlSocket, DataTransferRequest& request, const TransferSide& side,
                     DataTransferResult& result);
