// The main window's control table, its layout over window sizes and
// arrangements, when a size change lays out, and the keyboard's rules.
#include "shell/main_window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/command_table.h"

namespace {

// Checks the main window's control table, the rectangles computed for its controls and the
// keyboard rules, all through functions that take plain values. One standard input, 640 x 400
// pixels with base units 8 x 16, goes through LayoutControls and is compared pixel by pixel;
// variants of it flip the arrangement or the place of the button row. A control's index in
// ControlTable also picks its rectangle in the layout, and several tests treat runs of indices as
// groups. The order of the table is therefore part of what is tested: moving an entry changes the
// layout, tab order and help expectations together.
constexpr LayoutInput kStandard{640, 400, 8, 16, false, false};

// The input is taken by value, so kStandard stays unchanged and each call yields a separate
// variant.
LayoutInput with(LayoutInput in, bool alternate, bool onTop) {
  in.alternate = alternate;
  in.buttonsOnTop = onTop;
  return in;
}

std::string describe(int control, const Rect& r) {
  return "control " + std::to_string(control) + " at (" + std::to_string(r.x) + ", " + std::to_string(r.y) +
         ") size " + std::to_string(r.width) + " x " + std::to_string(r.height);
}

TEST(ControlTableTest, IdsAreUniqueAndEveryButtonAndListSendsACommandOfTheTable) {
  std::set<int> ids;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const ControlDef& c = ControlTable[i];
    SCOPED_TRACE("control " + std::to_string(i));
    // kNoControlId stands for a control without an id, such as the status scroll bar, so it may
    // repeat and is left out of the check. For the rest, insert().second is false when the id is
    // already in the set.
    if (c.id != kNoControlId) {
      EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id << " twice";
    }
    bool sendsCommand = c.controlClass == ControlClass::PushButton || c.controlClass == ControlClass::RadioButton ||
                        c.controlClass == ControlClass::ListBox;
    // The id of a button or list box doubles as its command id. A new one therefore needs an entry
    // in the command table too, or FindCommand returns null here.
    if (sendsCommand) {
      EXPECT_NE(FindCommand(c.id), nullptr) << "id " << c.id;
    }
    EXPECT_NE(c.role, nullptr);
    EXPECT_GT(c.helpContext, 0u);
  }
}

TEST(ControlTableTest, NamedIndicesHoldTheirControls) {
  struct Case {
    int index;
    int id;
    ControlClass cls;
  };
  // Pairs each named index with the id and class expected at that place. An entry inserted into
  // the table without moving the constants after it makes a name point at its neighbour, which
  // shows up here.
  const Case cases[] = {
      {kLocalDirListBox, kLocalDirListCommand, ControlClass::ListBox},
      {kRemoteFileListBox, kRemoteFileListCommand, ControlClass::ListBox},
      {kSendButton, kSendFilesCommand, ControlClass::PushButton},
      {kReceiveButton, kReceiveFilesCommand, ControlClass::PushButton},
      {kLocalMaskField, kLocalMaskId, ControlClass::Edit},
      {kRemoteMaskField, kRemoteMaskId, ControlClass::Edit},
      {kAsciiButton, kAsciiModeCommand, ControlClass::RadioButton},
      {kL8Button, kL8ModeCommand, ControlClass::RadioButton},
      {kConnectButton, kConnectCommand, ControlClass::PushButton},
      {kExitButton, kExitCommand, ControlClass::PushButton},
      {kStatusScrollBar, kNoControlId, ControlClass::ScrollBar},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ControlTable[Index(c.index)].id, c.id) << "control " << c.index;
    EXPECT_EQ(ControlTable[Index(c.index)].controlClass, c.cls) << "control " << c.index;
  }
  // The mask fields have names of their own but are also reached as a column's first index plus
  // kMaskRow, so both ways must give the same index.
  EXPECT_EQ(kLocalColumnFirst + kMaskRow, kLocalMaskField);
  EXPECT_EQ(kRemoteColumnFirst + kMaskRow, kRemoteMaskField);
  // The two columns hold the same buttons in the same rows.
  for (int k = 0; k < kPaneColumnRows; ++k) {
    const ControlDef& local = ControlTable[Index(kLocalColumnFirst + k)];
    const ControlDef& remote = ControlTable[Index(kRemoteColumnFirst + k)];
    EXPECT_EQ(local.controlClass, remote.controlClass) << "row " << k;
    // The mask row is exempt because its caption is the field's text, not a label, and need not
    // agree between the panes.
    if (k != kMaskRow) {
      EXPECT_STREQ(local.caption, remote.caption) << "row " << k;
    }
  }
}

