// What a data loop does between chunks: it lets the program's events run
// and shows the byte count, both by elapsed time, never per chunk, and it
// watches for a data connection on which nothing moves for the session
// time-out, showing the count it went quiet at.
#pragma once

#include <cstdint>

#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "transfer/data_transfer.h"
#include "transfer/transfer_progress.h"

class DataLoopPacer {
 public:
  // Running the events per chunk costs most of the throughput.
  static constexpr uint32_t kYieldIntervalMs = 15;
  // Each new count repaints the progress display; ten a second reads as smooth.
  static constexpr uint32_t kProgressIntervalMs = 100;
  // Even the clock costs a little at small block sizes: read it every few chunks.
  static constexpr unsigned kChunksPerClockRead = 8;

  // A continued transfer shows its count from where it began.
  explicit DataLoopPacer(ByteCount shownFrom = 0)
      : shownFrom_(shownFrom),
        start_(platform::GetTickCount()),
        lastYield_(start_),
        lastShown_(start_),
        stall_(DataStallWatch::SessionLimitMs(), "data connection stalled: nothing moved for %u secs",
               [this] { showLatest(); }) {}

  uint32_t start() const { return start_; }
  // The stall time-out ended the loop's wait (it has logged so).
  bool stalled() const { return stall_.stalled(); }
  // Bytes moved that were not yet a chunk (a partial send of a buffer).
  void moved() { stall_.moved(); }

  void afterChunk(ByteCount total) {
    stall_.moved();
    latest_ = total;
    if (++chunks_ % kChunksPerClockRead != 0) return;
    uint32_t now = platform::GetTickCount();
    if (now - lastYield_ < kYieldIntervalMs) return;
    lastYield_ = now;
    if (now - lastShown_ >= kProgressIntervalMs) {
      lastShown_ = now;
      show(total);
    }
    winsock::CurrentBlockingWait().yield();
  }

 private:
  void show(ByteCount total) {
    shown_ = total;
    UpdateTransferProgress(shownFrom_ + total);
  }
  // A connection gone quiet shows what came before it, which the count by
  // time may not have shown yet.
  void showLatest() {
    if (latest_ != shown_) show(latest_);
  }

  ByteCount shownFrom_;
  ByteCount latest_ = 0, shown_ = 0;
  uint32_t start_, lastYield_, lastShown_;
  unsigned chunks_ = 0;
  DataStallWatch stall_;
};
