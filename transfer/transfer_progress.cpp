/*
 * Keeps the state of the progress display in the one global transferProgress and passes each
 * change on to the progress port. ShowTransferDialog chooses where counts go,
 * UpdateTransferProgress follows that choice for each count, and closing the dialog ends it. Both
 * ways of closing run through closeDialog; only the user's way goes on to CancelTransfer, which
 * raises the flags and breaks a blocking call. The statistics line is worked out apart from the
 * display, from a byte count and two tick values.
 */
#include "transfer/transfer_progress.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "platform/winsock.h"
#include "core/prompts.h"
#include "ports/progress_port.h"
#include "ports/prompt_port.h"

TransferProgress transferProgress;

namespace {

// Once barText is set, UpdateTransferProgress knows the bar has been drawn and compares
// percentages from then on.
void showBar(uint16_t percent) {
  TransferProgress& p = transferProgress;
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(percent));
  p.percentDone = percent;
  p.barText = text;
  progressPort().setBar(percent, p.barText);
}

// The state is cleared before the port closes its window, so a call that comes back in from there
// finds transferDialog false and returns.
void closeDialog(int button, bool cancels) {
  TransferProgress& p = transferProgress;
  if (!p.transferDialog) return;
  // The place must be read while the dialog is still open; ShowTransferDialog hands it to the next
  // one.
  p.savedDialogRect = progressPort().dialogRect();
  p.sizeProcs = false;
  p.transferDialog = false;
  if (p.progressText == ProgressTarget::DialogCount) p.progressText = ProgressTarget::None;
  progressPort().closeDialog();
  if (!cancels) return;
  if (button == kAbortDialogButton) control.cancelFlag = 1;
  CancelTransfer();
}

}  // namespace

void ResetTransferProgress() {
  transferProgress = TransferProgress{};
}

ByteCount ExpectedSizeFromInfo(std::string_view infoText) {
  std::string text(infoText.substr(0, infoText.find('\0')));
  if (std::size_t close = text.rfind(')'); close != std::string::npos) text.resize(close);
  std::size_t open = text.rfind('(');
  if (open == std::string::npos) return 0;
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view part = std::string_view(text).substr(open);

  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  long long number = std::strtoll(text.c_str() + open + 1, nullptr, 10);
  // A number past what any file holds gives no percentage rather than a wrong one.
  if (errno == ERANGE || number <= 0) return 0;
  // "bytes" must be tested before "k", or the "k" of "Kbytes" would multiply the number by 1024.
  if (part.find("bytes") != std::string_view::npos) return static_cast<ByteCount>(number);
  if (part.find('k') != std::string_view::npos && number <= std::numeric_limits<long long>::max() / 1024)
    return static_cast<ByteCount>(number) * 1024;
  return 0;
}

uint16_t PercentDone(ByteCount bytes, ByteCount expectedSize) {
  if (bytes == 0 || expectedSize == 0) return 0;
  // bytes * 100 could wrap for counts near 2^64: divide first when it would.
  ByteCount percent = bytes <= std::numeric_limits<ByteCount>::max() / 100 ? bytes * 100 / expectedSize
                                                                           : bytes / expectedSize * 100;
  // Without the cap the cast would wrap: 1000 bytes of an expected 1 is 100000 percent, which
  // would become 34464.
  return percent > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(percent);
}

int BarWidth(int clientWidth) { return clientWidth > 0 ? clientWidth - clientWidth % 100 : 0; }

// A client width of 257 gives a bar of 200, two pixels for each percent, so 37 percent fills 74
// with no rounding.
int BarFillWidth(int clientWidth, uint16_t percentDone) {
  int width = BarWidth(clientWidth);
  if (percentDone >= 100) return width;
  if (percentDone >= 1) return width / 100 * percentDone;
  return 0;
}

