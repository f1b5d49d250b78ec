/*
 * Computes where the main window's controls, labels and frames go, and answers small questions
 * about its keyboard use. CurrentLayoutInput gathers the size, base units and settings, and
 * LayoutControls turns them into rectangles without reading global state. It picks the standard or
 * alternate arrangement, then adds the command buttons and the status frame, which depends on
 * rectangles already placed. Tab order, mask and F1 functions work on control indices, so they
 * rely on the order of ControlTable.
 */
#include "shell/main_window_layout.h"

#include <algorithm>

#include "core/config_store.h"
#include "listing/file_pane.h"
#include "core/prompts.h"
#include "shell/startup.h"

namespace {

// Layout units: four per base unit across, eight per base unit down.
struct Units {
  // The product comes before the division, so fractions are lost only once: with u = 7, dx(7) is
  // 49 / 4 = 12. Because each call rounds down, dx(a) + dx(b) can be a pixel less than dx(a + b).
  int u, v;
  int dx(int n) const { return n * u / 4; }
  int dy(int n) const { return n * v / 8; }
};

constexpr const char* kLocalCaption = "Local System";
constexpr const char* kRemoteCaption = "Remote System";
// The alternate layout puts "L 8" this far below the client area: it has no place there.
constexpr int kHiddenBelow = 10;
constexpr int kAlternateSlots = 11;
constexpr int kAlternateTransferSlot = 4;
// The gap between an alternate layout's lists and its button row.
constexpr int kButtonRowGap = 4;
// The status frame stands this far outside the status lines and their scroll bar.
constexpr int kStatusFrameMarginX = 5;
constexpr int kStatusFrameMarginY = 2;

void layOutStandard(MainWindowLayout& out, const Units& d, int W, int H, int T) {
  auto& c = out.controls;
  // The file lists start 83 units down and so end about 46 units above the bottom, just clear of
  // the counters at 42. With v = 16 and H = 480 the height is 480 - 258 = 222.
  int listHeight = H - d.dy(129);
  c[kLocalDirText] = {d.dx(7), T + d.dy(18), d.dx(100), d.dy(8)};
  c[kRemoteDirText] = {d.dx(136), T + d.dy(18), W - d.dx(146), d.dy(8)};
  c[kPreviousStatusLine] = {d.dx(10), T + H - d.dy(30), W - d.dx(27), d.dy(8)};
  c[kNewestStatusLine] = {d.dx(10), T + H - d.dy(22), W - d.dx(27), d.dy(8)};
  c[kSendCounter] = {d.dx(10), T + H - d.dy(42), d.dx(38), d.dy(8)};
  // One unit right of where "L 8" ends; at dx(196) the two overlapped by dx(1).
  c[kReceiveCounter] = {d.dx(197), T + H - d.dy(42), d.dx(38), d.dy(8)};
  c[kStatusScrollBar] = {W - d.dx(16), T + H - d.dy(30), d.dx(10), d.dy(16)};
  c[kLocalDirListBox] = {d.dx(7), T + d.dy(31), d.dx(75), d.dy(50)};
  c[kLocalFileListBox] = {d.dx(7), T + d.dy(83), d.dx(75), listHeight};
  c[kRemoteDirListBox] = {d.dx(136), T + d.dy(31), W - d.dx(171), d.dy(50)};
  c[kRemoteFileListBox] = {d.dx(136), T + d.dy(83), W - d.dx(171), listHeight};

  // Ten rows beside the lists: three from the top of the directory list, the
  // other seven from the top of the file list, closing up against the bottom
  // of the lists when the window is short.
  int bh = std::min((d.dy(50) + listHeight) / kPaneColumnRows, d.dy(14));
  int listsBottom = T + d.dy(31) + d.dy(50) + listHeight + d.dy(2);
  auto rowY = [&](int k) {
    // The second value in the min counts back from the bottom, so the last row always ends at
    // listsBottom or above. With v = 16, T = 0 and H = 300, bh is 14 and listsBottom 208: row 3
    // moves from 166 up to 110 and row 9 from 250 to 194. Rows 0 to 2 end at 104, so nothing
    // overlaps.
    if (k < kMaskRow) return T + d.dy(31) + k * bh;
    return std::min(T + d.dy(83) + (k - kMaskRow) * bh, listsBottom - (kPaneColumnRows - k) * bh);
  };
  for (int k = 0; k < kPaneColumnRows; ++k) {
    c[Index(kLocalColumnFirst + k)] = {d.dx(84), rowY(k), d.dx(27), bh};
    c[Index(kRemoteColumnFirst + k)] = {W - d.dx(33), rowY(k), d.dx(27), bh};
  }
  constexpr int kRenameRow = 6, kViewRow = 4;
  c[kSendButton] = {d.dx(116), rowY(kRenameRow), d.dx(14), bh};
  c[kReceiveButton] = {d.dx(116), rowY(kViewRow), d.dx(14), bh};

  const int modeX[] = {d.dx(58), d.dx(108), d.dx(158)};
  // Relies on the three mode buttons having consecutive indices.
  for (int i = 0; i < 3; ++i) c[Index(kAsciiButton + i)] = {modeX[i], T + H - d.dy(42), d.dx(39), d.dy(10)};

  out.sendCaption = "-->";
  out.receiveCaption = "<--";
  out.labels = {{{kLocalCaption, d.dx(7), T + d.dy(8)}, {kRemoteCaption, d.dx(136), T + d.dy(8)}}};
  out.paneFrames = true;
  int frameTop = T + d.dy(8) - d.dy(2);
  int frameBottom = T + H - d.dy(42) - d.dy(2);
  // The last two values are the right and bottom edges, not a width and height as in the control
  // rectangles.
  out.paneFrame[0] = {d.dx(7) - d.dx(4), frameTop, d.dx(84) + d.dx(27) + d.dx(2), frameBottom};
  out.paneFrame[1] = {d.dx(136) - d.dx(4), frameTop, W - d.dx(33) + d.dx(27) + d.dx(2), frameBottom};
}

void layOutAlternate(MainWindowLayout& out, const Units& d, int W, int H, int T) {
  auto& c = out.controls;
  c[kLocalDirListBox] = {d.dx(7), T + d.dy(16), d.dx(80), d.dy(56)};
  c[kLocalFileListBox] = {d.dx(91), T + d.dy(16), W - d.dx(96), d.dy(56)};
  c[kRemoteDirListBox] = {d.dx(7), T + d.dy(99), d.dx(80), H - d.dy(144)};
  c[kRemoteFileListBox] = {d.dx(91), T + d.dy(99), W - d.dx(96), H - d.dy(144)};
  // Read back from the boxes just placed, so these lines must follow them; the paths, counters,
  // labels and button rows all hang from these two tops.
  int localTop = c[kLocalDirListBox].y, remoteTop = c[kRemoteDirListBox].y;
  c[kLocalDirText] = {d.dx(60), localTop - d.dy(12), W - d.dx(42) - d.dx(60), d.dy(8)};
  c[kRemoteDirText] = {d.dx(60), remoteTop - d.dy(12), W - d.dx(42) - d.dx(60), d.dy(8)};
  c[kSendCounter] = {W - d.dx(40), c[kLocalDirText].y, d.dx(38), d.dy(8)};
  c[kReceiveCounter] = {W - d.dx(40), c[kRemoteDirText].y, d.dx(38), d.dy(8)};
  c[kPreviousStatusLine] = {d.dx(10), T + H - d.dy(30), W - d.dx(67), d.dy(8)};
  c[kNewestStatusLine] = {d.dx(10), T + H - d.dy(22), W - d.dx(67), d.dy(8)};
  c[kStatusScrollBar] = {W - d.dx(56), T + H - d.dy(30), d.dx(10), d.dy(16)};
  c[kAsciiButton] = {W - d.dx(40), T + H - d.dy(31), d.dx(33), d.dy(8)};
  c[kBinaryButton] = {W - d.dx(40), T + H - d.dy(31) + d.dy(8), d.dx(33), d.dy(8)};
  c[kL8Button] = {W - d.dx(40), T + H + kHiddenBelow, d.dx(33), d.dy(8)};

  // One row of eleven slots under each pane's lists: the pane's ten buttons
  // with its transfer button in the middle.
  int bw = (d.dx(80) + (W - d.dx(96))) / kAlternateSlots;
  auto placeRow = [&](int first, int transfer, int y) {
    for (int s = 0; s < kAlternateSlots; ++s) {
      // Slots after the transfer button step back by one to stay in the pane's column. For the
      // local pane slot 3 is control 16, slot 4 the send button and slot 5 control 17.
      int control = s == kAlternateTransferSlot ? transfer
                    : s < kAlternateTransferSlot ? first + s
                                                 : first + s - 1;
      c[Index(control)] = {d.dx(7) + s * bw, y, bw, d.dy(10)};
    }
  };
  placeRow(kLocalColumnFirst, kSendButton, localTop + d.dy(56) + kButtonRowGap);
  placeRow(kRemoteColumnFirst, kReceiveButton, remoteTop + (H - d.dy(144)) + kButtonRowGap);

  out.sendCaption = "Send";
  out.receiveCaption = "Receive";
  out.labels = {{{kLocalCaption, d.dx(7), localTop - d.dy(10)}, {kRemoteCaption, d.dx(7), remoteTop - d.dy(10)}}};
  out.paneFrames = false;
  out.paneFrame = {};
}

}  // namespace

