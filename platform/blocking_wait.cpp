/*
 * Keeps the program's events running while a socket call waits: the descriptor is polled in
 * slices, and after each slice without readiness the due timers and then the hook run, from where
 * cancel() can end the wait.
 */
#include "platform/blocking_wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/timer_service.h"

namespace winsock {
namespace {
BlockingWait* installed = nullptr;
}

void InstallBlockingWait(BlockingWait* wait) { installed = wait; }

BlockingWait& CurrentBlockingWait() {
  static PollBlockingWait plain;
  return installed ? *installed : plain;
}

PollBlockingWait::PollBlockingWait(std::function<void()> hook, int sliceMs)
    : hook_(std::move(hook)), sliceMs_(sliceMs) {}

bool PollBlockingWait::wait(int fd, WaitFor what) {
  // A cancel left over from before this wait is dropped, so only one made by the events run below
  // ends it.
  cancelled_ = false;
  pollfd p{fd, static_cast<short>(what == WaitFor::Read ? POLLIN : POLLOUT), 0};
  for (;;) {
    int rc = ::poll(&p, 1, sliceMs_);
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
    yield();
    if (cancelled_) {
      cancelled_ = false;
      return false;
    }
  }
}

void PollBlockingWait::cancel() { cancelled_ = true; }

void PollBlockingWait::waitForEvents() {
  ::poll(nullptr, 0, sliceMs_);
  yield();
}

void PollBlockingWait::yield() {
  platform::Timers().runDue();
  if (hook_) hook_();
}

}  // namespace winsock
