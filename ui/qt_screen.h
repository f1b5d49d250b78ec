// The engine's prompt port on Qt: prompts as the input dialogs, message
// boxes, help and the beep. Without a person to answer (no display, or the
// offscreen and minimal platforms) nothing modal is shown: prompts are
// cancelled and message boxes go to standard error with their safe answer.
#pragma once

#include <optional>

#include "ports/prompt_port.h"

class QtScreen : public PromptPort {
 public:
  int runPrompt(PromptKind kind, std::string_view question, std::string_view initial,
                uint16_t helpTopic, std::string& answer) override;
  int messageBox(std::string_view text, std::string_view caption, unsigned flags) override;
  bool canAsk() const override;
  void beep(unsigned type) override;
  int showHelp(unsigned topic) override;
  int runHostDialog() override;

  // Tests drive the dialogs on the offscreen platform.
  void setCanAsk(std::optional<bool> can) { canAskOverride_ = can; }

 private:
  std::optional<bool> canAskOverride_;
};

// Before QApplication: with no display and no platform chosen, run on the
// offscreen platform instead of aborting, and say so.
void ChooseOffscreenWithoutDisplay();
