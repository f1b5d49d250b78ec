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
#include <fstream>
#include <iterator>
#include <string>

namespace {

using platform::ProgramRunning;
using platform::StartProgram;

// A process's state letter from /proc ("Z" for a zombie), or "" when gone.
std::string ReadState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? std::string() : text.substr(close + 2, 1);
}

bool endsSoon(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (!ProgramRunning(pid)) return true;
    ::usleep(10000);
  }
  return false;
}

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
  EXPECT_TRUE(endsSoon(pid));
  EXPECT_FALSE(ProgramRunning(::getpid()));  // never one of ours
}

// A program that ends leaves no zombie behind, though nothing here asks
// about it again: SIGCHLD collects it.
TEST_F(StartProgramTest, AnEndedProgramIsCollectedAtOnce) {
  pid_t pid = 0;
  ASSERT_TRUE(StartProgram({"true"}, "x", &pid));
  const std::string proc = "/proc/" + std::to_string(pid);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {  // up to 5 s, on a loaded machine
    gone = !std::filesystem::exists(proc);
    if (!gone) ::usleep(10000);
  }
  EXPECT_TRUE(gone) << "still in the process table: " << ReadState(pid);
  EXPECT_FALSE(ProgramRunning(pid));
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
