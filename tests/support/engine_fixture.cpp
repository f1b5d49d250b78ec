/*
 * Gives each test a reset engine with its files in a new temporary directory, then puts the
 * environment back and deletes the directory. SetUp wires the engine to the fixture's own screen,
 * clock and wait objects, so a derived fixture that overrides it must still call it. The log
 * checks are free functions that copy the global message log on each call.
 */
#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/config_store.h"
#include "core/message_log.h"
#include "shell/reset_engine.h"

namespace {

std::vector<std::string> LoggedLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < messageLog.lineCount; ++i) lines.emplace_back(messageLog.logLines[i]);
  return lines;
}

}  // namespace

void EngineTest::SetUp() {
  char tmpl[] = "/tmp/ferrix-test-XXXXXX";
  dir = ::mkdtemp(tmpl);
  // The user's own configuration directory (win.ini) stays out of every test.
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) savedConfigHome_ = home;
  ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  ResetEngine();
  iniPath = dir + "/Ferrix.INI";
  helpPath = dir + "/Ferrix.hlp";
  extPath = dir + "/Ferrix.EXT";
  fake.install();
  platform::InstallTimerService(&clock);
  winsock::InstallBlockingWait(&wait);
}

void EngineTest::TearDown() {
  // An empty optional means the variable was unset before the test, so it is unset again rather
  // than set to an empty string.
  savedConfigHome_ ? ::setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  if (tmpdirSet_) hadTmpdir_ ? ::setenv("TMPDIR", savedTmpdir_.c_str(), 1) : ::unsetenv("TMPDIR");
  // Sockets and cached listing files go with the rest.
  ResetEngine();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> EngineTest::logLines() const { return LoggedLines(); }

void EngineTest::writeIni(const std::string& text) { std::ofstream(iniPath) << text; }

std::string EngineTest::readFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void EngineTest::temporaryFilesInDir() {
  // Only the first call saves the old value; a second one would otherwise record dir as the value
  // to restore.
  if (!tmpdirSet_) {
    const char* tmp = std::getenv("TMPDIR");
    hadTmpdir_ = tmp != nullptr;
    if (tmp) savedTmpdir_ = tmp;
    tmpdirSet_ = true;
  }
  ::setenv("TMPDIR", dir.c_str(), 1);
}

bool LogHas(const std::string& pattern) { return LogCount(pattern) > 0; }

int LogCount(const std::string& pattern) {
  std::regex re(pattern);
  int n = 0;
  for (const std::string& l : LoggedLines()) n += std::regex_match(l, re);
  return n;
}

void ExpectLogInOrder(const std::vector<std::string>& patterns) {
  std::vector<std::string> lines = LoggedLines();
  size_t at = 0;
  for (const std::string& p : patterns) {
    std::regex re(p);
    while (at < lines.size() && !std::regex_match(lines[at], re)) ++at;
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_LT(at, lines.size()) << "no line matching \"" << p << "\" in order in:\n"
                                << ::testing::PrintToString(lines);
    ++at;
  }
}