TEST(ControlTableTest, TabStopsAreTheListsPaneControlsAndCommandRowOnly) {
  for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
    // Two runs of indices carry the tab stop: the lists, transfer buttons and pane columns up to
    // the first mode button, and then everything from Connect to the end of the table. The mode
    // buttons between them have none.
    bool expected = (i >= kLocalDirListBox && i < kAsciiButton) || i >= kConnectButton;
    EXPECT_EQ((ControlTable[Index(i)].style & kTabStop) != 0, expected) << "control " << i;
  }
  // Only the local file list asks for sorting; the remote one keeps the order in which its entries
  // are added.
  EXPECT_NE(ControlTable[kLocalFileListBox].style & kSorted, 0u);
  EXPECT_EQ(ControlTable[kRemoteFileListBox].style & kSorted, 0u);
}

TEST(ControlTableTest, ControlsWithoutCaptionAreNamedByTheirRole) {
  EXPECT_STREQ(AccessibleText(ControlTable[kRemoteFileListBox]), "remote files");
  EXPECT_STREQ(AccessibleText(ControlTable[kNewestStatusLine]), "newest status line");
  EXPECT_STREQ(AccessibleText(ControlTable[kLocalMaskField]), "local file mask");  // "*.*" is its text
  // A caption is returned as it stands, with the ampersand still in it.
  EXPECT_STREQ(AccessibleText(ControlTable[kConnectButton]), "&Connect");
  EXPECT_STREQ(AccessibleText(ControlTable[kL8Button]), "L 8");
}

// The 640 x 400 window with base units 8 x 16, standard layout.
TEST(LayoutControlsTest, StandardLayoutAt640x400) {
  MainWindowLayout l = LayoutControls(kStandard);
  EXPECT_EQ(l.unitX, 8);
  EXPECT_EQ(l.unitY, 16);
  // The file list starts 4 pixels under the directory list (62 + 100 + 4 = 166) and ends at 308, 4
  // above the bottom of the pane frame at 312.
  EXPECT_EQ(l.controls[kLocalDirListBox], (Rect{14, 62, 150, 100}));
  EXPECT_EQ(l.controls[kLocalFileListBox], (Rect{14, 166, 150, 142}));
  EXPECT_EQ(l.controls[kRemoteDirListBox], (Rect{272, 62, 298, 100}));
  EXPECT_EQ(l.controls[kRemoteFileListBox], (Rect{272, 166, 298, 142}));
  // The rows are 24 high and follow each other without a gap, except that the fourth starts at 140
  // where the third ends at 134. The last ends at 284 + 24 = 308, level with the file lists.
  const int rowY[kPaneColumnRows] = {62, 86, 110, 140, 164, 188, 212, 236, 260, 284};
  for (int k = 0; k < kPaneColumnRows; ++k) {
    EXPECT_EQ(l.controls[Index(kLocalColumnFirst + k)], (Rect{168, rowY[k], 54, 24})) << "row " << k;
    EXPECT_EQ(l.controls[Index(kRemoteColumnFirst + k)], (Rect{574, rowY[k], 54, 24})) << "row " << k;
  }
  // The arrow buttons stand between the two pane frames, whose facing edges are at 226 and 264.
  // Send is level with the seventh row of the columns and Receive with the fifth.
  EXPECT_EQ(l.controls[kSendButton], (Rect{232, 212, 28, 24}));
  EXPECT_EQ(l.controls[kReceiveButton], (Rect{232, 164, 28, 24}));
  EXPECT_STREQ(l.sendCaption, "-->");
  EXPECT_STREQ(l.receiveCaption, "<--");
  // Each button is 640 / 7 = 91 wide in whole pixels. Seven take 637, and of the 3 pixels left
  // over one goes before the first button.
  for (int i = 0; i < kCommandRowCount; ++i)
    EXPECT_EQ(l.controls[Index(kConnectButton + i)], (Rect{1 + 91 * i, 378, 91, 20})) << "button " << i;

  EXPECT_EQ(l.controls[kLocalDirText], (Rect{14, 36, 200, 16}));
  EXPECT_EQ(l.controls[kRemoteDirText], (Rect{272, 36, 348, 16}));
  EXPECT_EQ(l.controls[kPreviousStatusLine], (Rect{20, 340, 586, 16}));
  EXPECT_EQ(l.controls[kNewestStatusLine], (Rect{20, 356, 586, 16}));
  // The bar is as tall as both status lines together, from 340 to 372, and starts 2 pixels after
  // their right edge at 606.
  EXPECT_EQ(l.controls[kStatusScrollBar], (Rect{608, 340, 20, 32}));
  EXPECT_EQ(l.controls[kSendCounter], (Rect{20, 316, 76, 16}));
  EXPECT_EQ(l.controls[kAsciiButton], (Rect{116, 316, 78, 20}));
  EXPECT_EQ(l.controls[kBinaryButton], (Rect{216, 316, 78, 20}));
  EXPECT_EQ(l.controls[kL8Button], (Rect{316, 316, 78, 20}));
  // Starts where "L 8" ends rather than two pixels inside it.
  EXPECT_EQ(l.controls[kReceiveCounter], (Rect{394, 316, 76, 16}));

  EXPECT_EQ(l.labels[0], (CaptionLabel{"Local System", 14, 16}));
  EXPECT_EQ(l.labels[1], (CaptionLabel{"Remote System", 272, 16}));
  EXPECT_TRUE(l.paneFrames);
  // Frames are given as left, top, right and bottom, whereas a Rect holds a position and a size.
  // The same four numbers mean different areas in the two types.
  EXPECT_EQ(l.paneFrame[0], (Corners{6, 12, 226, 312}));
  EXPECT_EQ(l.paneFrame[1], (Corners{264, 12, 632, 312}));
  EXPECT_EQ(l.statusFrame, (Corners{15, 338, 633, 374}));
}

