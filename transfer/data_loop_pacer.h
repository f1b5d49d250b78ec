// What a data loop does between chunks: it lets the program's events run
// and shows the byte count, both by elapsed time, never per chunk.
#pragma once

#include <cstdint>

#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "transfer/transfer_progress.h"

class DataLoopPacer {
 public:
  // Running the events per chunk costs most of the throughput.
  static constexpr uint32_t kYieldIntervalMs = 15;
  // Each new count repaints the progress display; ten a second reads as smooth.
  static constexpr uint32_t kProgressIntervalMs = 100;
  // Even the clock costs a little at small block sizes: read it every few chunks.
  static constexpr unsigned kChunksPerClockRead = 8;

  DataLoopPacer() : start_(platform::GetTickCount()), lastYield_(start_), lastShown_(start_) {}

  uint32_t start() const { return start_; }

  void afterChunk(uint32_t total) {
    if (++chunks_ % kChunksPerClockRead != 0) return;
    uint32_t now = platform::GetTickCount();
    if (now - lastYield_ < kYieldIntervalMs) return;
    lastYield_ = now;
    if (now - lastShown_ >= kProgressIntervalMs) {
      lastShown_ = now;
      UpdateTransferProgress(total);
    }
    winsock::CurrentBlockingWait().yield();
  }

 private:
  uint32_t start_, lastYield_, lastShown_;
  unsigned chunks_ = 0;
};
