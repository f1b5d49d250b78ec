/*
 * Keeps a list's texts in one block of characters cut by offsets, with the records beside them in
 * arrival order. A sorted list also has a vector of arrival numbers in display order, so sorting
 * moves those numbers and leaves the texts in place. A new entry gets its record first, then its
 * text, then its place; between beginFill and endFill the placing and the calls to the view wait
 * for the end. The selection is held by list position, not by entry, so it is cleared when entries
 * move.
 */
#include "listing/list_box.h"

#include <algorithm>

#include "ports/null_ports.h"

namespace {

unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

NullListBoxView noView;

}  // namespace

// Folding to lower case decides where punctuation goes: "_" (0x5F) comes before "Z", which is
// compared as 0x7A. When one text begins the other, the shorter comes first, so "ab" against "ABC"
// gives -1.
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

ListBox::ListBox(bool sorted) : sorted_(sorted), view_(&noView) {}

void ListBox::recreate(bool sorted) {
  sorted_ = sorted;
  // Ends an open fill before the reset, so that resetContent tells the view; a later endFill then
  // returns at once.
  filling_ = false;
  measures_ = 0;
  resetContent();
}

void ListBox::attachView(ListBoxView* view) {
  view_ = view ? view : &noView;
  view_->contentReset();
}

void ListBox::resetContent() {
  chars_.clear();
  // One offset stays even in an empty list: count() is the number of offsets less one, and item()
  // reads the offset behind its entry.
  starts_.assign(1, 0);
  order_.clear();
  records_.clear();
  recordChars_.clear();
  // A reset in the middle of a fill starts it over; the old value could point beyond the emptied
  // order_ when sortFilled uses it.
  fillStart_ = 0;
  extent_ = 0;
  clearSelection();
  current_ = -1;
  if (!filling_) view_->contentReset();
}

int ListBox::addEntry(std::string_view text, const DirEntry& entry) {
  const std::size_t arrival = starts_.size() - 1;
  // Items added earlier as bare texts get blank places, so that record and item share one arrival
  // number: after three bare texts the first record goes to place 3.
  if (records_.size() < arrival) records_.resize(arrival);
  Record& r = records_.emplace_back();
  r.nameLength = static_cast<uint32_t>(entry.name.size());
  // Most often the text is the name itself: no comparison needed then.
  r.nameInText = (text.data() == entry.name.data() && text.size() >= entry.name.size()) || text.starts_with(entry.name);
  if (r.nameInText) {
    // addString appends the text later, so the present end of chars_ is where the text, and the
    // name with it, will begin.
    r.nameStart = static_cast<uint32_t>(chars_.size());
  } else {
    r.nameStart = static_cast<uint32_t>(recordChars_.size());
    recordChars_.append(entry.name);
  }
  r.targetStart = static_cast<uint32_t>(recordChars_.size());
  r.targetLength = static_cast<uint32_t>(entry.linkTarget.size());
  const std::string_view unique = entry.unique.substr(0, UINT16_MAX), perm = entry.perm.substr(0, UINT16_MAX);
  r.uniqueLength = static_cast<uint16_t>(unique.size());
  r.permLength = static_cast<uint16_t>(perm.size());
  // Most entries have none of them, and each append is a call.
  if (!entry.linkTarget.empty() || !unique.empty() || !perm.empty()) {
    // entry() relies on this order, since one start is stored for all three: with targetStart 10,
    // a target of 5 and a unique of 3 characters, unique is read from 15 and perm from 18.
    recordChars_.append(entry.linkTarget);
    recordChars_.append(unique);
    recordChars_.append(perm);
  }
  r.kind = entry.kind;
  r.present = true;
  r.sizeKnown = entry.sizeKnown;
  r.sizeApproximate = entry.sizeApproximate;
  r.size = entry.size;
  r.time = entry.time;
  return addString(text);
}

std::optional<DirEntry> ListBox::entry(int index) const {
  if (index < 0 || index >= count()) return std::nullopt;
  const uint32_t i = arrival(index);
  if (i >= records_.size() || !records_[i].present) return std::nullopt;
  const Record& r = records_[i];
  std::string_view chars(recordChars_);
  std::string_view names = r.nameInText ? std::string_view(chars_) : chars;
  DirEntry e = DirEntry::Named(names.substr(r.nameStart, r.nameLength), r.kind);
  e.sizeKnown = r.sizeKnown;
  e.sizeApproximate = r.sizeApproximate;
  e.size = r.size;
  e.time = r.time;
  e.linkTarget = chars.substr(r.targetStart, r.targetLength);
  e.unique = chars.substr(r.targetStart + r.targetLength, r.uniqueLength);
  e.perm = chars.substr(r.targetStart + r.targetLength + r.uniqueLength, r.permLength);
  return e;
}

int ListBox::addString(std::string_view text) {
  // Once some item has a record, one without gets an empty place, so that
  // records stay in step with the items.
  if (!records_.empty() && records_.size() < starts_.size()) records_.emplace_back();
  chars_.append(text);
  starts_.push_back(static_cast<uint32_t>(chars_.size()));
  uint32_t added = static_cast<uint32_t>(starts_.size() - 2);
  // Items behind the new one move; the selection is the view's to redo.
  int index = static_cast<int>(added);
  if (sorted_) {
    if (filling_) {
      order_.push_back(added);
    } else {
      auto place = std::upper_bound(order_.begin(), order_.end(), text, [this](std::string_view t, uint32_t i) {
        return CompareListEntries(t, item(i)) < 0;
      });
      // begin() only after the insert, which may move the items.
      auto inserted = order_.insert(place, added);
      index = static_cast<int>(inserted - order_.begin());
    }
  }
  if (!filling_) {
    // count() already includes the new item, so an entry that went to the end leaves the selection
    // alone. One placed before others shifts them, and the ranges would then mark the wrong items.
    if (index < count() - 1) clearSelection();
    view_->itemInserted(index);
  }
  return index;
}

