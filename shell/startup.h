// Program start-up and shutdown, the parts that decide something: the
// command-line options, the program files and settings, the start-up profile,
// the window placement and what the main window is asked to do first. The
// window layer shows what this plans.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ferrix_version.h"
#include "listing/file_pane.h"
#include "platform/command_words.h"
#include "ports/commands.h"

constexpr const char* kProgramName = "Ferrix";
constexpr const char* kProgramVersion = FERRIX_VERSION;
constexpr const char* kProgramNotice = "an FTP client for the Linux desktop";
constexpr std::size_t kMaxCommandLineTransfer = 3;  // a shorter rest is no transfer

struct WindowPlacement {
  int left = 10, top = 10, width = 500, height = 440;
  bool operator==(const WindowPlacement&) const = default;
};

enum class StartShow { Normal, Minimized, Maximized };

struct StartupState {
  std::string localDirectory;        // the working directory at start-up; the local pane starts there
  uint16_t commandLineTransfer = 0;  // 1 when the rest of the command line is a transfer
  WindowPlacement placement;
  uint16_t baseUnitX = 0, baseUnitY = 0;  // the system's dialog base units
};
extern StartupState startup;

// What the window layer does once the settings are read.
struct StartupPlan {
  CommandWords rest;          // the command line's words behind the options
  WindowPlacement placement;  // from LOC
  StartShow show = StartShow::Normal;
  int command = 0;            // 7654 (argument: rest), 9000, or 0 for nothing
};

// WSAStartup; on failure a message box with the error text, and its code.
int StartWinsock();
void SetDialogBaseUnits(uint16_t x, uint16_t y);
// The options "-i" (only as the first word) and "-p" (-I, -P too), each
// followed by its value, and the words behind them.
struct StartupOptions {
  bool iniGiven = false;
  std::string iniFile;  // the word behind -i; empty when none followed
  std::string profile;  // the word behind -p, empty when none
  CommandWords rest;
};
StartupOptions ParseStartupOptions(const CommandWords& words);
// The options, the program files, the settings of _config_ and the start-up
// profile; returns the words that follow the options.
CommandWords LoadProgramSettings(const CommandWords& words);

// What the program answers without starting: "--help" or "-h" (the usage on
// standard output, status 0), "--version" (name and version, status 0), and
// any other single word beginning with "-" that is no transfer (the usage on
// standard error, status 2). Each only as the whole rest behind the options,
// so every transfer line keeps its meaning.
enum class ProgramInfoKind { None, Help, Version, BadOption };
struct ProgramInfo {
  ProgramInfoKind kind = ProgramInfoKind::None;
  int exitStatus = 0;
  bool toStandardError = false;
  std::string text;
};
ProgramInfo ProgramInfoFor(const CommandWords& words);
extern const char* const kProgramUsage;
// LOC's four comma-separated numbers over the given placement; parts that are
// missing or hold no number keep what they had.
WindowPlacement ParseWindowPlacement(std::string_view loc, WindowPlacement placement);
WindowPlacement ReadWindowPlacement();
// Everything start-up decides before the window shows: settings, placement,
// how to show, the first command; records the start directory.
StartupPlan PrepareStartup(const CommandWords& words, bool minimizedRequested);
// Shows the window through showWindow, logging the banner before a normal or
// maximised window and after a minimised one.
void ShowWithBanner(StartShow show, const std::function<void(StartShow)>& showWindow);
void LogStartupBanner();

// Closes the data and listen sockets, sends QUIT on an open control connection
// and closes it, stops WinSock and empties the listing cache. The screen
// frees its fonts afterwards.
void ShutdownProgram();
// A stand-in for ClearListingCache at shutdown (tests); nullptr restores it.
void SetShutdownListingCacheClear(void (*clearListingCache)());

void ResetStartup();
