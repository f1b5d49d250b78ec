#include "listing/list_box.h"

#include <algorithm>

namespace {

unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

int CompareListEntries(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
    unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

MemoryListBox::MemoryListBox(bool sorted, int charWidth) : sorted_(sorted), charWidth_(charWidth) {}

void MemoryListBox::resetContent() {
  items_.clear();
  order_.clear();
}

int MemoryListBox::addString(std::string_view text) {
  items_.emplace_back(text);
  if (!sorted_) return static_cast<int>(items_.size() - 1);
  auto place = std::upper_bound(order_.begin(), order_.end(), text, [this](std::string_view t, uint32_t i) {
    return CompareListEntries(t, items_[i]) < 0;
  });
  place = order_.insert(place, static_cast<uint32_t>(items_.size() - 1));
  return static_cast<int>(place - order_.begin());
}

const std::string& MemoryListBox::at(int index) const {
  return sorted_ ? items_[order_[index]] : items_[index];
}

std::string MemoryListBox::text(int index) const {
  if (index < 0 || index >= count()) return {};
  return at(index);
}

int MemoryListBox::findExact(std::string_view text) const {
  if (sorted_) {
    auto place = std::lower_bound(order_.begin(), order_.end(), text, [this](uint32_t i, std::string_view t) {
      return CompareListEntries(items_[i], t) < 0;
    });
    if (place != order_.end() && CompareListEntries(items_[*place], text) == 0)
      return static_cast<int>(place - order_.begin());
    return -1;
  }
  for (size_t i = 0; i < items_.size(); ++i)
    if (CompareListEntries(items_[i], text) == 0) return static_cast<int>(i);
  return -1;
}

int MemoryListBox::textExtent(std::string_view text) {
  ++measures_;
  return static_cast<int>(text.size()) * charWidth_;
}

std::vector<std::string> MemoryListBox::entries() const {
  std::vector<std::string> list;
  list.reserve(items_.size());
  for (int i = 0; i < count(); ++i) list.push_back(at(i));
  return list;
}
