// The two halves of the main window: each a directory list, a file list, a
// file mask and the widest entry of its file list. The lists' data are here;
// the window shows them through the list views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/list_box.h"

constexpr std::size_t kLocalMaskSize = 13;   // 12 characters and the end
constexpr std::size_t kRemoteMaskSize = 20;  // 19 characters and the end
constexpr const char* kDefaultLocalMask = "*.*";
// A file list entry with its information: the name padded to this width, the
// separator, then the information text.
constexpr std::size_t kEntryNameWidth = 12;
constexpr const char* kEntrySeparator = "\t| ";
// The file lists scroll this many layout units beyond their widest entry.
constexpr int kExtentMarginUnits = 12;

struct FilePane {
  FilePane(bool sortedFiles, const char* defaultMask)
      : fileList(sortedFiles), mask(defaultMask), defaultMask_(defaultMask), sortedFiles_(sortedFiles) {}
  ListBox dirList{true};
  ListBox fileList;
  std::string mask;     // localMask or remoteMask
  int widestEntry = 0;  // characters of the longest file entry

  // Back to the start: empty lists, the default mask.
  void reset();

 private:
  const char* defaultMask_;
  bool sortedFiles_;
};
extern FilePane localPane;
extern FilePane remotePane;  // its file list keeps listing order unless SORTLBX sorts it

// The main window's layout units: start-up sets them to the dialog base
// units, the layout shrinks them when the window is too small.
extern uint16_t unitX, unitY;

// Both lists of a pane filled at once: entries added while it lives are put
// in order once, and the views are told once, when it ends.
class PaneFill {
 public:
  explicit PaneFill(FilePane& pane) : pane_(pane) {
    pane_.dirList.beginFill();
    pane_.fileList.beginFill();
  }
  ~PaneFill() {
    pane_.dirList.endFill();
    pane_.fileList.endFill();
  }
  PaneFill(const PaneFill&) = delete;
  PaneFill& operator=(const PaneFill&) = delete;

 private:
  FilePane& pane_;
};

// Adds a file entry, its text made from the record, and widens the list's
// scroll range when it is the longest entry yet (measured only then).
void AddFileEntry(FilePane& pane, std::string_view text, const DirEntry& entry);
// An entry that is its name alone.
void AddFileEntry(FilePane& pane, std::string_view name);

// The name of an item: its record's, or for an item without one (the
// directory lists' "..") its text.
std::string ListEntryName(const ListBox& list, int index);

// Which buttons UpdatePaneButtons brings up to date, by the list they follow.
enum PaneButtonParts : unsigned {
  kLocalDirButtons = 1,
  kLocalFileButtons = 2,
  kRemoteDirButtons = 4,  // with the buttons that need only a connection
  kRemoteFileButtons = 8,
  kRemoteButtons = kRemoteDirButtons | kRemoteFileButtons,
  kAllPaneButtons = 15,
};
void UpdatePaneButtons(unsigned parts = kAllPaneButtons);

// The remote file list made anew, empty, sorted when SORTLBX is on, with
// the list font applied; the caller fills it again.
void RecreateRemoteFileList();

void ResetFilePanes();
