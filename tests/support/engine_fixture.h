// A fresh engine for each test: every subsystem's state reset, an INI file in
// a temporary directory, a fake screen, and timers on a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "tests/support/fake_screen.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log ring's lines, oldest first.
  std::vector<std::string> logLines() const;
  // Runs between the slices of every blocking wait (after due timers fired).
  void onEachWait(std::function<void()> hook) { waitHook_ = std::move(hook); }
  void writeIni(const std::string& text);
  std::string readFile(const std::string& path) const;
  // TMPDIR points at dir until the test ends, so temporary files stay in it.
  void temporaryFilesInDir();

  std::string dir;   // a temporary directory, removed afterwards
  FakeScreen fake;
  platform::ClockTimerService clock{platform::ClockTimerService::Clock::Manual};
  winsock::PollBlockingWait wait{[this] {
                                   if (waitHook_) waitHook_();
                                 },
                                 1};

 private:
  std::function<void()> waitHook_;
  std::optional<std::string> savedConfigHome_;
  bool tmpdirSet_ = false;
  bool hadTmpdir_ = false;
  std::string savedTmpdir_;
};

// Checks on the message log; a pattern is a regular expression that must
// match a whole line.
bool LogHas(const std::string& pattern);
int LogCount(const std::string& pattern);
// Lines matching the patterns in this order, others allowed between.
void ExpectLogInOrder(const std::vector<std::string>& patterns);
