// The main window's 43 child controls as one table: class, caption, id,
// style, help topic and role, in creation order. The window layer creates one
// widget per entry, in this order; the order is also the default Tab order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ports/commands.h"

enum class ControlClass : uint8_t { Static, ScrollBar, ListBox, PushButton, RadioButton, Edit };

// Our own style bits, named for what they ask of the widget.
enum ControlStyle : uint32_t {
  kTabStop = 1u << 0,            // in the Tab order
  kAlignLeft = 1u << 1,          // statics: text at the left
  kAlignRight = 1u << 2,         // statics: text at the right
  kNoWordWrap = 1u << 3,         // statics: one line, cut at the right
  kNoPrefix = 1u << 4,           // statics: "&" is shown, not a mnemonic
  kVertical = 1u << 5,           // scroll bars
  kNotify = 1u << 6,             // list boxes: tell the window of clicks and selection
  kSorted = 1u << 7,             // list boxes: entries kept in sorted order
  kNoIntegralHeight = 1u << 8,   // list boxes: exactly the given height
  kExtendedSelection = 1u << 9,  // list boxes: Shift and Ctrl select several
  kVerticalScroll = 1u << 10,
  kHorizontalScroll = 1u << 11,
  kUseTabStops = 1u << 12,       // list boxes: tabs in entries line up in columns
  kAutoHorizontalScroll = 1u << 13,  // edits: the text scrolls as it is typed
  kBorder = 1u << 14,
};

struct ControlDef {
  uint32_t helpContext;  // topic shown by Ctrl+F1 while the control has the focus
  ControlClass controlClass;
  const char* caption;   // initial text; nullptr for none
  int16_t id;            // command or notification number; -1 for none
  uint32_t style;        // ControlStyle bits
  const char* role;      // what the control is, in words; names controls without a caption
};

constexpr std::size_t kControlCount = 43;
// A control's place in the table as an index of the arrays that follow it.
constexpr std::size_t Index(int at) { return static_cast<std::size_t>(at); }
constexpr int16_t kNoControlId = -1;
// The mask fields send no command the window acts on; their ids name them.
constexpr int16_t kLocalMaskId = 926;
constexpr int16_t kRemoteMaskId = 930;

// Indices into the table.
enum ControlIndex : int {
  kLocalDirText = 0,
  kRemoteDirText = 1,
  kPreviousStatusLine = 2,
  kNewestStatusLine = 3,
  kSendCounter = 4,
  kReceiveCounter = 5,
  kStatusScrollBar = 6,
  kLocalDirListBox = 7,
  kLocalFileListBox = 8,
  kRemoteDirListBox = 9,
  kRemoteFileListBox = 10,
  kSendButton = 11,
  kReceiveButton = 12,
  kLocalColumnFirst = 13,  // change directory, make, remove, mask, view, run, rename, delete, refresh, listing
  kLocalMaskField = 16,
  kRemoteColumnFirst = 23,  // the same ten for the remote pane
  kRemoteMaskField = 26,
  kAsciiButton = 33,
  kBinaryButton = 34,
  kL8Button = 35,
  kConnectButton = 36,  // first of the command button row
  kCancelButton = 37,
  kLogWndButton = 38,
  kHelpButton = 39,
  kOptionsButton = 40,
  kAboutButton = 41,
  kExitButton = 42,
};
constexpr int kPaneColumnRows = 10;
// The mask field's row in a pane column; the rows above it stand beside the
// directory list, it and the rows below beside the file list.
constexpr int kMaskRow = 3;
constexpr int kCommandRowCount = 7;

namespace control_styles {
constexpr uint32_t kPathText = kAlignLeft | kNoWordWrap | kNoPrefix;
constexpr uint32_t kStatusText = kAlignLeft | kNoPrefix;
constexpr uint32_t kCounterText = kAlignRight | kNoPrefix;
constexpr uint32_t kPaneList = kNotify | kNoIntegralHeight | kExtendedSelection | kVerticalScroll | kTabStop;
constexpr uint32_t kDirList = kPaneList | kSorted;
constexpr uint32_t kFileList = kPaneList | kUseTabStops | kHorizontalScroll;
constexpr uint32_t kMask = kAutoHorizontalScroll | kBorder | kTabStop;
}  // namespace control_styles

