// What the user sees while a transfer's data flow: the modeless "Xfer Status"
// dialog (DLG_ABORT) with the byte count and, when the size is known, a
// percentage bar; or, with HASH off, the main window's progress field. Then
// the statistics line and the sound that end each transfer.
//
// The engine decides everything here; the progress port only shows it, and
// with nothing installed nothing is drawn while the state below still
// follows every call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ports/commands.h"
#include "transfer/transfer_request.h"
#include "ports/progress_port.h"

constexpr int kSending = 1;
constexpr int kReceiving = 2;
constexpr int kAbortDialogInfo = 831;
constexpr int kAbortDialogCount = 104;
constexpr int kAbortDialogBar = 116;
constexpr int kAbortDialogButton = 2;

// Where UpdateTransferProgress writes the count.
enum class ProgressTarget { None, DialogCount, MainField };

struct TransferProgress {
  bool transferDialog = false;   // DLG_ABORT is open
  ProgressTarget progressText = ProgressTarget::None;
  int direction = 0;             // of the display open now: kReceiving or kSending
  ByteCount expectedSize = 0;    // 0 when unknown
  uint16_t percentDone = 0;      // last percentage given to the bar
  std::string barText;           // last "%u%%" given to the bar
  bool sizeProcs = false;        // the count drives the bar (an expected size is known)
  DialogRect savedDialogRect;    // where the dialog was last closed; all zero until then
  std::string shownCount;        // the count text last shown ("" when cleared)
  // Which file of a batch this is ("3 of 1000"; "" for a single file): the
  // dialog shows it before the transfer information.
  std::string batchPosition;
  // The user cancelled: a tree ends with the transfer that was running.
  bool batchCancelled = false;
};
extern TransferProgress transferProgress;
void ResetTransferProgress();

// Opens the progress display for a direction (kReceiving, kSending) with the
// transfer info text. With HASH on this is the dialog; with HASH off, or for
// a quiet transfer, the main window's field for that direction
// (ProgressPort::setProgressField), with no percentage. A size given is the
// expected size, in place of the one the info text announces.
void ShowTransferDialog(int direction, std::string_view info, bool quiet = false, ByteCount expectedSize = 0);
// Shows a byte count; 0 clears the display. Cheap: one short text per call,
// no event processing; the bar is redrawn only when its percentage changes.
void UpdateTransferProgress(ByteCount bytes);
// Closes the dialog when it is open, remembering its place. The transfer has
// ended by then, so this close cancels nothing.
void CloseTransferDialog();
// The dialog was closed by the user: by its button (2), by the window's close
// (0) or by Escape (2, the dialog's cancel). Saves its place, closes it and
// cancels the transfer in progress. The view calls this; the engine then
// calls closeDialog().
void TransferDialogClosing(int button);
// Command 9033: abandon the exchange in progress and cancel a blocking call.
void CancelTransfer();

// Logs "%s %ld bytes in %.1lf secs, (%.2f %ss/sec), transfer %s" (the verb is
// "Received" or "Transmitted") and forgets the expected size; the line logged.
std::string ReportTransfer(const char* verb, ByteCount bytes, uint32_t startTick, uint32_t endTick,
                           int failed);
// Formats the statistics line without logging it.
std::string FormatTransferReport(const char* verb, ByteCount bytes, uint32_t startTick,
                                 uint32_t endTick, int failed);

// The sounds when BELL is on: the default beep at the end of a data loop, the
// warning beep when a transfer cannot start or fails before any byte moved.
// A quiet transfer makes no sound.
void SoundTransferDone(bool quiet = false);
void SoundTransferWarning(bool quiet = false);

// The size announced in a transfer info text: the number behind the last "("
// before the last ")", when "bytes" follows it, or times 1024 when "k" does;
// 0 when there is none. "(1234 bytes)" 1234, "(12 Kbytes)" 12, "(12 KB)" 12288.
ByteCount ExpectedSizeFromInfo(std::string_view infoText);
// Percentage of the expected size done, without overflow for any size;
// above 100 when more arrived than announced, at most 65535; 0 when the
// count or the expected size is 0.
uint16_t PercentDone(ByteCount bytes, ByteCount expectedSize);
// The bar: its width is the client width rounded down to a multiple of 100
// pixels; the filled part from the left is the whole bar at 100 % or more.
int BarWidth(int clientWidth);
int BarFillWidth(int clientWidth, uint16_t percentDone);
