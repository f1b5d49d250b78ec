#include "ui/qt_event_wait.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <chrono>

bool QtBlockingWait::wait(int fd, winsock::WaitFor what) {
  QEventLoop loop;
  QSocketNotifier notifier(static_cast<qintptr>(fd), what == winsock::WaitFor::Read
                                                         ? QSocketNotifier::Read
                                                         : QSocketNotifier::Write);
  bool ready = false;
  QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
    // Disable at once: a notifier left on would keep firing into outer loops.
    notifier.setEnabled(false);
    ready = true;
    loop.exit(0);
  });
  QEventLoop* outer = loop_;
  loop_ = &loop;
  cancelled_ = false;
  loop.exec();
  loop_ = outer;
  // After QCoreApplication::quit() every exec() returns at once without the
  // socket being ready: that counts as cancelled too.
  bool ok = ready && !cancelled_;
  cancelled_ = false;
  return ok;
}

void QtBlockingWait::cancel() {
  cancelled_ = true;
  if (loop_) loop_->exit(1);
}

void QtBlockingWait::yield() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Blocks in the event dispatcher until something comes (a socket, a timer, a
// posted event, input) and returns once it has run.
void QtBlockingWait::waitForEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QtTimerService::QtTimerService() = default;
QtTimerService::~QtTimerService() = default;

// Each id keeps its one QTimer, stopped and started again: the reply timer is
// set and killed around every exchange, and a timer deleted later would wait
// for the outermost event loop, which a long batch never returns to.
void QtTimerService::setTimer(int id, uint32_t periodMs, std::function<void()> onTick) {
  std::unique_ptr<QTimer>& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::CoarseTimer);
  }
  timer->stop();
  // A tick that sets its own timer again is still running: Qt keeps the slot
  // alive until it returns.
  QObject::disconnect(timer.get(), &QTimer::timeout, nullptr, nullptr);
  timer->setInterval(static_cast<int>(periodMs));
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onTick));
  timer->start();
}

void QtTimerService::killTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  it->second->stop();
  QObject::disconnect(it->second.get(), &QTimer::timeout, nullptr, nullptr);
}

bool QtTimerService::isRunning(int id) const {
  auto it = timers_.find(id);
  return it != timers_.end() && it->second->isActive();
}

uint32_t QtTimerService::tickCount() const {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
