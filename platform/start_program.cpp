#include "platform/start_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

extern char** environ;

namespace platform {

namespace {

ProgramRecorder recorder;

// The programs started here and not yet collected. SIGCHLD collects them the
// moment they end (a viewer or xdg-open that ends at once would otherwise
// stay a zombie for as long as Ferrix runs); only our own children are
// waited for, so children that others start (Qt, tests) are left to them.
constexpr std::size_t kMaxRunning = 256;
std::atomic<pid_t> running[kMaxRunning];
static_assert(std::atomic<pid_t>::is_always_lock_free, "used from a signal handler");
struct sigaction previousAction {};
bool handlerInstalled = false;
std::vector<pid_t> overflow;  // started while the table was full: collected at the next start

void collectEnded() {
  for (std::atomic<pid_t>& slot : running) {
    pid_t pid = slot.load();
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) != 0) slot.store(0);
  }
}

void onChildEnded(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  collectEnded();
  errno = savedErrno;
  if (previousAction.sa_flags & SA_SIGINFO) {
    if (previousAction.sa_sigaction) previousAction.sa_sigaction(signal, info, context);
  } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
    previousAction.sa_handler(signal);
  }
}

void installHandler() {
  if (handlerInstalled) return;
  struct sigaction action {};
  action.sa_sigaction = onChildEnded;
  action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
  sigemptyset(&action.sa_mask);
  handlerInstalled = ::sigaction(SIGCHLD, &action, &previousAction) == 0;
}

bool remember(pid_t pid) {
  for (std::atomic<pid_t>& slot : running) {
    pid_t empty = 0;
    if (slot.compare_exchange_strong(empty, pid)) return true;
  }
  return false;
}

bool isRunning(pid_t pid) {
  for (const std::atomic<pid_t>& slot : running)
    if (slot.load() == pid) return true;
  return false;
}

}  // namespace

bool StartProgram(const CommandWords& words, const std::string& path, pid_t* started) {
  if (words.empty() || words.front().empty()) return false;
  CommandWords argv = words;
  argv.push_back(path);
  if (recorder) return recorder(argv);

  installHandler();
  std::erase_if(overflow, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);

  // SIGCHLD waits until the new pid is remembered, so a program that ends at
  // once is collected too; the program itself starts with our usual mask.
  sigset_t childSignal, usual;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &childSignal, &usual);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawnattr_setsigmask(&attributes, &usual);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  // glibc's posix_spawnp reports a program that cannot be executed in its
  // result, so a missing viewer is known here and not only to the child.
  const bool spawned = ::posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ) == 0;
  ::posix_spawnattr_destroy(&attributes);
  if (spawned && !remember(pid)) overflow.push_back(pid);
  ::sigprocmask(SIG_SETMASK, &usual, nullptr);
  if (!spawned) return false;
  if (started) *started = pid;
  return true;
}

bool ProgramRunning(pid_t pid) {
  collectEnded();
  return pid > 0 && (isRunning(pid) || std::find(overflow.begin(), overflow.end(), pid) != overflow.end());
}

void RecordProgramStarts(ProgramRecorder r) { recorder = std::move(r); }

}  // namespace platform
