// The two file panes as the window shows them: their current-directory
// texts, the font of their lists, whether files may be dropped on the
// window, and the view of each list box's data.
#pragma once

#include <string>
#include <string_view>

class PanePort {
 public:
  virtual ~PanePort() = default;
  virtual void setLocalDirText(std::string_view text) = 0;
  virtual void setRemoteDirText(std::string_view text) = 0;
  // What the user typed into a pane's mask field.
  virtual std::string maskFieldText(bool remote) const = 0;
  // The lists' font changed (the FONT setting and the custom font): the four
  // lists and the two mask fields take it.
  virtual void applyListFont() = 0;
  virtual void acceptDroppedFiles(bool accept) = 0;
};

PanePort& panePort();
void InstallPanePort(PanePort* port);

// What shows one list box's entries. The engine owns the entries, their
// order, the selection and the current item; the view only draws them and
// measures text with the list's font.
class ListBoxView {
 public:
  virtual ~ListBoxView() = default;
  // The entries changed as a whole (emptied, filled, sorted): show them anew.
  virtual void contentReset() = 0;
  // One entry was added at index outside a fill.
  virtual void itemInserted(int index) = 0;
  // The engine changed the selection or the current item.
  virtual void selectionChanged() = 0;
  virtual void horizontalExtentChanged(int pixels) = 0;
  // The width of a text in pixels with the list's font.
  virtual int textExtent(std::string_view text) = 0;
};
