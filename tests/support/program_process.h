// The built program run as a separate process, as a script or a terminal
// runs it: its own environment and working directory, standard input from
// /dev/null, standard output and standard error kept in files.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace ftptest {

struct ProgramRun {
  int status = -1;  // exit status, or -1 when it did not exit by itself
  bool timedOut = false;
  std::string out, err;
};

// This process's environment without the variables whose "NAME=" entries
// begin with one of the prefixes.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string_view>& prefixes);

// Runs program with args in workDir; its output goes to files in scratchDir.
// A program still running after the limit is killed (timedOut).
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& workDir,
                      const std::string& scratchDir, std::chrono::seconds limit = std::chrono::seconds(60));

std::string ReadWholeFile(const std::string& path);

}  // namespace ftptest
