// A fresh engine with the remote pane's two lists attached as memory lists.
#pragma once

#include <string>
#include <vector>

#include "listing/file_pane.h"
#include "listing/listing_state.h"
#include "tests/support/engine_fixture.h"

class ListingTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
  }
  void TearDown() override {
    ResetListingState();
    EngineTest::TearDown();
  }

  ListBox& dirs = remotePane.dirList;
  ListBox& files = remotePane.fileList;
};

// Text placed at fixed columns, blanks between: Columns({{0, "d"}, {54, "Folder"}}).
struct Placed {
  int column;
  std::string text;
};
inline std::string Columns(const std::vector<Placed>& parts) {
  std::string line;
  for (const Placed& p : parts) {
    const auto column = static_cast<std::size_t>(p.column);
    if (line.size() < column) line.resize(column, ' ');
    line.replace(column, p.text.size(), p.text);
  }
  return line;
}