TEST(LayoutControlsTest, ButtonsOnTopMoveEverythingElseDownByTheirRow) {
  MainWindowLayout standard = LayoutControls(kStandard);
  MainWindowLayout onTop = LayoutControls(with(kStandard, false, true));
  constexpr int kShift = 24;
  // This relies on every control before Connect lying outside the command row. The loop compares
  // whole rectangles, so a change of x or size fails as well as a wrong shift.
  for (int i = 0; i < kConnectButton; ++i) {
    Rect moved = standard.controls[Index(i)];
    moved.y += kShift;
    EXPECT_EQ(onTop.controls[Index(i)], moved) << "control " << i;
  }
  for (int i = kConnectButton; i <= kExitButton; ++i) {
    Rect top = standard.controls[Index(i)];
    // Only y differs for the command row: at 20 high it covers 1 to 21, inside the 24 pixels by
    // which the rest moves. The status frame then ends at 374 + 24 = 398, still within the
    // window's 400.
    top.y = 1;
    EXPECT_EQ(onTop.controls[Index(i)], top) << "control " << i;
  }
  EXPECT_EQ(onTop.labels[0].y, standard.labels[0].y + kShift);
  EXPECT_EQ(onTop.paneFrame[1].top, standard.paneFrame[1].top + kShift);
  EXPECT_EQ(onTop.paneFrame[1].bottom, standard.paneFrame[1].bottom + kShift);
  EXPECT_EQ(onTop.statusFrame.top, standard.statusFrame.top + kShift);
}

