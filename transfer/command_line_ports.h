// What the command-line transfer puts in front of the window's ports while
// it runs: every box also goes to standard error (and only there when nobody
// can answer it), and the log lines are watched for the one that tells what
// failed locally. Everything else passes through unchanged.
#pragma once

#include <string>

#include "ports/prompt_port.h"
#include "ports/status_port.h"

class CommandLineBoxes : public PromptPort {
 public:
  explicit CommandLineBoxes(PromptPort& inner) : inner_(inner) {}
  int runPrompt(PromptKind kind, std::string_view question, std::string_view initial,
                uint16_t helpTopic, std::string& answer) override;
  int messageBox(std::string_view text, std::string_view caption, unsigned flags) override;
  bool canAsk() const override { return inner_.canAsk(); }
  void beep(unsigned type) override { inner_.beep(type); }
  int showHelp(unsigned topic) override { return inner_.showHelp(topic); }
  int runHostDialog() override { return inner_.runHostDialog(); }

 private:
  PromptPort& inner_;
};

class FailureWatch : public StatusPort {
 public:
  explicit FailureWatch(StatusPort& inner) : inner_(inner) {}
  // From now on the first line that tells of a failure is kept.
  void watchTransfer();
  const std::string& failureLine() const { return failureLine_; }

  void setNewestStatus(std::string_view text) override;
  void setPreviousStatus(std::string_view text) override { inner_.setPreviousStatus(text); }
  bool logWindowOpen() const override { return inner_.logWindowOpen(); }
  void addLogWindowLine(std::string_view text) override { inner_.addLogWindowLine(text); }
  void showLogWindow() override { inner_.showLogWindow(); }

 private:
  StatusPort& inner_;
  bool watching_ = false;
  std::string failureLine_;
};
