// The data of one list box of the main window: its entries in list order
// (sorted as a Windows sorted list box sorts, or in the order they came),
// its selection and current item, and its horizontal scroll range. The
// engine owns it; a view (ports/pane_port.h) only shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/dir_entry.h"
#include "ports/null_ports.h"

// How a sorted list box orders its entries: by character, ignoring the case of
// A to Z; a new entry goes after the entries that compare equal to it.
int CompareListEntries(std::string_view a, std::string_view b);

// Without a view every character is this many pixels wide.
constexpr int kEngineCharWidth = NullListBoxView::kCharWidth;

// At most this many selected items are read back at once.
constexpr int kMaxSelectedItems = 1024;

class ListBox {
 public:
  explicit ListBox(bool sorted = false);
  ListBox(const ListBox&) = delete;
  ListBox& operator=(const ListBox&) = delete;

  // The list made anew: empty, and sorted or not from now on.
  void recreate(bool sorted);
  // nullptr: shown nowhere, and measured at 8 pixels a character.
  void attachView(ListBoxView* view);

  void resetContent();
  // Adds an entry and returns the index it went to (its sorted place in a
  // sorted list). Inside a fill the entries are sorted only when it ends, and
  // the index is the entry's place in arrival order.
  int addString(std::string_view text);
  // The same, with the record the text was made from.
  int addEntry(std::string_view text, const DirEntry& entry);
  // A fill: the entries added until endFill are put in order once, and the
  // view is told once.
  void beginFill();
  void endFill();

  int count() const { return static_cast<int>(starts_.size() - 1); }
  // The text of item i, or "" when there is no such item.
  std::string text(int index) const;
  std::string_view textView(int index) const;
  // The record of item i; none for an item added as a bare text. Its views
  // hold until the list changes.
  std::optional<DirEntry> entry(int index) const;
  // The first entry equal to the text, letter case ignored; -1 when none.
  int findExact(std::string_view text) const;
  bool sorted() const { return sorted_; }

  // The width of a text in pixels with the list's font.
  int textExtent(std::string_view text);
  void setHorizontalExtent(int pixels);
  int horizontalExtent() const { return extent_; }

  // Selection (extended selection: any set of items) and the current item.
  // An index of -1 selects or deselects every item.
  void setSel(bool selected, int index);
  void selectRange(int first, int last, bool selected);  // first..last inclusive
  bool isSelected(int index) const;
  int selCount() const { return selected_; }
  // The selected items in list order, at most `max` of them; costs no more
  // than the items it returns.
  std::vector<int> selectedItems(int max = kMaxSelectedItems) const;
  void setCurSel(int index);  // -1: none
  int curSel() const { return current_; }

  // The entries in list order.
  std::vector<std::string> entries() const;
  // How often textExtent was asked since the list was made.
  int measureCount() const { return measures_; }

 private:
  std::string_view item(uint32_t i) const {
    return {chars_.data() + starts_[i], static_cast<size_t>(starts_[i + 1] - starts_[i])};
  }
  uint32_t arrival(int index) const { return sorted_ ? order_[static_cast<size_t>(index)] : static_cast<uint32_t>(index); }
  std::string_view at(int index) const { return item(arrival(index)); }
  void clearSelection();
  void sortFilled();

  bool sorted_;
  bool filling_ = false;
  uint32_t fillStart_ = 0;  // entries of order_ before this were in order when the fill began
  int extent_ = 0;
  int measures_ = 0;
  int current_ = -1;
  // Selected items as ordered, disjoint ranges [first, last).
  std::vector<std::pair<int, int>> ranges_;
  int selected_ = 0;
  ListBoxView* view_ = nullptr;
  // All entries' characters in one block, entry i from starts_[i] to
  // starts_[i + 1]: a listing of a million entries costs no allocation per
  // entry. A sorted list keeps its order as indices into them.
  std::string chars_;
  std::vector<uint32_t> starts_{0};
  std::vector<uint32_t> order_;
  // The records by arrival, their texts in one block as the entries' are.
  // Empty while no item has a record; an item without one has none here.
  // A name that begins the item's text (most do) is read from there.
  // The link target, the unique and the perm fact follow each other from
  // targetStart; a listing line bounds the facts' lengths. Packed into 40
  // bytes: a listing of a million entries writes each once, and the time
  // that takes grows with their size.
  struct Record {
    uint64_t size = 0;
    uint32_t nameStart = 0, nameLength = 0, targetStart = 0, targetLength = 0;
    EntryTime time;
    uint16_t uniqueLength = 0, permLength = 0;
    EntryKind kind = EntryKind::File;
    bool present : 1 = false, nameInText : 1 = false, sizeKnown : 1 = false, sizeApproximate : 1 = false;
  };
  std::vector<Record> records_;
  std::string recordChars_;
};

