#include "platform/timer_service.h"

#include <chrono>
#include <vector>

namespace platform {
namespace {
TimerService* installed = nullptr;
}

void InstallTimerService(TimerService* service) { installed = service; }

TimerService& Timers() {
  static ClockTimerService steady;
  return installed ? *installed : steady;
}

uint32_t GetTickCount() { return Timers().tickCount(); }

ClockTimerService::ClockTimerService(Clock clock) : clock_(clock) {}

uint64_t ClockTimerService::now() const {
  if (clock_ == Clock::Manual) return manualNow_;
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ClockTimerService::setTimer(int id, uint32_t periodMs, std::function<void()> onTick) {
  timers_[id] = Timer{periodMs, now() + periodMs, std::move(onTick)};
}

void ClockTimerService::killTimer(int id) { timers_.erase(id); }

bool ClockTimerService::isRunning(int id) const { return timers_.count(id) != 0; }

uint32_t ClockTimerService::tickCount() const { return static_cast<uint32_t>(now()); }

void ClockTimerService::runDue() {
  // A tick may kill or restart any timer, so look each one up again after it ran.
  uint64_t t = now();
  std::vector<int> due;
  for (auto& [id, timer] : timers_)
    if (timer.due <= t) due.push_back(id);
  for (int id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.due > t) continue;
    it->second.due += it->second.periodMs ? it->second.periodMs : 1;
    auto tick = it->second.onTick;  // the callback may erase the timer
    if (tick) tick();
  }
}

void ClockTimerService::advance(uint32_t ms) {
  // Step from one due time to the next so each tick sees its own moment.
  uint64_t target = manualNow_ + ms;
  for (;;) {
    uint64_t next = target;
    for (auto& [id, timer] : timers_)
      if (timer.due < next) next = timer.due;
    manualNow_ = next;
    runDue();
    if (next >= target) break;
  }
}

}  // namespace platform