inline constexpr std::array<ControlDef, kControlCount> ControlTable = [] {
  using enum ControlClass;
  using namespace control_styles;
  constexpr uint32_t kPush = kTabStop;
  return std::array<ControlDef, kControlCount>{{
      {140, Static, nullptr, kNoControlId, kPathText, "local directory"},
      {140, Static, nullptr, kNoControlId, kPathText, "remote directory"},
      {140, Static, nullptr, kNoControlId, kStatusText, "previous status line"},
      {140, Static, nullptr, kNoControlId, kStatusText, "newest status line"},
      {140, Static, nullptr, kNoControlId, kCounterText, "bytes sent"},
      {140, Static, nullptr, kNoControlId, kCounterText, "bytes received"},
      {10, ScrollBar, nullptr, kNoControlId, kVertical, "status lines scroll bar"},
      {180, ListBox, nullptr, kLocalDirListCommand, kDirList, "local directories"},
      {220, ListBox, nullptr, kLocalFileListCommand, kFileList | kSorted, "local files"},
      {180, ListBox, nullptr, kRemoteDirListCommand, kDirList, "remote directories"},
      {220, ListBox, nullptr, kRemoteFileListCommand, kFileList, "remote files"},
      {220, PushButton, "-->", kSendFilesCommand, kPush, "send selected local files"},
      {220, PushButton, "<--", kReceiveFilesCommand, kPush, "receive selected remote files"},
      {180, PushButton, "ChgDir", kLocalChgDirCommand, kPush, "local: change directory"},
      {180, PushButton, "MkDir", kLocalMkDirCommand, kPush, "local: make directory"},
      {180, PushButton, "RmDir", kLocalRmDirCommand, kPush, "local: remove directory"},
      {180, Edit, "*.*", kLocalMaskId, kMask, "local file mask"},
      {230, PushButton, "View", kLocalViewCommand, kPush, "local: view file"},
      {180, PushButton, "Exec", kLocalExecCommand, kPush, "local: run file"},
      {180, PushButton, "Rename", kLocalRenameCommand, kPush, "local: rename"},
      {180, PushButton, "Delete", kLocalDeleteCommand, kPush, "local: delete"},
      {180, PushButton, "Refresh", kLocalRefreshCommand, kPush, "local: refresh"},
      {180, PushButton, "DirInfo", kLocalDirInfoCommand, kPush, "local: directory listing"},
      {180, PushButton, "ChgDir", kRemoteChgDirCommand, kPush, "remote: change directory"},
      {180, PushButton, "MkDir", kRemoteMkDirCommand, kPush, "remote: make directory"},
      {180, PushButton, "RmDir", kRemoteRmDirCommand, kPush, "remote: remove directory"},
      {180, Edit, nullptr, kRemoteMaskId, kMask, "remote file mask"},
      {230, PushButton, "View", kRemoteViewCommand, kPush, "remote: view file"},
      {180, PushButton, "Exec", kRemoteExecCommand, kPush, "remote: run file"},
      {180, PushButton, "Rename", kRemoteRenameCommand, kPush, "remote: rename"},
      {180, PushButton, "Delete", kRemoteDeleteCommand, kPush, "remote: delete"},
      {180, PushButton, "Refresh", kRemoteRefreshCommand, kPush, "remote: refresh"},
      {180, PushButton, "DirInfo", kRemoteDirInfoCommand, kPush, "remote: directory listing"},
      // Not automatic: the window sets the mark from transferMode.
      {200, RadioButton, "ASCII", kAsciiModeCommand, 0, "transfer mode ASCII"},
      {200, RadioButton, "Binary", kBinaryModeCommand, 0, "transfer mode binary"},
      {200, RadioButton, "L 8", kL8ModeCommand, 0, "transfer mode L8"},
      {30, PushButton, "&Connect", kConnectCommand, kPush, "connect or close"},
      {10, PushButton, "Fuck It", kCancelCommand, kPush, "cancel the call in progress"},
      {230, PushButton, "&LogWnd", kLogWindowCommand, kPush, "show the Message Log window"},
      {10, PushButton, "&Help", kHelpCommand, kPush, "help contents"},
      {260, PushButton, "&Options", kOptionsCommand, kPush, "options"},
      {10, PushButton, "&About", kAboutCommand, kPush, "about Ferrix"},
      {10, PushButton, "E&xit", kExitCommand, kPush, "exit"},
  }};
}();

// What names the control to a screen reader: a button's caption (the screen
// drops its "&" mnemonics), else the role; an edit's or a static's text is
// its contents, not its name.
constexpr const char* AccessibleText(const ControlDef& def) {
  bool button = def.controlClass == ControlClass::PushButton || def.controlClass == ControlClass::RadioButton;
  return button && def.caption ? def.caption : def.role;
}
