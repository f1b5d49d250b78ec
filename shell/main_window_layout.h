// Where the main window's controls go, and how the keyboard moves between
// them: the layout as a function of the client size, the decision whether a
// size change lays out at all, the Tab order, the mask fields' rules and the
// help a control asks for. Pure: the window layer applies what they return.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/control_table.h"

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Two corners, as the bevels are drawn between them.
struct Corners {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Corners&) const = default;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct CaptionLabel {
  const char* text;
  int x, y;
  bool operator==(const CaptionLabel& other) const {
    return std::string_view(text) == other.text && x == other.x && y == other.y;
  }
};

struct LayoutInput {
  int width = 0, height = 0;                 // the client area
  uint16_t baseUnitX = 0, baseUnitY = 0;     // the system's dialog base units
  bool alternate = false;                    // LAYOUT: the local pane above the remote pane
  bool buttonsOnTop = false;                 // BONTOP: the command button row at the top
};
// The client size with the start-up base units and the settings in force.
LayoutInput CurrentLayoutInput(int width, int height);

struct MainWindowLayout {
  std::array<Rect, kControlCount> controls;
  const char* sendCaption;     // texts of the two transfer buttons for this layout
  const char* receiveCaption;
  std::array<CaptionLabel, 2> labels;  // "Local System", "Remote System"
  bool paneFrames;                     // the standard layout's two grooves
  std::array<Corners, 2> paneFrame;    // local, remote
  Corners statusFrame;  // around the status lines and their scroll bar; a double click in it opens the log
  uint16_t unitX, unitY;  // the layout units after shrinking for a small window
};

// Smallest client size laid out; a smaller window is laid out as if it were this big.
constexpr int kMinLayoutWidth = 200;
constexpr int kMinLayoutHeight = 100;
// The layout units shrink until this many dialog units fit the client area.
constexpr int kMinDialogUnitsWide = 240;
constexpr int kMinDialogUnitsHigh = 200;

MainWindowLayout LayoutControls(const LayoutInput& input);

// How the window was resized, as the size message gives it.
enum class SizeType : uint8_t { Restored = 0, Minimized = 1, Maximized = 2 };
struct LayoutSize {
  int width = 0, height = 0;
  bool operator==(const LayoutSize&) const = default;
};
// Whether a size change lays the controls out again. The caller starts the
// stored size at the window's outer size so that the first one always does.
bool ShouldRelayout(SizeType type, LayoutSize newSize, LayoutSize storedSize, bool layoutInProgress);

// Which controls can take the focus now: visible and enabled.
using FocusableControls = std::bitset<kControlCount>;
// The control Tab (or Shift+Tab when backward) moves the focus to from
// `current`: the next control with a tab stop that can take the focus,
// wrapping at both ends; `current` itself when no other can. -1 when
// `current` has no tab stop, so the key is ignored.
int NextTabControl(int current, bool backward, const FocusableControls& focusable);

// What a mask field keeps when it loses the focus or takes Enter: the text
// cut to the mask's size; an empty local mask becomes "*.*".
std::string MaskFromField(int control, std::string_view text);
// What Enter in a mask field does after keeping its text.
enum class MaskEnter : uint8_t { None, RefillLocalPane, RelistRemote };
MaskEnter MaskEnterAction(int control);

// F1 opens the help contents; Ctrl+F1 the topic of the focused control.
struct HelpRequest {
  bool contents;         // true: the contents; false: the topic below
  uint32_t helpContext;
  bool operator==(const HelpRequest&) const = default;
};
HelpRequest HelpForF1(int control, bool ctrlHeld);
