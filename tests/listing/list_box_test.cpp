// The engine's list box data: sorted as a sorted list box of the screen
// sorts, filled in bulk, with extended selection and a current item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/list_box.h"
#include "ports/null_ports.h"

namespace {

using Entries = std::vector<std::string>;

TEST(ListBox, SortedListIgnoresLetterCase) {
  ListBox list(true);
  for (const char* name : {"pub", "Beta", "..", "alpha", "BETA", "_tmp", "Zed"}) list.addString(name);
  // Letters fold to lower case, so "_" comes before them; an entry equal to
  // an earlier one but for case goes after it.
  EXPECT_EQ(list.entries(), (Entries{"..", "_tmp", "alpha", "Beta", "BETA", "pub", "Zed"}));
  EXPECT_EQ(list.addString("beta"), 5);
  EXPECT_EQ(list.findExact("PUB"), 6);
  EXPECT_EQ(list.findExact("pu"), -1);
  EXPECT_EQ(list.text(0), "..");
  EXPECT_EQ(list.text(99), "");
}

TEST(ListBox, ASortedListGivesTheIndexOfEachEntryAsItGrows) {
  ListBox list(true);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list.addString("n" + std::to_string(100 + i)), i);
  EXPECT_EQ(list.addString("a"), 0);
}

TEST(ListBox, UnsortedListKeepsOrderAndResets) {
  ListBox list(false);
  EXPECT_EQ(list.addString("b"), 0);
  EXPECT_EQ(list.addString("A"), 1);
  EXPECT_EQ(list.findExact("a"), 1);
  EXPECT_EQ(list.entries(), (Entries{"b", "A"}));
  list.setHorizontalExtent(120);
  list.resetContent();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.textExtent("abc"), 3 * kEngineCharWidth);
}

// A fill sorts once, and puts every entry where one insert after another
// would have: after the entries equal to it, older ones first.
TEST(ListBox, AFillEndsInTheOrderOfOneInsertAfterAnother) {
  const std::vector<std::string> before = {"..", "beta", "Alpha"};
  const std::vector<std::string> batches[] = {
      {"zed", "BETA", "alpha", "a", "Beta", "_x"},   // unsorted
      {"a", "b", "c", "d"},                         // in order already
      {"aa", "AA", "aA", "Aa"},                      // all equal
      {},
  };
  for (const auto& batch : batches) {
    SCOPED_TRACE(::testing::PrintToString(batch));
    ListBox oneByOne(true), filled(true);
    for (const auto& e : before) {
      oneByOne.addString(e);
      filled.addString(e);
    }
    for (const auto& e : batch) oneByOne.addString(e);
    filled.beginFill();
    for (const auto& e : batch) filled.addString(e);
    filled.endFill();
    EXPECT_EQ(filled.entries(), oneByOne.entries());
  }
}

struct CountingView : NullListBoxView {
  int resets = 0, inserts = 0;
  void contentReset() override { ++resets; }
  void itemInserted(int) override { ++inserts; }
};

TEST(ListBox, AFillTellsTheViewOnceAndFindsDuringIt) {
  ListBox list(true);
  CountingView view;
  list.attachView(&view);
  view.resets = 0;
  list.beginFill();
  list.resetContent();
  for (const char* name : {"c", "b", "a"}) list.addString(name);
  EXPECT_EQ(list.findExact("B"), 1);  // arrival order until the fill ends
  list.endFill();
  EXPECT_EQ(view.resets, 1);
  EXPECT_EQ(view.inserts, 0);
  EXPECT_EQ(list.findExact("B"), 1);
  EXPECT_EQ(list.entries(), (Entries{"a", "b", "c"}));
  list.addString("bb");
  EXPECT_EQ(view.inserts, 1);
  list.recreate(false);
  list.addString("z");
  list.addString("a");
  EXPECT_FALSE(list.sorted());
  EXPECT_EQ(list.entries(), (Entries{"z", "a"}));
}

TEST(ListBox, SelectionIsAnySetOfItemsReadBackInOrder) {
  ListBox list;
  for (int i = 0; i < 10; ++i) list.addString(std::to_string(i));
  list.selectRange(2, 4, true);
  list.setSel(true, 8);
  list.setSel(true, 5);  // joins 2..4
  EXPECT_EQ(list.selectedItems(), (std::vector<int>{2, 3, 4, 5, 8}));
  list.setSel(false, 3);
  EXPECT_EQ(list.selectedItems(), (std::vector<int>{2, 4, 5, 8}));
  EXPECT_EQ(list.selCount(), 4);
  EXPECT_TRUE(list.isSelected(4));
  EXPECT_FALSE(list.isSelected(3));
  EXPECT_EQ(list.selectedItems(2), (std::vector<int>{2, 4}));
  list.setSel(true, -1);
  EXPECT_EQ(list.selCount(), 10);
  list.selectRange(0, 8, false);
  EXPECT_EQ(list.selectedItems(), (std::vector<int>{9}));
  list.setCurSel(7);
  EXPECT_EQ(list.curSel(), 7);
  list.setCurSel(10);
  EXPECT_EQ(list.curSel(), -1);
  list.setCurSel(3);
  list.resetContent();
  EXPECT_EQ(list.selCount(), 0);
  EXPECT_EQ(list.curSel(), -1);
}

}  // namespace