TEST(LayoutControlsTest, AlternateLayoutAt640x400) {
  MainWindowLayout l = LayoutControls(with(kStandard, true, false));
  // Here the panes lie one above the other, each with its directory list on the left and its file
  // list on the right, so both lists of a pane share y and height.
  EXPECT_EQ(l.controls[kLocalDirListBox], (Rect{14, 32, 160, 112}));
  EXPECT_EQ(l.controls[kLocalFileListBox], (Rect{182, 32, 448, 112}));
  EXPECT_EQ(l.controls[kRemoteDirListBox], (Rect{14, 198, 160, 112}));
  EXPECT_EQ(l.controls[kRemoteFileListBox], (Rect{182, 198, 448, 112}));
  // Eleven 55-pixel slots: the column's first four, the transfer button, the other six.
  const int localRow[] = {13, 14, 15, 16, kSendButton, 17, 18, 19, 20, 21, 22};
  for (int s = 0; s < 11; ++s) {
    EXPECT_EQ(l.controls[Index(localRow[s])], (Rect{14 + 55 * s, 148, 55, 20})) << "slot " << s;
    // The remote column's indices are the local ones plus 10, so one slot table serves both rows;
    // only the transfer button has to be swapped. Index 13 in slot 0 gives 23, while slot 4 holds
    // Send above and Receive below.
    EXPECT_EQ(l.controls[Index(localRow[s] == kSendButton ? kReceiveButton : localRow[s] + 10)],
              (Rect{14 + 55 * s, 314, 55, 20}))
        << "slot " << s;
  }
  EXPECT_EQ(l.controls[kSendButton].x, 234);
  EXPECT_STREQ(l.sendCaption, "Send");
  EXPECT_STREQ(l.receiveCaption, "Receive");

  EXPECT_EQ(l.controls[kLocalDirText], (Rect{120, 8, 436, 16}));
  EXPECT_EQ(l.controls[kRemoteDirText], (Rect{120, 174, 436, 16}));
  EXPECT_EQ(l.controls[kSendCounter], (Rect{560, 8, 76, 16}));
  EXPECT_EQ(l.controls[kReceiveCounter], (Rect{560, 174, 76, 16}));
  EXPECT_EQ(l.controls[kPreviousStatusLine], (Rect{20, 340, 506, 16}));
  EXPECT_EQ(l.controls[kStatusScrollBar], (Rect{528, 340, 20, 32}));
  EXPECT_EQ(l.controls[kAsciiButton], (Rect{560, 338, 66, 16}));
  EXPECT_EQ(l.controls[kBinaryButton], (Rect{560, 354, 66, 16}));
  // Only the position is checked, because the button keeps an entry in the array and is merely
  // moved out of sight.
  EXPECT_GE(l.controls[kL8Button].y, 400);  // no place for it: below the client area
  for (int i = 0; i < kCommandRowCount; ++i) EXPECT_EQ(l.controls[Index(kConnectButton + i)].y, 378);

  EXPECT_EQ(l.labels[0], (CaptionLabel{"Local System", 14, 12}));
  EXPECT_EQ(l.labels[1], (CaptionLabel{"Remote System", 14, 178}));
  EXPECT_FALSE(l.paneFrames);
  EXPECT_EQ(l.statusFrame, (Corners{15, 338, 553, 374}));
}

// A small window shrinks the units so that 240 x 200 dialog units fit, and
// one below 200 x 100 pixels is laid out as if it were that big.
TEST(LayoutControlsTest, SmallWindowsShrinkTheUnits) {
  struct Case {
    int width, height;
    uint16_t unitX, unitY;
  } const cases[] = {
      {480, 400, 8, 16}, {479, 400, 7, 16}, {300, 400, 5, 16}, {150, 400, 3, 16},
      {640, 399, 8, 15}, {640, 250, 8, 10}, {640, 50, 8, 4},   {10, 10, 3, 4},
  };
  for (const Case& c : cases) {
    // A dialog unit is a quarter of unitX across and an eighth of unitY down, so 240 x 200 of them
    // need 60 * unitX by 25 * unitY pixels. A width of 479 gives 479 / 60 = 7, and a height of 399
    // gives 399 / 25 = 15. For 10 x 10 the minimum of 200 x 100 counts, giving 3 and 4.
    MainWindowLayout l = LayoutControls({c.width, c.height, 8, 16, false, false});
    EXPECT_EQ(l.unitX, c.unitX) << c.width << " x " << c.height;
    EXPECT_EQ(l.unitY, c.unitY) << c.width << " x " << c.height;
  }
  // 150 wide is laid out 200 wide: the remote column stands beyond the right edge.
  MainWindowLayout narrow = LayoutControls({150, 400, 8, 16, false, false});
  // The column starts 33 dialog units from the right edge of the area laid out: 33 * 3 / 4 is 24
  // in whole pixels, so x is 176. The same rule at 640 wide and unit 8 gives 640 - 66 = 574.
  EXPECT_EQ(narrow.controls[kRemoteColumnFirst].x, 200 - 33 * 3 / 4);
  EXPECT_GT(narrow.controls[kRemoteColumnFirst].x, 150);
  // Only the width was raised, so the vertical unit is still 16 and the row stays at 400 - 22 =
  // 378. Seven buttons of 200 / 7 = 28 take 196 pixels and leave a margin of 2 on each side.
  EXPECT_EQ(narrow.controls[kConnectButton], (Rect{2, 400 - 11 * 16 / 8, 28, 20}));
  EXPECT_EQ(narrow.controls[kExitButton].x, 2 + 6 * 28);
}

