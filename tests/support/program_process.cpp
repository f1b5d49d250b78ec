/*
 * Starts a program with fork and execve, polls until it exits or its time is up, then reads back
 * its output. The output goes to files rather than pipes, so a program that prints a lot cannot
 * block on a full pipe while the parent waits. Runs that share a scratch directory overwrite each
 * other's files.
 */
#include "tests/support/program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace ftptest {

std::vector<std::string> EnvironmentWithout(const std::vector<std::string_view>& prefixes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view v = *e;
    bool dropped = false;
    for (std::string_view p : prefixes) dropped = dropped || v.starts_with(p);
    if (!dropped) env.emplace_back(v);
  }
  return env;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const std::string& workDir,
                      const std::string& scratchDir, std::chrono::seconds limit) {
  std::vector<std::string> argv{program}, env = environment;
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers lead into the strings of argv and env, so both vectors must stay unchanged
  // until execve.
  std::vector<char*> av, ev;
  for (auto& a : argv) av.push_back(a.data());
  av.push_back(nullptr);
  for (auto& e : env) ev.push_back(e.data());
  ev.push_back(nullptr);

  const std::string outPath = scratchDir + "/stdout.txt", errPath = scratchDir + "/stderr.txt";
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The output files are opened before chdir, so a relative scratchDir counts from the caller's
    // directory, but a relative program path from workDir. A failure here reads as exit status
    // 127.
    if (err < 0 || out < 0 || in < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(program.c_str(), av.data(), ev.data());
    ::_exit(127);
  }
  ProgramRun run;
  if (pid < 0) return run;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // out and err stay empty on this path; whatever reached the files stays there.
      run.timedOut = true;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  return run;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace ftptest
