// The main window's pop-up menu "FTP Menu" and the accelerator table "ACCEL",
// as data the window builds its menu and keys from.
#pragma once

#include <span>

#include "ports/commands.h"

enum class MenuItemKind { Title, Separator, SubMenu, EndSubMenu, Command };

struct MenuItem {
  MenuItemKind kind;
  const char* text;  // "" for separators and sub-menu ends
  int command;       // 0 when the item sends none
};

// In menu order; a sub-menu's items stand between its SubMenu and EndSubMenu.
constexpr MenuItem kFtpMenu[] = {
    {MenuItemKind::Title, "FTP Menu", 0},
    {MenuItemKind::Separator, "", 0},
    {MenuItemKind::SubMenu, "&Connection", 0},
    {MenuItemKind::Command, "&Connect", kMenuConnectCommand},
    {MenuItemKind::Command, "C&lose", kMenuCloseCommand},
    {MenuItemKind::Separator, "", 0},
    {MenuItemKind::Command, "E&xit", kExitCommand},
    {MenuItemKind::EndSubMenu, "", 0},
    {MenuItemKind::SubMenu, "&FTP Commands", 0},
    {MenuItemKind::Command, "CWD", kCwdCommand},
    {MenuItemKind::Command, "PWD", kPwdCommand},
    {MenuItemKind::Command, "HELP", kFtpHelpCommand},
    {MenuItemKind::Command, "SYST", kSystCommand},
    {MenuItemKind::Command, "SITE", kSiteCommand},
    {MenuItemKind::Command, "QUOTE", kQuoteCommand},
    {MenuItemKind::Separator, "", 0},
    {MenuItemKind::Command, "LIST", kListCommand},
    {MenuItemKind::Command, "NLST", kNlstCommand},
    {MenuItemKind::Separator, "", 0},
    {MenuItemKind::Command, "RETR", kRetrCommand},
    {MenuItemKind::Command, "STOR", kStorCommand},
    {MenuItemKind::EndSubMenu, "", 0},
    {MenuItemKind::Command, "&Associate...", kAssociateCommand},
    {MenuItemKind::Command, "&Options...", kMenuOptionsCommand},
    {MenuItemKind::Command, "&Show log...", kShowLogCommand},
    {MenuItemKind::Command, "&Help", kHelpCommand},
    {MenuItemKind::Command, "A&bout", kMenuAboutCommand},
};

// A key of the accelerator table: a typed character, or a letter with Alt.
struct Accelerator {
  char key;
  bool alt;  // false: the character as typed ("<", ">")
  int command;
};

constexpr Accelerator kAccelerators[] = {
    {'<', false, kReceiveFilesCommand}, {'>', false, kSendFilesCommand}, {'A', true, kAboutCommand},
    {'C', true, kConnectCommand},       {'H', true, kHelpCommand},       {'L', true, kLogWindowCommand},
    {'N', true, kCancelCommand},        {'O', true, kOptionsCommand},    {'R', true, kReceiveFilesCommand},
    {'S', true, kSendFilesCommand},     {'X', true, kExitCommand},
};

// The command of a typed character or an Alt+letter; 0 when none.
constexpr int AcceleratorCommand(char key, bool alt) {
  if (alt && key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
  for (const Accelerator& a : kAccelerators)
    if (a.key == key && a.alt == alt) return a.command;
  return 0;
}
