// The answers the program gives without starting, as a terminal sees them:
// the built program run as a process, judged by what it writes to standard
// output and standard error and by its exit status. Lines the transfer
// already takes must keep their meaning next to them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ferrix_version.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kProgram = std::string(FERRIX_BINARY_DIR) + "/app/ferrix";

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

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
  Outcome ferrix(std::vector<std::string> args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string_view v = *e;
      if (v.starts_with("DISPLAY=") || v.starts_with("WAYLAND_DISPLAY=") || v.starts_with("QT_QPA_PLATFORM=") ||
          v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("FERRIX_LOG="))
        continue;
      env.emplace_back(v);
    }
    env.push_back("HOME=" + dir_);
    env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/runtime");
    for (std::string& a : args)
      if (a == "@INI") a = dir_ + "/test.ini";
    args.insert(args.begin(), kProgram);
    std::vector<char*> av, ev;
    for (auto& a : args) av.push_back(a.data());
    av.push_back(nullptr);
    for (auto& e : env) ev.push_back(e.data());
    ev.push_back(nullptr);

    const std::string outPath = dir_ + "/out.txt", errPath = dir_ + "/err.txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    Outcome run;
    if (::posix_spawn(&pid, kProgram.c_str(), &files, nullptr, av.data(), ev.data()) == 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&files);
    run.out = readAll(outPath);
    run.err = readAll(errPath);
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
    Outcome run = ferrix(c.args);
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
