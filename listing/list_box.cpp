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
  chars_.clear();
  starts_.assign(1, 0);
  order_.clear();
}

int MemoryListBox::addString(std::string_view text) {
  chars_.append(text);
  starts_.push_back(static_cast<uint32_t>(chars_.size()));
  uint32_t added = static_cast<uint32_t>(starts_.size() - 2);
  if (!sorted_) return static_cast<int>(added);
  auto place = std::upper_bound(order_.begin(), order_.end(), text, [this](std::string_view t, uint32_t i) {
    return CompareListEntries(t, item(i)) < 0;
  });
  place = order_.insert(place, added);
  return static_cast<int>(place - order_.begin());
}

std::string MemoryListBox::text(int index) const {
  if (index < 0 || index >= count()) return {};
  return std::string(at(index));
}

int MemoryListBox::findExact(std::string_view text) const {
  if (sorted_) {
    auto place = std::lower_bound(order_.begin(), order_.end(), text, [this](uint32_t i, std::string_view t) {
      return CompareListEntries(item(i), t) < 0;
    });
    if (place != order_.end() && CompareListEntries(item(*place), text) == 0)
      return static_cast<int>(place - order_.begin());
    return -1;
  }
  for (int i = 0; i < count(); ++i)
    if (CompareListEntries(item(i), text) == 0) return i;
  return -1;
}

int MemoryListBox::textExtent(std::string_view text) {
  ++measures_;
  return static_cast<int>(text.size()) * charWidth_;
}

std::vector<std::string> MemoryListBox::entries() const {
  std::vector<std::string> list;
  list.reserve(count());
  for (int i = 0; i < count(); ++i) list.emplace_back(at(i));
  return list;
}