LayoutInput CurrentLayoutInput(int width, int height) {
  return {width, height, startup.baseUnitX, startup.baseUnitY, settings.LAYOUT != 0, settings.BONTOP != 0};
}

MainWindowLayout LayoutControls(const LayoutInput& in) {
  // The minimum applies to the computed layout, not the window: in a smaller window, controls run
  // past its edge.
  int W = std::max(in.width, kMinLayoutWidth);
  int H = std::max(in.height, kMinLayoutHeight);
  Units d{in.baseUnitX, in.baseUnitY};
  // If the smallest dialog doesn't fit at the given base units, they shrink until it does, each
  // direction on its own. The reduced values are returned in unitX and unitY.
  if (kMinDialogUnitsWide / 4 * d.u > W) d.u = 4 * W / kMinDialogUnitsWide;
  if (kMinDialogUnitsHigh / 8 * d.v > H) d.v = 8 * H / kMinDialogUnitsHigh;
  // With the buttons on top everything else moves down by this amount while H stays as it is,
  // using the strip the button row would have filled at the bottom.
  int T = in.buttonsOnTop ? d.dy(12) : 0;

  MainWindowLayout out{};
  out.unitX = static_cast<uint16_t>(d.u);
  out.unitY = static_cast<uint16_t>(d.v);
  if (in.alternate)
    layOutAlternate(out, d, W, H, T);
  else
    layOutStandard(out, d, W, H, T);

  // The command buttons share the width equally, centred on what is left over.
  int buttonWidth = W / kCommandRowCount;
  // With W = 640 each button is 91 wide, 3 pixels are left over, and the row starts at x = 1.
  int rowY = in.buttonsOnTop ? 1 : H - d.dy(11);
  for (int i = 0; i < kCommandRowCount; ++i)
    out.controls[Index(kConnectButton + i)] = {(W % kCommandRowCount) / 2 + i * buttonWidth, rowY, buttonWidth, d.dy(10)};

  // Must come after the layout call, since the frame is built from the rectangles it filled in.
  // Its last two values are again edges.
  const Rect& line = out.controls[kPreviousStatusLine];
  const Rect& bar = out.controls[kStatusScrollBar];
  out.statusFrame = {line.x - kStatusFrameMarginX, line.y - kStatusFrameMarginY,
                     bar.x + bar.width + kStatusFrameMarginX, bar.y + bar.height + kStatusFrameMarginY};
  return out;
}

