// The window side for tests: records what the engine showed and answers
// prompts and message boxes from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/null_ports.h"

struct FakeScreen : StatusPort, PanePort, CommandPort, PromptPort, DialogPort {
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
  std::vector<std::pair<int, std::string>> captions;
  std::vector<std::pair<int, bool>> checked;
  std::string title;
  std::string localDir, remoteDir;
  std::string localMaskField, remoteMaskField;
  int listFontChanges = 0;
  std::optional<bool> acceptsDrops;
  std::vector<bool> busyChanges;
  std::vector<unsigned> beeps;
  std::vector<unsigned> helpTopics;
  std::vector<int> commands;  // sent to the main window
  int logWindowShown = 0;
  int hostDialogRuns = 0;
  std::deque<int> hostDialogAnswers;
  std::function<void()> hostDialogEdits;
  int mainWindowClosed = 0;
  int aboutShown = 0;
  int programOptionsRun = 0;
  // Plays the program options dialog; without it the dialog is cancelled.
  std::function<int()> programOptionsDialog;
  int relayouts = 0;
  int optionsMenuRuns = 0;
  int associationRuns = 0;
  std::function<int()> associationsDialog;

  void setNewestStatus(std::string_view t) override { newest = t; }
  void setPreviousStatus(std::string_view t) override { previous = t; }
  bool logWindowOpen() const override { return logOpen; }
  void addLogWindowLine(std::string_view t) override { logWindow.emplace_back(t); }
  void showLogWindow() override { ++logWindowShown; }

  void setLocalDirText(std::string_view t) override { localDir = t; }
  void setRemoteDirText(std::string_view t) override { remoteDir = t; }
  std::string maskFieldText(bool remote) const override { return remote ? remoteMaskField : localMaskField; }
  void applyListFont() override { ++listFontChanges; }
  void acceptDroppedFiles(bool accept) override { acceptsDrops = accept; }

  void enableCommand(int command, bool on) override { enabled.emplace_back(command, on); }
  // The state a command's control was last given, if any.
  std::optional<bool> lastEnabled(int command) const {
    std::optional<bool> state;
    for (const auto& [c, on] : enabled)
      if (c == command) state = on;
    return state;
  }
  void setCommandCaption(int command, std::string_view c) override { captions.emplace_back(command, c); }
  void setCommandChecked(int command, bool on) override { checked.emplace_back(command, on); }
  void setMainTitle(std::string_view t) override { title = t; }
  void busyChanged(bool busy) override { busyChanges.push_back(busy); }
  void sendCommand(int command) override { commands.push_back(command); }
  void closeMainWindow() override { ++mainWindowClosed; }

  int runPrompt(PromptKind kind, std::string_view question, std::string_view initial,
                uint16_t helpTopic, std::string& answer) override {
    prompts.push_back({kind, std::string(question), std::string(initial), helpTopic});
    if (answers.empty()) return 0;
    auto a = answers.front();
    answers.pop_front();
    if (!a) return 0;
    answer = *a;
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
  void beep(unsigned type) override { beeps.push_back(type); }
  int showHelp(unsigned topic) override {
    helpTopics.push_back(topic);
    return 1;
  }
  // The host dialog: `hostDialogEdits` acts as the user would (on
  // editProfile), then the next scripted answer ends it; IDCANCEL when none is left.
  int runHostDialog() override {
    ++hostDialogRuns;
    if (hostDialogEdits) hostDialogEdits();
    if (hostDialogAnswers.empty()) return IDCANCEL;
    int a = hostDialogAnswers.front();
    hostDialogAnswers.pop_front();
    return a;
  }

  int showAbout() override {
    ++aboutShown;
    return 1;
  }
  int runProgramOptions() override {
    ++programOptionsRun;
    return programOptionsDialog ? programOptionsDialog() : 0;
  }
  void relayoutMainWindow() override { ++relayouts; }
  void runOptionsMenu() override { ++optionsMenuRuns; }
  // Plays the associations dialog (it sees inputText); without it, cancelled.
  int runAssociations() override {
    ++associationRuns;
    return associationsDialog ? associationsDialog() : 0;
  }

  // Puts this in front of the engine for every port but progress.
  void install() {
    InstallStatusPort(this);
    InstallPanePort(this);
    InstallCommandPort(this);
    InstallPromptPort(this);
    InstallDialogPort(this);
  }
};
