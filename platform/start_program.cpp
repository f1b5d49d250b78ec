#include "platform/start_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace platform {

namespace {

ProgramRecorder recorder;
std::vector<pid_t> running;  // started here and not yet collected

void CollectEndedPrograms() {
  std::erase_if(running, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace

bool StartProgram(const CommandWords& words, const std::string& path, pid_t* started) {
  CollectEndedPrograms();
  if (words.empty() || words.front().empty()) return false;
  CommandWords argv = words;
  argv.push_back(path);
  if (recorder) return recorder(argv);

  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  // glibc's posix_spawnp reports a program that cannot be executed in its
  // result, so a missing viewer is known here and not only to the child.
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  running.push_back(pid);
  if (started) *started = pid;
  return true;
}

bool ProgramRunning(pid_t pid) {
  CollectEndedPrograms();
  return std::find(running.begin(), running.end(), pid) != running.end();
}

void RecordProgramStarts(ProgramRecorder r) { recorder = std::move(r); }

}  // namespace platform
