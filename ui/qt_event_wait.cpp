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

void QtTimerService::setTimer(int id, uint32_t periodMs, std::function<void()> onTick) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(static_cast<int>(periodMs));
  timer->setTimerType(Qt::CoarseTimer);
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(onTick));
  timer->start();
  killTimer(id);
  timers_[id] = std::move(timer);
}

void QtTimerService::killTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  // The tick that kills or restarts its own timer is still running inside it.
  QTimer* old = it->second.release();
  old->stop();
  old->deleteLater();
  timers_.erase(it);
}

bool QtTimerService::isRunning(int id) const { return timers_.count(id) != 0; }

uint32_t QtTimerService::tickCount() const {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