// Over many sizes, both arrangements and both button rows: every control has
// a size, stays inside the area laid out, and no two overlap. (Below 150
// pixels of height the alternate layout's fixed gaps under its lists outgrow
// the shrunken units and its rows touch the directory lines.)
TEST(LayoutControlsTest, NoControlOverlapsAnotherAtAnySize) {
  for (bool alternate : {false, true}) {
    for (bool onTop : {false, true}) {
      // The steps of 37 and 29 are odd, so that both even and odd sizes occur and rounding in the
      // whole-number divisions is exercised. With 36 widths, 33 heights, 3 unit pairs and 4
      // arrangements this makes 14256 layouts.
      for (int width = 100; width <= 1400; width += 37) {
        for (int height = 150; height <= 1100; height += 29) {
          for (auto [ux, uy] : {std::pair<uint16_t, uint16_t>{8, 16}, {6, 13}, {7, 15}}) {
            MainWindowLayout l = LayoutControls({width, height, ux, uy, alternate, onTop});
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + (alternate ? " alternate" : "") +
                         (onTop ? " on top" : "") + " units " + std::to_string(ux) + " x " + std::to_string(uy));
            // Bounds are checked against the area laid out, not the window: at 100 wide the
            // controls may reach to kMinLayoutWidth.
            int areaW = std::max(width, kMinLayoutWidth), areaH = std::max(height, kMinLayoutHeight);
            for (int i = 0; i < static_cast<int>(kControlCount); ++i) {
              // The alternate layout puts "L 8" below the client area on purpose, so it would fail
              // the bounds check.
              if (alternate && i == kL8Button) continue;
              const Rect& a = l.controls[Index(i)];
              // ASSERT ends the test at the first bad control, which keeps one mistake from being
              // reported for thousands of sizes.
              ASSERT_GT(a.width, 0) << describe(i, a);
              ASSERT_GT(a.height, 0) << describe(i, a);
              ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= areaW && a.y + a.height <= areaH)
                  << describe(i, a);
              // Starting at i + 1 visits each pair once and never compares a control with itself.
              for (int j = i + 1; j < static_cast<int>(kControlCount); ++j) {
                if (alternate && j == kL8Button) continue;
                const Rect& b = l.controls[Index(j)];
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Touching edges pass: in the standard layout "L 8" ends at 394,
                // exactly where the receive counter starts.
                bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                             b.y + b.height <= a.y;
                ASSERT_TRUE(apart) << describe(i, a) << " overlaps " << describe(j, b);
              }
            }
          }
        }
      }
    }
  }
}

TEST(ResizeControlsTest, LaysOutOnlyOnANewSizeThatIsNoMinimise) {
  // The size of the last layout, against which each new size is compared. A change of one pixel in
  // either direction is enough for a new layout, but a minimise or a layout already running rules
  // it out whatever the size.
  const LayoutSize stored{640, 400};
  struct Case {
    SizeType type;
    LayoutSize size;
    bool inProgress;
    bool expected;
  } const cases[] = {
      {SizeType::Restored, {640, 400}, false, false},  // unchanged
      {SizeType::Minimized, {0, 0}, false, false},
      {SizeType::Minimized, {160, 24}, false, false},
      {SizeType::Restored, {640, 401}, false, true},
      {SizeType::Restored, {641, 400}, false, true},
      {SizeType::Maximized, {1280, 900}, false, true},
      {SizeType::Restored, {700, 500}, true, false},  // a layout in progress
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShouldRelayout(c.type, c.size, stored, c.inProgress), c.expected)
        << c.size.width << " x " << c.size.height << " type " << static_cast<int>(c.type);
}

