// What the command-line transfer puts in front of the window's prompts while
// it runs: every box also goes to standard error (and only there when nobody
// can answer it). Everything else passes through unchanged.
#pragma once

#include <string>

#include "ports/prompt_port.h"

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
