// Starting programs: directly, the path one argument, a missing program
// known at once, and whether a started program still runs.
#include "platform/start_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using platform::ProgramRunning;
using platform::StartProgram;

class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ferrix-start-XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  void TearDown() override {
    platform::RecordProgramStarts({});
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

TEST_F(StartProgramTest, AProgramThatCannotBeFoundDoesNotStart) {
  pid_t pid = 0;
  EXPECT_FALSE(StartProgram({"ferrix-no-such-viewer"}, dir + "/x", &pid));
  EXPECT_FALSE(StartProgram({dir + "/missing"}, "x"));
  EXPECT_FALSE(StartProgram({}, "x"));
  EXPECT_FALSE(StartProgram({""}, "x"));
  EXPECT_EQ(pid, 0);
}

TEST_F(StartProgramTest, AStartedProgramRunsUntilItEnds) {
  // It waits for a line on a pipe named by the path it is given.
  const std::string fifo = dir + "/line";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  pid_t pid = 0;
  ASSERT_TRUE(StartProgram({"sh", "-c", "read line < \"$1\"", "viewer"}, fifo, &pid));
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(ProgramRunning(pid));
  int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "go\n", 3), 3);
  ::close(fd);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(ProgramRunning(pid));
  EXPECT_FALSE(ProgramRunning(::getpid()));  // never one of ours
}

TEST_F(StartProgramTest, ARecorderSeesTheWholeArgumentVectorAndNothingStarts) {
  CommandWords seen;
  platform::RecordProgramStarts([&](const CommandWords& argv) {
    seen = argv;
    return false;
  });
  EXPECT_FALSE(StartProgram({"touch"}, dir + "/made"));
  EXPECT_EQ(seen, (CommandWords{"touch", dir + "/made"}));
  EXPECT_FALSE(std::filesystem::exists(dir + "/made"));
}

}  // namespace
