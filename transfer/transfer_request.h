// A transfer as its callers see it: a request that says everything the
// transfer needs (no global is flipped around it), and a result that says how
// it ended, apart from the server's reply class, with the words said once
// where it failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// Every size, count, offset and progress value of a transfer: files above
// 4 GiB are common.
using ByteCount = uint64_t;

enum class TransferDirection { Receive, Send };

enum class ResumeRule : uint8_t {
  Off,       // a receive that fails removes what it received
  KeepPart,  // a receive that breaks keeps its data beside the target as NAME.part
  FromPart,  // and a receive that finds NAME.part continues it
  // And with no NAME.part, a local file shorter than the remote one is
  // continued; a send continues a remote file shorter than the local one.
  Continue,
};

constexpr int64_t kNoFileTime = INT64_MIN;

struct DataTransferRequest {
  DataTransferRequest() = default;
  DataTransferRequest(TransferDirection d, std::string c, std::string local, char t)
      : direction(d), command(std::move(c)), localPath(std::move(local)), type(t) {}

  TransferDirection direction = TransferDirection::Receive;
  // The transfer command with its remote path: "RETR path", "STOR path",
  // "LIST mask". The transfer may rewrite it (quoted for MVS, STOR as STOU).
  std::string command;
  std::string localPath;
  char type = 'I';  // A, I or L
  // What a transfer in type I or L does with data it had to leave unfinished,
  // where the server lists REST STREAM (and SIZE, which the check needs).
  ResumeRule resume = ResumeRule::Off;
  // Where this run's data begin in the whole file (REST), and the whole
  // file's size (SIZE; 0 when unknown). The transfer sets both.
  ByteCount startOffset = 0;
  ByteCount expectedSize = 0;
  // The file's exact size when the caller has it from a machine listing
  // (MLSD's size fact, as a tree's walk does): taken for the whole size in
  // place of asking SIZE. 0: ask.
  ByteCount listedSize = 0;
  // The remote file's modification time in seconds since 1970 (UTC) when
  // the caller knows it (a listing's facts); kNoFileTime to ask the server.
  int64_t remoteTime = kNoFileTime;
  // A transfer the user did not ask for as such (a listing): no bell, no
  // progress dialog (the main window's field instead), no type by extension.
  bool quiet = false;
  // The type may follow the name's extension (AMODE); a view keeps the type given.
  bool autoType = true;
  // The transfer info text once the transfer runs: the preliminary reply
  // when receiving, the file and its size when sending. The progress dialog
  // shows it and the size check reads the announced size from it.
  std::string info;

  std::string_view remotePath() const;
};

enum class TransferOutcome {
  Succeeded,
  NotStarted,               // refused before anything was sent (busy, no connection, bad request)
  ServerRefused,            // a 5xx reply
  ServerFailedTemporarily,  // a 4xx reply
  LocalFileError,           // the local file could not be read, written or put in place
  ConnectionFailed,         // the data connection could not be made, or broke
  Stalled,                  // nothing moved within the time-out
  Short,                    // fewer (or more) bytes than the server announced
  Cancelled,                // by the user
};

struct DataTransferResult {
  int replyClass = 0;  // of the completion reply; 0 when the data never flowed
  ByteCount bytes = 0;
  // A success until something fails: each failure site says so once.
  TransferOutcome outcome = TransferOutcome::Succeeded;
  std::string words;   // what the log said where it failed ("" on success)

  bool succeeded() const { return outcome == TransferOutcome::Succeeded; }
  // For callers that speak in reply classes: 2 when it succeeded, the
  // completion reply's failing class (4, 5) when the server failed it, else
  // 0 (a local failure is never taken for a server's 4xx).
  int asClass() const { return succeeded() ? 2 : replyClass >= 4 ? replyClass : 0; }
  // The first failure is the one that tells why: later ones follow from it.
  void fail(TransferOutcome why, std::string_view text) {
    if (outcome != TransferOutcome::Succeeded) return;
    outcome = why;
    words = text;
  }
};

// The outcome a server's failing reply class stands for.
TransferOutcome OutcomeOfReplyClass(int replyClass);
