// The engine's view of a list box: something to empty, add entries to, read
// entries back from, and give a horizontal scroll range. The main window's Qt
// lists implement it; MemoryListBox is the engine's own, for tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ListBox {
 public:
  virtual ~ListBox() = default;

  virtual void resetContent() = 0;
  // Adds an entry and returns the index it went to (its sorted place in a sorted list).
  virtual int addString(std::string_view text) = 0;
  virtual int count() const = 0;
  // The text of item i, or "" when there is no such item.
  virtual std::string text(int index) const = 0;
  // The first entry equal to the text, letter case ignored; -1 when none.
  virtual int findExact(std::string_view text) const = 0;
  // Whether the list keeps its entries sorted (fixed when the list is made).
  virtual bool sorted() const = 0;
  // The width of a text in pixels with the list's font.
  virtual int textExtent(std::string_view text) = 0;
  virtual void setHorizontalExtent(int pixels) = 0;
  virtual int horizontalExtent() const = 0;
};

// How a sorted list box orders its entries: by character, ignoring the case of
// A to Z; a new entry goes after the entries that compare equal to it.
int CompareListEntries(std::string_view a, std::string_view b);

// Characters are all this many pixels wide in the engine's own list box.
constexpr int kEngineCharWidth = 8;

class MemoryListBox : public ListBox {
 public:
  explicit MemoryListBox(bool sorted = false, int charWidth = kEngineCharWidth);

  void resetContent() override;
  int addString(std::string_view text) override;
  int count() const override { return static_cast<int>(starts_.size() - 1); }
  std::string text(int index) const override;
  int findExact(std::string_view text) const override;
  bool sorted() const override { return sorted_; }
  int textExtent(std::string_view text) override;
  void setHorizontalExtent(int pixels) override { extent_ = pixels; }
  int horizontalExtent() const override { return extent_; }

  // The entries in list order.
  std::vector<std::string> entries() const;
  // How often textExtent was asked since the list was made.
  int measureCount() const { return measures_; }

 private:
  std::string_view item(uint32_t i) const {
    return {chars_.data() + starts_[i], static_cast<size_t>(starts_[i + 1] - starts_[i])};
  }
  std::string_view at(int index) const { return item(sorted_ ? order_[index] : static_cast<uint32_t>(index)); }

  bool sorted_;
  int charWidth_;
  int extent_ = 0;
  int measures_ = 0;
  // All entries' characters in one block, entry i from starts_[i] to
  // starts_[i + 1]: a listing of a million entries costs no allocation per
  // entry. A sorted list keeps its order as indices into them.
  std::string chars_;
  std::vector<uint32_t> starts_{0};
  std::vector<uint32_t> order_;
};
