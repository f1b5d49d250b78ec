// The 60-line ring, its status lines, the log window, VERBOSE and saving.
#include "core/message_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/config_store.h"
#include "tests/support/engine_fixture.h"

// Follows log lines to the places they end up: the ring in messageLog, the two status lines the
// fake records as newest and previous, and the log window, which the tests open with fake.logOpen.
// shownSlot ties the ring to the status lines, and ScrollStatusLines moves it without adding
// lines. SaveMessageLog asks for a name and writes out what the ring holds.
class MessageLogTest : public EngineTest {};

TEST_F(MessageLogTest, DebugLinesOnlyWithVerbose) {
  settings.VERBOSE = 0;
  LogPrintf("[%u] Socket closed.", 5u);
  EXPECT_EQ(messageLog.lineCount, 0);
  EXPECT_EQ(fake.newest, "");
  settings.VERBOSE = 1;
  fake.logOpen = true;
  LogPrintf("[%u] Socket closed.", 5u);
  EXPECT_EQ(logLines(), std::vector<std::string>{"[5] Socket closed."});
  EXPECT_EQ(fake.newest, "[5] Socket closed.");
  EXPECT_EQ(fake.logWindow.size(), 1u);
}

TEST_F(MessageLogTest, LongLineIsKeptAt99ButShownWholeInTheLogWindow) {
  fake.logOpen = true;
  std::string line(150, 'x');
  LogLine(line);
  EXPECT_EQ(logLines().at(0), std::string(99, 'x'));
  EXPECT_EQ(fake.newest, std::string(99, 'x'));
  EXPECT_EQ(fake.logWindow.at(0), line);
}

TEST_F(MessageLogTest, PrintfCutsAtTheFormatBufferAndNeverOverruns) {
  fake.logOpen = true;
  LogPrintf("unk open msg \"%s\" %u", std::string(1000, 'a').c_str(), 7u);
  // The full text would be 14 + 1000 + 3 = 1017 characters, so a cut shows only while
  // kLogFormatSize is below 1018. One place goes to the terminating zero.
  EXPECT_EQ(fake.logWindow.at(0).size(), static_cast<size_t>(kLogFormatSize - 1));
}

TEST_F(MessageLogTest, RingDropsTheOldestAfter60Lines) {
  for (int i = 1; i <= 61; ++i) LogPrintf("line %d", i);
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 60u);
  EXPECT_EQ(lines.front(), "line 2");
  EXPECT_EQ(lines.back(), "line 61");
  EXPECT_EQ(fake.newest, "line 61");
  EXPECT_EQ(fake.previous, "line 60");
  // Slots count from 0, so the newest of 60 lines is in slot 59.
  EXPECT_EQ(messageLog.shownSlot, 59);
}

TEST_F(MessageLogTest, ScrollingStopsAtTheSecondLineAndAtTheNewest) {
  for (int i = 1; i <= 4; ++i) LogPrintf("line %d", i);
  // Four lines put the newest in slot 3; one step back shows slot 2 with slot 1 as the previous
  // line. Slot 0 has no line before it, which is why scrolling ends at slot 1.
  ScrollStatusLines(-1);
  EXPECT_EQ(fake.newest, "line 3");
  EXPECT_EQ(fake.previous, "line 2");
  ScrollStatusLines(-1);
  ScrollStatusLines(-1);  // would be slot 0: stays
  EXPECT_EQ(fake.newest, "line 2");
  EXPECT_EQ(fake.previous, "line 1");
  EXPECT_EQ(messageLog.shownSlot, 1);
  for (int i = 0; i < 5; ++i) ScrollStatusLines(+1);
  EXPECT_EQ(fake.newest, "line 4");
  EXPECT_EQ(messageLog.shownSlot, 3);
}

TEST_F(MessageLogTest, SavedLogHoldsTheKeptLinesAndCancelWritesNothing) {
  for (int i = 1; i <= 3; ++i) LogPrintf("line %d", i);
  std::string path = dir + "/saved.log";
  // Answers are used up in order: the first save is cancelled, the second gets the path.
  fake.answers = {std::nullopt, path};
  SaveMessageLog();
  EXPECT_FALSE(std::ifstream(path).good());
  SaveMessageLog();
  EXPECT_EQ(fake.prompts.at(1).question, "Enter name for log file:");
  EXPECT_EQ(readFile(path), "line 1\nline 2\nline 3\n");
  fake.answers = {dir + "/no/such/dir/x.log"};
  SaveMessageLog();  // silently given up
}
