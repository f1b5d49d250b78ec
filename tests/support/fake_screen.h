// A screen for tests: records what the engine showed and answers prompts and
// message boxes from a script.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/prompts.h"
#include "ui/screen.h"

struct FakeScreen : Screen {
  struct Prompt {
    PromptKind kind;
    std::string question;
    std::string initial;
    uint16_t helpTopic;
  };
  struct Box {
    std::string text, caption;
    unsigned flags;
  };

  std::string newest, previous;
  bool logOpen = false;
  std::vector<std::string> logWindow;
  std::vector<Prompt> prompts;
  std::deque<std::optional<std::string>> answers;  // nullopt cancels
  std::vector<Box> boxes;
  std::deque<int> boxAnswers;
  std::vector<std::pair<int, bool>> enabled;
  std::string title;
  std::vector<unsigned> beeps;
  std::vector<unsigned> helpTopics;
  std::vector<int> commands;  // sent to the main window

  void setNewestStatus(std::string_view t) override { newest = t; }
  void setPreviousStatus(std::string_view t) override { previous = t; }
  bool logWindowOpen() const override { return logOpen; }
  void addLogWindowLine(std::string_view t) override { logWindow.emplace_back(t); }
  int runPrompt(PromptKind kind) override {
    prompts.push_back({kind, promptText, inputText, promptHelpTopic});
    if (answers.empty()) return 0;
    auto a = answers.front();
    answers.pop_front();
    if (!a) return 0;
    inputText = *a;
    return 1;
  }
  int messageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    boxes.push_back({std::string(text), std::string(caption), flags});
    if (boxAnswers.empty()) return IDOK;
    int a = boxAnswers.front();
    boxAnswers.pop_front();
    return a;
  }
  bool canAsk() const override { return true; }
  void enableCommand(int command, bool on) override { enabled.emplace_back(command, on); }
  void setMainTitle(std::string_view t) override { title = t; }
  void beep(unsigned type) override { beeps.push_back(type); }
  void sendCommand(int command) override { commands.push_back(command); }
  int showHelp(unsigned topic) override {
    helpTopics.push_back(topic);
    return 1;
  }
};
