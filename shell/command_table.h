// The main window's commands as one table: every command number with where it
// comes from, its help topic, what it does while a network operation is in
// progress, and its action; and the one dispatch that every button, menu
// item, key and posted command ends in.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/command_words.h"
#include "ports/commands.h"

// What a command does while busyCount is above 0.
enum class WhenBusy : uint8_t {
  Ignored,  // dropped without a message
  Acts,     // the cancel command: acts at any time
  Aborts,   // takes the abort path
};

struct CommandRequest {
  int command;
  int notification;          // a list box's notification, else 0
  const CommandWords* words;  // the command line of 7654, else nullptr
};
using CommandAction = void (*)(const CommandRequest&);

struct CommandDef {
  int command;
  const char* source;  // the control, menu item or key that sends it; "none" when nothing does
  uint16_t helpTopic;  // of its prompt; 0 when it has none
  WhenBusy whenBusy;
  CommandAction action;
};

std::span<const CommandDef> CommandTable();
const CommandDef* FindCommand(int command);

// The main window's command: applies the busy rule and runs the command's
// action. Returns 1 when a command of the table ran, 0 when it was ignored
// or is no command of the table.
int DispatchCommand(int command, int notification = 0, const CommandWords* words = nullptr);

// State of the shell's commands.
struct ShellState {
  // What the command-line transfer of 7654 returned: 1 succeeded, 0 not (or none ran).
  int commandLineTransferResult = 0;
};
extern ShellState shellState;
void ResetShellState();

// Files dropped on the main window from the desktop's file manager, as local paths.
void FilesDropped(const CommandWords& paths);
// Enter in the remote mask field, when idle: the remote pane listed again.
void RefreshRemoteFromMask();

// The abort path: cancels what runs, closes every socket (QUIT on the control
// connection), and puts the window back to unconnected.
void AbortSession(int command);