TEST(TabOrderTest, StepsOverControlsWithoutTabStopAndWraps) {
  FocusableControls all;
  // With every control able to take the focus, only the tab stop style decides which ones are
  // stepped over.
  all.set();
  struct Case {
    int from;
    bool backward;
    int expected;
  } const cases[] = {
      {kLocalDirListBox, false, kLocalFileListBox},
      {kRemoteColumnFirst + 9, false, kConnectButton},  // past the mode buttons
      {kConnectButton, true, kRemoteColumnFirst + 9},
      {kExitButton, false, kLocalDirListBox},           // wraps forward
      {kLocalDirListBox, true, kExitButton},            // wraps backward
      {kAsciiButton, false, -1},                        // no tab stop: the key is ignored
      {kNewestStatusLine, true, -1},
  };
  // -1 means that the starting control has no tab stop, so the key does nothing. It is not the
  // answer when the search merely finds no other control.
  for (const Case& c : cases)
    EXPECT_EQ(NextTabControl(c.from, c.backward, all), c.expected) << c.from << (c.backward ? " back" : "");
}

TEST(TabOrderTest, SkipsControlsThatCannotTakeTheFocus) {
  FocusableControls some;
  some.set();
  some.reset(kSendButton).reset(kReceiveButton).reset(kLocalDirListBox);
  // The two transfer buttons come between the remote file list and the local column, so with both
  // unable to take the focus one step has to pass over them. The next line checks the same way
  // back.
  EXPECT_EQ(NextTabControl(kRemoteFileListBox, false, some), kLocalColumnFirst);
  EXPECT_EQ(NextTabControl(kLocalColumnFirst, true, some), kRemoteFileListBox);
  // Wrapping obeys the same filter: the first list cannot take the focus, so the second one gets
  // it.
  EXPECT_EQ(NextTabControl(kExitButton, false, some), kLocalFileListBox);

  FocusableControls onlyExit;
  onlyExit.set(kExitButton);
  EXPECT_EQ(NextTabControl(kLocalMaskField, false, onlyExit), kExitButton);
  EXPECT_EQ(NextTabControl(kLocalMaskField, true, onlyExit), kExitButton);
  // Nothing else can take it: the focus stays.
  EXPECT_EQ(NextTabControl(kExitButton, false, onlyExit), kExitButton);
  // With an empty set not even Exit itself qualifies, yet the search ends after one round and
  // returns its starting point instead of looping or giving -1.
  EXPECT_EQ(NextTabControl(kExitButton, true, FocusableControls{}), kExitButton);
}

TEST(MaskFieldTest, KeepsTheTextCutToTheMaskAndDefaultsAnEmptyLocalMask) {
  struct Case {
    int control;
    std::string text, expected;
  } const cases[] = {
      {kLocalMaskField, "", "*.*"},
      {kRemoteMaskField, "", ""},
      {kLocalMaskField, "*.txt", "*.txt"},
      {kLocalMaskField, "abcdefghijklmnop", "abcdefghijkl"},
      {kRemoteMaskField, "abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrs"},
      {kLocalMaskField, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
  };
  // The local mask holds 12 characters and the remote one 19. The cut counts characters, not
  // bytes: thirteen accented letters of two bytes each in UTF-8 become twelve, with none split in
  // half. An empty remote mask stays empty, and only the local one turns into "*.*".
  for (const Case& c : cases) EXPECT_EQ(MaskFromField(c.control, c.text), c.expected) << c.text;
  // Enter acts on the pane the mask belongs to; a control that is no mask field gives None.
  EXPECT_EQ(MaskEnterAction(kLocalMaskField), MaskEnter::RefillLocalPane);
  EXPECT_EQ(MaskEnterAction(kRemoteMaskField), MaskEnter::RelistRemote);
  EXPECT_EQ(MaskEnterAction(kLocalFileListBox), MaskEnter::None);
}

TEST(HelpKeyTest, F1OpensTheContentsAndCtrlF1TheControlsTopic) {
  // Plain F1 ignores the control and asks for the contents with topic 0. With Ctrl the flag is off
  // and the number is the control's own topic.
  EXPECT_EQ(HelpForF1(kRemoteFileListBox, false), (HelpRequest{true, 0}));
  EXPECT_EQ(HelpForF1(kRemoteFileListBox, true), (HelpRequest{false, 220}));
  EXPECT_EQ(HelpForF1(kOptionsButton, true), (HelpRequest{false, 260}));
  EXPECT_EQ(HelpForF1(kConnectButton, true), (HelpRequest{false, 30}));
}

}  // namespace