bool ShouldRelayout(SizeType type, LayoutSize newSize, LayoutSize storedSize, bool layoutInProgress) {
  // The last test keeps a size change that arrives during a layout from starting another inside
  // it.
  return type != SizeType::Minimized && newSize != storedSize && !layoutInProgress;
}

int NextTabControl(int current, bool backward, const FocusableControls& focusable) {
  auto hasTabStop = [](int i) { return (ControlTable[Index(i)].style & kTabStop) != 0; };
  // A control outside the table or without a tab stop, such as a mode button, gives -1, which
  // tells the caller there is no place to move from.
  if (current < 0 || current >= static_cast<int>(kControlCount) || !hasTabStop(current)) return -1;
  constexpr int n = kControlCount;
  // Going back adds 42 modulo 43, so the index never turns negative. From the local directory list
  // at 7 it passes 6 down to 0, which have no tab stop, and wraps to Exit at 42 if that can take
  // the focus.
  int step = backward ? n - 1 : 1;
  for (int i = (current + step) % n; i != current; i = (i + step) % n)
    if (hasTabStop(i) && focusable[Index(i)]) return i;
  // A full circle found no other candidate, so the focus stays where it is.
  return current;
}

namespace {

struct MaskRule {
  int control;
  std::size_t maxChars;
  const char* whenEmpty;
  MaskEnter onEnter;
};
// The limits are one below the pane sizes, the same cut TakeMask makes. An empty local field turns
// into the default mask, while an empty remote field stays empty.
constexpr MaskRule kMaskRules[] = {
    {kLocalMaskField, kLocalMaskSize - 1, kDefaultLocalMask, MaskEnter::RefillLocalPane},
    {kRemoteMaskField, kRemoteMaskSize - 1, "", MaskEnter::RelistRemote},
};

const MaskRule* findMaskRule(int control) {
  for (const MaskRule& rule : kMaskRules)
    if (rule.control == control) return &rule;
  return nullptr;
}

}  // namespace

std::string MaskFromField(int control, std::string_view text) {
  const MaskRule* rule = findMaskRule(control);
  // Text from a control that is no mask field comes back unchanged and uncut.
  if (!rule) return std::string(text);
  if (text.empty()) return rule->whenEmpty;
  return FitCharacters(std::string(text), rule->maxChars);
}

MaskEnter MaskEnterAction(int control) {
  const MaskRule* rule = findMaskRule(control);
  return rule ? rule->onEnter : MaskEnter::None;
}

HelpRequest HelpForF1(int control, bool ctrlHeld) {
  // The range test also guards the table access below. With Ctrl held, index 7 gives topic 180;
  // without Ctrl, or with no valid control, the answer is the same {true, 0} whatever has the
  // focus.
  if (!ctrlHeld || control < 0 || control >= static_cast<int>(kControlCount)) return {true, 0};
  return {false, ControlTable[Index(control)].helpContext};
}
