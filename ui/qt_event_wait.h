// The program's blocking wait and timers: a blocked socket call runs a nested
// Qt event loop, woken by a socket notifier, so windows repaint, timers fire
// and a click can cancel the call, at no CPU cost while idle.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "platform/blocking_wait.h"
#include "platform/timer_service.h"

class QtBlockingWait : public winsock::BlockingWait {
 public:
  bool wait(int fd, winsock::WaitFor what) override;
  void cancel() override;
  void yield() override;
  void waitForEvents() override;

 private:
  QEventLoop* loop_ = nullptr;
  bool cancelled_ = false;
};

class QtTimerService : public platform::TimerService {
 public:
  QtTimerService();
  ~QtTimerService() override;
  void setTimer(int id, uint32_t periodMs, std::function<void()> onTick) override;
  void killTimer(int id) override;
  bool isRunning(int id) const override;
  uint32_t tickCount() const override;

 private:
  std::map<int, std::unique_ptr<QTimer>> timers_;
};
