// The engine's memory list box sorts as a sorted list box of the screen does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/list_box.h"

namespace {

using Entries = std::vector<std::string>;

TEST(MemoryListBox, SortedListIgnoresLetterCase) {
  MemoryListBox list(true);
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

TEST(MemoryListBox, UnsortedListKeepsOrderAndResets) {
  MemoryListBox list(false);
  EXPECT_EQ(list.addString("b"), 0);
  EXPECT_EQ(list.addString("A"), 1);
  EXPECT_EQ(list.findExact("a"), 1);
  EXPECT_EQ(list.entries(), (Entries{"b", "A"}));
  list.setHorizontalExtent(120);
  list.resetContent();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.textExtent("abc"), 3 * kEngineCharWidth);
}

}  // namespace
