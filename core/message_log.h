// The message log: the last 60 lines in a fixed ring, shown in the main
// window's two status lines and in the Message Log window while it is open.
// Lines that begin with "[" are debugging lines, kept only with VERBOSE on.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int kLogSlots = 60;
constexpr int kLogSlotSize = 100;   // 99 characters and the terminating zero
constexpr int kLogFormatSize = 256;

struct MessageLog {
  char logLines[kLogSlots][kLogSlotSize];
  int16_t lineCount;
  int16_t shownSlot;
};
extern MessageLog messageLog;

void LogLine(std::string_view text);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int AppendLogLine(std::string_view text);
void ScrollStatusLines(int delta);
// Asks for a file name and writes the kept lines to it, oldest first.
void SaveMessageLog();
// Writes the kept lines to a file; false when it cannot be opened.
bool WriteMessageLog(const char* path);
void ResetMessageLog();
