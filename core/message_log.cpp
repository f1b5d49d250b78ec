/*
 * Keeps the newest lines in the global messageLog and passes each to the status lines, the log
 * window when open, and an optional mirror file. LogPrintf formats into LogLine, which drops
 * debugging lines and hands the rest to AppendLogLine; calling AppendLogLine directly skips that
 * filter. Slot 0 is the oldest line, and shownSlot remembers which one the status lines show.
 */
#include "core/message_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config_store.h"
#include "core/prompts.h"
#include "ports/status_port.h"

MessageLog messageLog;

namespace {

// With FERRIX_LOG naming a file, every line that reaches the log is appended
// there too, so an unattended transfer can be followed.
// Opened at the first line after start (or a reset).
struct LogMirror {
  FILE* file = nullptr;
  bool opened = false;
};
LogMirror mirror;

FILE* mirrorFile() {
  if (!mirror.opened) {
    // Set before the attempt, so a missing name or a failed open is not tried again for each line.
    mirror.opened = true;
    const char* path = std::getenv("FERRIX_LOG");
    mirror.file = path && *path ? std::fopen(path, "a") : nullptr;
    if (mirror.file) std::setvbuf(mirror.file, nullptr, _IOLBF, 0);
  }
  return mirror.file;
}

}  // namespace

void LogLine(std::string_view text) {
  if (settings.VERBOSE == 0 && !text.empty() && text.front() == '[') return;
  AppendLogLine(text);
}

void LogPrintf(const char* format, ...) {
  char line[kLogFormatSize];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);  // a longer line is cut, never overrun
  va_end(args);
  if (n < 0) return;
  LogLine(line);
}

int AppendLogLine(std::string_view text) {
  MessageLog& log = messageLog;
  int slot;
  if (log.lineCount == kLogSlots) {
    // A full log drops its oldest line by moving the other 59 down one slot, so indexes stay in
    // age order and lineCount stays at 60.
    std::memmove(log.logLines[0], log.logLines[1], sizeof log.logLines[0] * (kLogSlots - 1));
    slot = kLogSlots - 1;
  } else {
    slot = log.lineCount++;
  }
  // Only the kept copy is cut to 99 bytes; the log window and the mirror get the full text.
  size_t n = text.size() < kLogSlotSize - 1 ? text.size() : kLogSlotSize - 1;
  std::memcpy(log.logLines[slot], text.data(), n);
  log.logLines[slot][n] = '\0';

  StatusPort& s = statusPort();
  if (s.logWindowOpen()) s.addLogWindowLine(text);
  s.setNewestStatus(log.logLines[slot]);
  if (slot != 0) s.setPreviousStatus(log.logLines[slot - 1]);
  log.shownSlot = static_cast<int16_t>(slot);

  if (FILE* f = mirrorFile()) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fputc('\n', f);
  }
  return slot;
}

void ScrollStatusLines(int delta) {
  MessageLog& log = messageLog;
  int slot = log.shownSlot + delta;
  // Slot 1 is the lowest, since slot - 1 supplies the previous line.
  if (slot < 1) {
    log.shownSlot = 1;
    return;
  }
  if (slot > log.lineCount - 1) {
    log.shownSlot = static_cast<int16_t>(log.lineCount - 1);
    return;
  }
  log.shownSlot = static_cast<int16_t>(slot);
  statusPort().setNewestStatus(log.logLines[slot]);
  statusPort().setPreviousStatus(log.logLines[slot - 1]);
}

bool WriteMessageLog(const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) return false;
  for (int i = 0; i < messageLog.lineCount; ++i) std::fprintf(f, "%s\n", messageLog.logLines[i]);
  // Buffered text may be written out only at the close, so a failure there counts as well.
  return std::fclose(f) == 0;
}

void SaveMessageLog() {
  if (PromptForText(&inputText, "Enter name for log file:") == 0) return;
  WriteMessageLog(inputText.c_str());
}

void ResetMessageLog() {
  std::memset(&messageLog, 0, sizeof messageLog);
  if (mirror.file) std::fclose(mirror.file);
  mirror = LogMirror{};
}
