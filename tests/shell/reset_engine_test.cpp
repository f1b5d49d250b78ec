// ResetEngine returns what start-up and a run leave behind to its start, so
// each test (and each session of the window) begins from the same engine.
#include "shell/reset_engine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "tests/support/engine_fixture.h"
#include "transfer/receive.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(EngineTest, ResetBringsBackTheFilePathsAndTheInPlaceFlag) {
  iniPath = "/somewhere/my.ini";
  helpPath = "/somewhere/my.hlp";
  extPath = "/somewhere/my.ext";
  receiveInPlace = true;

  ResetEngine();

  EXPECT_EQ(iniPath, "Ferrix.INI");
  EXPECT_EQ(helpPath, "Ferrix.hlp");
  EXPECT_EQ(extPath, "Ferrix.EXT");
  EXPECT_FALSE(receiveInPlace);
}

TEST_F(EngineTest, ResetClosesTheLogMirrorAndTheNextLineOpensItAgain) {
  const std::string first = dir + "/first.log", second = dir + "/second.log";
  ::setenv("FERRIX_LOG", first.c_str(), 1);
  ResetEngine();
  LogLine("into the first");
  ::setenv("FERRIX_LOG", second.c_str(), 1);
  LogLine("still the first: the mirror stays open");
  ResetEngine();
  LogLine("into the second");
  ::unsetenv("FERRIX_LOG");
  ResetEngine();

  EXPECT_EQ(ReadWhole(first), "into the first\nstill the first: the mirror stays open\n");
  EXPECT_EQ(ReadWhole(second), "into the second\n");
}

}  // namespace
