// A clock for the data loops' pacing: every reading of the tick count is
// 100 ms after the one before, so a loop shows its count and lets events
// run at its first chance (every few chunks) whatever the real speed. The
// timers do not move with it.
#pragma once

#include <cstdint>

#include "platform/timer_service.h"

class SteppingClock : public platform::ClockTimerService {
 public:
  SteppingClock() : ClockTimerService(Clock::Manual) {}
  uint32_t tickCount() const override { return reads_ += 100; }

 private:
  mutable uint32_t reads_ = 0;
};