void ShowTransferDialog(int direction, std::string_view info, bool quiet, ByteCount expectedSize) {
  TransferProgress& p = transferProgress;
  p.direction = direction;
  p.shownCount.clear();
  if (!settings.HASH || quiet) {
    p.progressText = ProgressTarget::MainField;
    return;
  }
  // One dialog at a time: a second opening starts it afresh.
  if (p.transferDialog) closeDialog(0, false);
  ProgressPort& view = progressPort();
  view.openDialog(direction, p.savedDialogRect);
  p.transferDialog = true;
  view.setInfoText(p.batchPosition.empty() ? info : "File " + p.batchPosition + ": " + std::string(info));
  p.percentDone = 0;
  // An empty barText makes the first count draw the bar even when it is still at 0 percent.
  p.barText.clear();
  p.expectedSize = expectedSize != 0 ? expectedSize : ExpectedSizeFromInfo(info);
  p.progressText = ProgressTarget::DialogCount;
  p.sizeProcs = p.expectedSize > 0;
  view.setBarShown(p.sizeProcs);
}

void UpdateTransferProgress(ByteCount bytes) {
  TransferProgress& p = transferProgress;
  if (p.progressText == ProgressTarget::None) return;
  // Room for the 20 digits of the largest 64-bit count and the end mark; a count of 0 leaves the
  // text empty.
  char text[24] = "";
  if (bytes) std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  p.shownCount = text;
  if (p.progressText == ProgressTarget::MainField) {
    progressPort().setProgressField(p.direction, p.shownCount);
    return;
  }
  progressPort().setByteCount(p.shownCount);
  if (p.sizeProcs && bytes && p.expectedSize > 0) {
    uint16_t percent = PercentDone(bytes, p.expectedSize);
    // The bar is drawn again only when it changes, not for every chunk.
    if (percent != p.percentDone || p.barText.empty()) showBar(percent);
  }
}

void CloseTransferDialog() { closeDialog(0, false); }

void TransferDialogClosing(int button) { closeDialog(button, true); }

// The flags are raised before the blocking call is broken, so code that resumes from it already
// finds them set.
void CancelTransfer() {
  control.cancelFlag = 1;
  transferProgress.batchCancelled = true;
  if (winsock::WSAIsBlocking()) winsock::WSACancelBlockingCall();
}

std::string FormatTransferReport(const char* verb, ByteCount bytes, uint32_t startTick,
                                 uint32_t endTick, int failed) {
  // Unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 10 is 16 ms.
  uint32_t elapsed = endTick - startTick;
  // The floor of 0.1 s keeps the division below from dividing by zero.
  if (elapsed < 100) elapsed = 100;
  float secs = 0.001f * static_cast<float>(elapsed);
  // 1000 bytes in 1 s stay at 8000.00 bits/sec; 10240 bytes in 1 s are 81920 bits, above the
  // limit, and show as 10.00 Kbytes/sec.
  float rate = static_cast<float>(bytes) * 8.0f / secs;
  const char* unit = "bit";
  if (rate > 10000) {
    // Whole kilobytes would show 191 bytes in 0.1 s as 0.00 Kbytes/sec.
    rate = static_cast<float>(bytes) / 1024.0f / secs;
    unit = "Kbyte";
  }
  char line[kLogFormatSize];
  std::snprintf(line, sizeof line, "%s %lld bytes in %.1lf secs, (%.2f %ss/sec), transfer %s", verb,
                static_cast<long long>(bytes), static_cast<double>(secs), static_cast<double>(rate),
                unit, failed ? "failed" : "succeeded");
  return line;
}

std::string ReportTransfer(const char* verb, ByteCount bytes, uint32_t startTick, uint32_t endTick,
                           int failed) {
  std::string line = FormatTransferReport(verb, bytes, startTick, endTick, failed);
  LogLine(line);
  // With no expected size, a later count no longer moves the bar of a dialog that is still open.
  transferProgress.expectedSize = 0;
  return line;
}

void SoundTransferDone(bool quiet) {
  if (settings.BELL && !quiet) promptPort().beep(0);
}

void SoundTransferWarning(bool quiet) {
  if (settings.BELL && !quiet) promptPort().beep(MB_ICONEXCLAMATION);
}
