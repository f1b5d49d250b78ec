// Where a blocking socket call spends its wait. The program installs one that
// runs its event loop meanwhile; tests install the polling one with a hook that
// plays scripted events (a tick of the reply timer, a cancel).
#pragma once

#include <functional>

namespace winsock {

enum class WaitFor { Read, Write };

class BlockingWait {
 public:
  virtual ~BlockingWait() = default;
  // Wait until the descriptor is ready, running the program's events meanwhile.
  // Returns false when the wait was cancelled or can no longer go on.
  virtual bool wait(int fd, WaitFor what) = 0;
  // Ask the wait in progress to return false; called from inside the events it runs.
  virtual void cancel() = 0;
  // Run the events that are pending, without waiting (the program's Yield).
  virtual void yield() = 0;
  // Sleep until events come, then run them: the wait of a caller that loops
  // until the events it runs have changed something. Costs no CPU while idle.
  virtual void waitForEvents() = 0;
};

void InstallBlockingWait(BlockingWait* wait);  // nullptr restores the plain polling wait
BlockingWait& CurrentBlockingWait();

// poll() in short slices; between slices it fires due timers of the installed
// timer service and then calls the hook.
class PollBlockingWait : public BlockingWait {
 public:
  explicit PollBlockingWait(std::function<void()> hook = {}, int sliceMs = 10);
  bool wait(int fd, WaitFor what) override;
  void cancel() override;
  void yield() override;
  void waitForEvents() override;  // one slice of sleep, then yield()
  void setHook(std::function<void()> hook) { hook_ = std::move(hook); }

 private:
  std::function<void()> hook_;
  int sliceMs_;
  bool cancelled_ = false;
};

}  // namespace winsock
