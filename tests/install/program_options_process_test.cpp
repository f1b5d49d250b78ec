// The answers the program gives without starting, as a terminal sees them:
// the built program run as a process, judged by what it writes to standard
// output and standard error and by its exit status. Lines the transfer
// already takes must keep their meaning next to them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ferrix_version.h"
#include "tests/support/program_process.h"

namespace {

namespace fs = std::filesystem;
using ftptest::ProgramRun;

const std::string kProgram = std::string(FERRIX_BINARY_DIR) + "/app/ferrix";

class ProgramOptionsProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ferrix-options-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::create_directories(dir_ + "/runtime");
    fs::permissions(dir_ + "/runtime", fs::perms::owner_all);
    // A profile whose name begins with "-", on a port where nobody listens.
    std::ofstream(dir_ + "/test.ini") << "[_config_]\nAUTOSTART=0\n[-x]\nHOST=127.0.0.1\nPORT=1\n";
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // No display, a home of its own; "@INI" in a word stands for the test's INI file.
  ProgramRun ferrix(std::vector<std::string> args) {
    std::vector<std::string> env = ftptest::EnvironmentWithout(
        {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_", "FERRIX_LOG="});
    env.push_back("HOME=" + dir_);
    env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/runtime");
    for (std::string& a : args)
      if (a == "@INI") a = dir_ + "/test.ini";
    ProgramRun run = ftptest::RunProgram(kProgram, args, env, dir_, dir_);
    EXPECT_FALSE(run.timedOut) << "ferrix did not end";
    return run;
  }

  std::string dir_;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ProgramOptionsProcessTest, AnswersAndTheirStreams) {
  const std::string usage = "Usage: ferrix";
  const std::string version = std::string("Ferrix ") + FERRIX_VERSION + "\n";
  enum Stream { Out, Err, Neither };
  struct Case {
    std::vector<std::string> args;
    int status;
    Stream usageOn;           // where the usage goes
    std::string exactOut;     // the whole standard output, when it is checked
    std::string inErr;        // a part of standard error, when it is checked
  };
  const Case cases[] = {
      {{"--help"}, 0, Out, "", ""},
      {{"-h"}, 0, Out, "", ""},
      {{"--version"}, 0, Neither, version, ""},
      // behind the options, still the whole rest
      {{"-i", "@INI", "--help"}, 0, Out, "", ""},
      {{"-p", "work", "--version"}, 0, Neither, version, ""},
      {{"-i", "@INI", "-p", "work", "-h"}, 0, Out, "", ""},
      // one unknown option word: usage on standard error, nothing on output
      {{"--hlep"}, 2, Err, "", "\"--hlep\""},
      {{"-i", "@INI", "-v"}, 2, Err, "", "\"-v\""},
      {{"-ascii"}, 2, Err, "", "\"-ascii\""},
      // not the whole rest: the transfer's own syntax message, as before
      {{"--help", "me"}, 1, Neither, "", "Syntax: Ferrix host:full_path"},
      {{"--version", "-ascii"}, 1, Neither, "", "Syntax: Ferrix host:full_path"},
      // -ask is the transfer's: nobody can answer offscreen, so it ends unasked
      {{"-ask"}, 1, Neither, "", ""},
      // a profile named "-x" is still a transfer's host part
      {{"-i", "@INI", "-x:/f"}, 1, Neither, "", "Connect failed to 127.0.0.1"},
      // Qt takes its own option first; what is left is no option
      {{"-i", "@INI", "-reverse"}, 0, Neither, "", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    ProgramRun run = ferrix(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(contains(run.out, usage), c.usageOn == Out) << run.out;
    EXPECT_EQ(contains(run.err, usage), c.usageOn == Err) << run.err;
    if (c.usageOn == Out) {
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
    if (c.usageOn == Err) {
      EXPECT_TRUE(run.out.empty()) << run.out;
    }
    if (!c.exactOut.empty()) {
      EXPECT_EQ(run.out, c.exactOut);
      EXPECT_TRUE(run.err.empty()) << run.err;
    }
    if (!c.inErr.empty()) {
      EXPECT_TRUE(contains(run.err, c.inErr)) << run.err;
    }
  }
}

}  // namespace