void ListBox::beginFill() {
  // A second call inside a fill must not move fillStart_: the entries before it count as sorted,
  // and those of the running fill may not be.
  if (filling_) return;
  filling_ = true;
  fillStart_ = static_cast<uint32_t>(order_.size());
}

void ListBox::endFill() {
  if (!filling_) return;
  filling_ = false;
  if (sorted_) sortFilled();
  clearSelection();
  current_ = -1;
  view_->contentReset();
}

// The entries that came during the fill are sorted among themselves (stably:
// equal ones keep their arrival order) and merged behind equal older ones,
// which is where one sorted insert after another would have put them. A
// listing that arrives in order costs one pass.
void ListBox::sortFilled() {
  auto less = [this](uint32_t a, uint32_t b) { return CompareListEntries(item(a), item(b)) < 0; };
  auto middle = order_.begin() + fillStart_;
  if (!std::is_sorted(middle, order_.end(), less)) std::stable_sort(middle, order_.end(), less);
  // Old a, d with new b, e needs the merge; old a, c with new d, e does not. The two end tests
  // come first because the comparison reads an entry on either side of middle.
  if (middle != order_.begin() && middle != order_.end() && less(*middle, *(middle - 1)))
    std::inplace_merge(order_.begin(), middle, order_.end(), less);
}

std::string ListBox::text(int index) const { return std::string(textView(index)); }

std::string_view ListBox::textView(int index) const {
  if (index < 0 || index >= count()) return {};
  return at(index);
}

int ListBox::findExact(std::string_view text) const {
  // The binary search needs order_ sorted, which is not assured during a fill; then, as in an
  // unsorted list, the entries are tried one by one.
  if (sorted_ && !filling_) {
    auto place = std::lower_bound(order_.begin(), order_.end(), text, [this](uint32_t i, std::string_view t) {
      return CompareListEntries(item(i), t) < 0;
    });
    if (place != order_.end() && CompareListEntries(item(*place), text) == 0)
      return static_cast<int>(place - order_.begin());
    return -1;
  }
  for (int i = 0; i < count(); ++i)
    if (CompareListEntries(at(i), text) == 0) return i;
  return -1;
}

int ListBox::textExtent(std::string_view text) {
  ++measures_;
  return view_->textExtent(text);
}

void ListBox::setHorizontalExtent(int pixels) {
  extent_ = pixels;
  view_->horizontalExtentChanged(pixels);
}

void ListBox::clearSelection() {
  ranges_.clear();
  selected_ = 0;
}

void ListBox::setSel(bool selected, int index) {
  // Other indexes outside the list come to nothing in selectRange: 7 in a list of 5 becomes the
  // range 7 to 4, which is empty.
  if (index == -1)
    selectRange(0, count() - 1, selected);
  else
    selectRange(index, index, selected);
}

void ListBox::selectRange(int first, int last, bool selected) {
  first = std::max(first, 0);
  last = std::min(last, count() - 1);
  if (first > last) return;
  const int end = last + 1;
  // Ranges left of and right of [first, end) stay; the ones touching it are
  // cut (deselect) or joined into it (select).
  std::vector<std::pair<int, int>> kept;
  kept.reserve(ranges_.size() + 2);
  std::pair<int, int> joined{first, end};
  for (const auto& r : ranges_) {
    // Ranges that merely touch are joined when selecting and left whole when deselecting. With [2,
    // 5) and [8, 10), selecting 5 to 7 gives [2, 10); deselecting 3 cuts [2, 5) into [2, 3) and
    // [4, 5).
    if (r.second < first || r.first > end || (!selected && (r.second == first || r.first == end))) {
      kept.push_back(r);
    } else if (selected) {
      joined.first = std::min(joined.first, r.first);
      joined.second = std::max(joined.second, r.second);
    } else {
      if (r.first < first) kept.emplace_back(r.first, first);
      if (r.second > end) kept.emplace_back(end, r.second);
    }
  }
  if (selected) kept.push_back(joined);
  // The joined range was added last, wherever it belongs, and isSelected needs the ranges in order
  // for its binary search.
  std::sort(kept.begin(), kept.end());
  ranges_ = std::move(kept);
  selected_ = 0;
  for (const auto& r : ranges_) selected_ += r.second - r.first;
  view_->selectionChanged();
}

bool ListBox::isSelected(int index) const {
  // Finds the first range that starts behind index; the one before it is the one that can hold the
  // item. With [2, 5) and [8, 10), index 5 leads to [2, 5) and fails, as 5 is its excluded end.
  auto after = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                                [](int i, const std::pair<int, int>& r) { return i < r.first; });
  return after != ranges_.begin() && index < (after - 1)->second;
}

std::vector<int> ListBox::selectedItems(int max) const {
  std::vector<int> items;
  for (const auto& r : ranges_)
    for (int i = r.first; i < r.second && static_cast<int>(items.size()) < max; ++i) items.push_back(i);
  return items;
}

void ListBox::setCurSel(int index) {
  current_ = index >= 0 && index < count() ? index : -1;
  view_->selectionChanged();
}

std::vector<std::string> ListBox::entries() const {
  std::vector<std::string> list;
  list.reserve(static_cast<size_t>(count()));
  for (int i = 0; i < count(); ++i) list.emplace_back(at(i));
  return list;
}
