// Timers and the millisecond tick count. The program drives timers from its
// event loop; tests drive them from a clock they advance, so a time-out of a
// minute is tested in microseconds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace platform {

class TimerService {
 public:
  virtual ~TimerService() = default;
  // Start (or restart) timer `id`; `onTick` runs every `periodMs` until killed.
  virtual void setTimer(int id, uint32_t periodMs, std::function<void()> onTick) = 0;
  virtual void killTimer(int id) = 0;
  virtual bool isRunning(int id) const = 0;
  // Milliseconds since some fixed start, wrapping at 32 bits.
  virtual uint32_t tickCount() const = 0;
  // Fire the timers that are due; the polling wait calls it between slices.
  virtual void runDue() {}
};

void InstallTimerService(TimerService* service);  // nullptr restores the steady-clock one
TimerService& Timers();
uint32_t GetTickCount();

// Timers on a clock: the steady clock, or one that a test moves with advance().
class ClockTimerService : public TimerService {
 public:
  enum class Clock { Steady, Manual };
  explicit ClockTimerService(Clock clock = Clock::Steady);
  void setTimer(int id, uint32_t periodMs, std::function<void()> onTick) override;
  void killTimer(int id) override;
  bool isRunning(int id) const override;
  uint32_t tickCount() const override;
  void runDue() override;
  // Manual clock only: move time forward, firing each due tick in order.
  void advance(uint32_t ms);

 private:
  struct Timer {
    uint32_t periodMs;
    uint64_t due;
    std::function<void()> onTick;
  };
  uint64_t now() const;
  Clock clock_;
  uint64_t manualNow_ = 0;
  std::map<int, Timer> timers_;
};

}  // namespace platform
