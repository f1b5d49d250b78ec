// The built program turns core dumps off for itself as it starts: its core
// limit reads 0 in /proc, and the kernel treats it as not dumpable (the files
// of its /proc directory then belong to root although it runs as another user).
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Starts the built program as a child process against a local server that never greets it, then
// watches it from outside through /proc. The parent polls the child's core limit and the owner of
// its status file until both show the protected state, the child ends, or the tries run out. The
// child runs as an ordinary user even when the test runs as root, because only then does root's
// ownership say anything.
constexpr uid_t kNobody = 65534;

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The "Max core file size" line of /proc/PID/limits, its blanks squeezed.
std::string coreLimit(pid_t pid) {
  // An unreadable file, as when the process is gone, gives empty text and so an empty result.
  std::string limits = readAll("/proc/" + std::to_string(pid) + "/limits");
  std::size_t at = limits.find("Max core file size");
  if (at == std::string::npos) return {};
  std::string line = limits.substr(at, limits.find('\n', at) - at), squeezed;
  // Leading blanks are dropped and each inner run keeps one, so "Max core file size   0   0
  // bytes  " becomes "Max core file size 0 0 bytes".
  for (char c : line)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

TEST(CoreDumpProcess, TheStartedProgramHasNoCoreLimitAndIsNotDumpable) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ferrix-core-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The child may run as kNobody and uses this directory as its home, runtime and working
  // directory.
  fs::permissions(dir, fs::perms::all);

  // A server that accepts and never greets keeps the program waiting.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 here, so the kernel picks a free one; getsockname then reads it back for
  // the INI file.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string ini = (dir / "t.ini").string();
  std::ofstream(ini) << "[t]\nHOST=127.0.0.1\nPORT=" << ntohs(address.sin_port) << "\nUID=u\n";
  fs::permissions(ini, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

  const std::string program = FERRIX_BINARY_DIR "/app/ferrix";
  const uid_t runAs = ::geteuid() == 0 ? kNobody : ::geteuid();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Asks for the opposite of the expected limit first, so that a later 0 comes from the program
    // and not from the test's surroundings.
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &unlimited);
    // The group has to change first, since after setuid the process may no longer change it.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    std::string home = "HOME=" + dir.string(), runtime = "XDG_RUNTIME_DIR=" + dir.string();
    std::vector<std::string> env = {home, runtime, "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string a0 = program, a1 = "-i", a2 = ini, a3 = "t:/x";
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
  }

  const std::string proc = "/proc/" + std::to_string(pid) + "/status";
  std::string limit;
  // Starts as the ordinary user, so a stat that never succeeds cannot pass for root's ownership.
  uid_t owner = runAs;
  for (int i = 0; i < 400; ++i) {  // up to 20 s on a loaded machine
    limit = coreLimit(pid);
    struct stat st{};
    if (::stat(proc.c_str(), &st) == 0) owner = st.st_uid;
    // Both must hold in the same round: under a root test the child is still root's just after the
    // fork, and the owner alone would match too early.
    if (limit == "Max core file size 0 0 bytes" && owner == 0) break;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Stops here when the child was already reaped, so kill below never gets -1, which would signal
  // every process it may reach.
  ASSERT_GT(pid, 0) << "the program ended before it could be looked at";
  EXPECT_EQ(limit, "Max core file size 0 0 bytes");
  EXPECT_EQ(owner, 0u) << "runs as " << runAs << "; dumpable processes' /proc entries are their own";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(listener);
  fs::remove_all(dir);
}

}  // namespace
