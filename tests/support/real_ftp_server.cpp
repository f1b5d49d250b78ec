#include "tests/support/real_ftp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace ftptest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTestUser = "ferrixtest";
// Marks the system account as ours, so the fixture never takes over (or
// changes the password of) a real person's account of the same name.
constexpr const char* kTestUserGecos = "Ferrix FTP test user";
constexpr const char* kStateDir = "/var/lib/ferrix-tests";
constexpr int kPassivePorts = 20;
constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kTermGrace = std::chrono::milliseconds(1500);
constexpr int kStartAttempts = 5;

std::string ErrnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::string RandomToken(size_t n) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string s;
  for (size_t i = 0; i < n; ++i) s += kAlphabet[pick(rd)];
  return s;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string FindProgram(const std::string& name) {
  std::string dirs = getenv("PATH") ? getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::istringstream in(dirs);
  for (std::string dir; std::getline(in, dir, ':');) {
    if (dir.empty()) continue;
    std::string path = dir + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// Debian's python3-pyftpdlib is installed for the system interpreter; a
// python3 earlier in PATH (pyenv, a venv) usually lacks it.
std::string FindPython() {
  if (::access("/usr/bin/python3", X_OK) == 0) return "/usr/bin/python3";
  return FindProgram("python3");
}

// The loopback address of either family with a port.
sockaddr_storage Loopback(bool ipv6, uint16_t port) {
  sockaddr_storage a{};
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_addr = in6addr_loopback;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  return a;
}

socklen_t SizeOf(const sockaddr_storage& a) {
  return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

// A stream socket connected to the loopback port, or -1.
int ConnectLoopback(bool ipv6, uint16_t port) {
  sockaddr_storage a = Loopback(ipv6, port);
  int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), SizeOf(a)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PortFreeOn(bool ipv6, uint16_t port) {
  sockaddr_storage a = Loopback(ipv6, port);
  int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), SizeOf(a)) == 0;
  ::close(fd);
  return ok;
}

// Free on both loopback addresses, so that either family's server gets it.
bool PortFree(uint16_t port) { return PortFreeOn(false, port) && (!PortFreeOn(true, 0) || PortFreeOn(true, port)); }

// A block of n consecutive free ports, below the usual ephemeral range so
// the kernel does not hand them to outgoing connections meanwhile. Another
// program can still take one before the server binds it; the callers retry.
uint16_t PickPortBlock(int n) {
  std::random_device rd;
  std::uniform_int_distribution<int> pick(20000, 32000 - n);
  for (int tries = 0; tries < 200; ++tries) {
    int base = pick(rd);
    bool all = true;
    for (int p = base; p < base + n && all; ++p) all = PortFree(static_cast<uint16_t>(p));
    if (all) return static_cast<uint16_t>(base);
  }
  return 0;
}

struct ChildIo {
  int in = -1;   // -1: /dev/null
  int out = -1;  // stdout; -1: /dev/null
  int err = -1;  // stderr; -1: same as out
};

// fork + exec without a shell. The child leads its own process group (so one
// kill reaches everything it forks) and is killed when this thread ends, so
// a crashed or killed test leaves no server behind. Only async-signal-safe
// calls between fork and exec: the test process may have threads.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            ChildIo io, std::string* error) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devnull < 0) {
    *error = ErrnoText("open /dev/null");
    return -1;
  }
  int in = io.in >= 0 ? io.in : devnull;
  int out = io.out >= 0 ? io.out : devnull;
  int err = io.err >= 0 ? io.err : out;
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    // dup2 onto the same number keeps FD_CLOEXEC set; dup first.
    int fds[3] = {::fcntl(in, F_DUPFD, 10), ::fcntl(out, F_DUPFD, 10), ::fcntl(err, F_DUPFD, 10)};
    for (int i = 0; i < 3; ++i) {
      if (fds[i] < 0 || ::dup2(fds[i], i) < 0) _exit(127);
    }
    ::close_range(3, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int saved = errno;
  ::close(devnull);
  if (pid < 0) {
    errno = saved;
    *error = ErrnoText("fork");
    return -1;
  }
  ::setpgid(pid, pid);  // also from here, so a kill right away reaches the group
  return pid;
}

bool HasExited(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// Runs a tool (useradd, chpasswd) to completion with stdinText as its input;
// returns its exit status (-1 if it could not run), output in *output.
int RunTool(const std::vector<std::string>& args, const std::string& stdinText, std::string* output) {
  int in = ::memfd_create("ferrix-tool-in", MFD_CLOEXEC);
  int out = ::memfd_create("ferrix-tool-out", MFD_CLOEXEC);
  if (in < 0 || out < 0) {
    *output = ErrnoText("memfd_create");
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return -1;
  }
  bool wrote = ::write(in, stdinText.data(), stdinText.size()) == static_cast<ssize_t>(stdinText.size());
  ::lseek(in, 0, SEEK_SET);
  pid_t pid = wrote ? Spawn(args, {}, {in, out, -1}, output) : -1;
  ::close(in);
  int status = -1;
  if (pid > 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    output->clear();
    ::lseek(out, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = ::read(out, buf, sizeof buf)) > 0;) output->append(buf, static_cast<size_t>(n));
  }
  ::close(out);
  if (pid <= 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ShellListed(const std::string& shell) {
  std::ifstream in("/etc/shells");
  for (std::string line; std::getline(in, line);) {
    if (line == shell) return true;
  }
  return false;
}

struct TestUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string password;
};

// The system account vsftpd's PAM logon needs: made once per machine, with a
// random password kept in a root-only file so that test processes running
// side by side agree on it. Creating it is serialised with a file lock.
bool EnsureTestUser(TestUser* user, std::string* error) {
  static std::mutex mutex;
  static std::optional<TestUser> cached;
  std::lock_guard<std::mutex> guard(mutex);
  if (cached) {
    *user = *cached;
    return true;
  }
  std::error_code ec;
  fs::create_directories(kStateDir, ec);
  ::chmod(kStateDir, 0700);
  std::string lockPath = std::string(kStateDir) + "/lock";
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    *error = ErrnoText("lock " + lockPath);
    if (lock >= 0) ::close(lock);
    return false;
  }
  struct Unlock {
    int fd;
    ~Unlock() { ::close(fd); }
  } unlock{lock};

  bool created = false;
  passwd* pw = ::getpwnam(kTestUser);
  if (!pw) {
    std::string shell = ShellListed("/bin/sh") ? "/bin/sh" : "/bin/bash";
    if (!ShellListed(shell)) {
      *error = "neither /bin/sh nor /bin/bash is listed in /etc/shells; vsftpd's PAM would refuse the test user";
      return false;
    }
    std::string useradd = FindProgram("useradd");
    std::string out;
    int rc = useradd.empty() ? -1
                             : RunTool({useradd, "-m", "-d", std::string("/home/") + kTestUser, "-s", shell, "-c",
                                        kTestUserGecos, kTestUser},
                                       "", &out);
    pw = ::getpwnam(kTestUser);
    if (!pw) {
      *error = "could not create the system user " + std::string(kTestUser) + " with useradd (status " +
               std::to_string(rc) + "): " + out;
      return false;
    }
    created = true;
  }
  if (std::string(pw->pw_gecos ? pw->pw_gecos : "").rfind(kTestUserGecos, 0) != 0) {
    *error = "the system user " + std::string(kTestUser) + " exists but was not made by these tests (its comment is not \"" +
             kTestUserGecos + "\"); leaving it alone";
    return false;
  }
  if (!ShellListed(pw->pw_shell)) {
    *error = "the shell " + std::string(pw->pw_shell) + " of " + kTestUser + " is not in /etc/shells";
    return false;
  }
  TestUser found{pw->pw_uid, pw->pw_gid, {}};
  std::string home = pw->pw_dir;
  // vsftpd changes into the home directory before local_root.
  if (!fs::is_directory(home)) {
    fs::create_directories(home, ec);
    if (::chown(home.c_str(), found.uid, found.gid) != 0) {
      *error = ErrnoText("make the home directory " + home);
      return false;
    }
  }

  std::string passwordPath = std::string(kStateDir) + "/" + kTestUser + ".password";
  found.password = created ? "" : ReadWhole(passwordPath);
  if (found.password.empty()) {
    found.password = RandomToken(24);
    std::string chpasswd = FindProgram("chpasswd");
    std::string out;
    int rc = chpasswd.empty() ? -1 : RunTool({chpasswd}, std::string(kTestUser) + ":" + found.password + "\n", &out);
    if (rc != 0) {
      ::unlink(passwordPath.c_str());
      *error = "chpasswd for " + std::string(kTestUser) + " failed (status " + std::to_string(rc) + "): " + out;
      return false;
    }
    std::string tmp = passwordPath + ".new";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0 && ::write(fd, found.password.data(), found.password.size()) ==
                             static_cast<ssize_t>(found.password.size());
    if (fd >= 0) ::close(fd);
    if (!ok || ::rename(tmp.c_str(), passwordPath.c_str()) != 0) {
      *error = ErrnoText("store the test user's password in " + passwordPath);
      return false;
    }
  }
  cached = found;
  *user = found;
  return true;
}

// The first line that something on the loopback port sends; empty when
// nothing accepts or says anything before the deadline.
std::string FirstLine(bool ipv6, uint16_t port, Clock::time_point deadline) {
  int fd = ConnectLoopback(ipv6, port);
  if (fd < 0) return {};
  std::string got;
  {
    while (got.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd, POLLIN, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[256];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    ::send(fd, "QUIT\r\n", 6, MSG_NOSIGNAL);
  }
  ::close(fd);
  return got.substr(0, got.find_first_of("\r\n"));
}

// The port takes connections (for a server whose greeting comes inside TLS).
bool Accepts(bool ipv6, uint16_t port) {
  int fd = ConnectLoopback(ipv6, port);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

struct ProcInfo {
  pid_t pid;
  pid_t ppid;
  char state;
};

std::vector<ProcInfo> AllProcesses() {
  std::vector<ProcInfo> all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (comm) state ppid ..."; comm may hold spaces and parentheses.
    const std::string stat = ReadWhole(entry.path().string() + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(stat.substr(close + 1));
    ProcInfo info{static_cast<pid_t>(std::stol(name)), 0, '?'};
    if (in >> info.state >> info.ppid) all.push_back(info);
  }
  return all;
}

// root and everything it forked that is still alive (zombies are dead
// already; whoever inherited them reaps them).
std::vector<pid_t> LiveTree(pid_t root) {
  const std::vector<ProcInfo> all = AllProcesses();
  std::vector<pid_t> tree = {root};
  for (size_t i = 0; i < tree.size(); ++i) {
    for (const auto& p : all) {
      if (p.ppid == tree[i]) tree.push_back(p.pid);
    }
  }
  std::vector<pid_t> live;
  for (pid_t pid : tree) {
    for (const auto& p : all) {
      if (p.pid == pid && p.state != 'Z' && p.state != 'X') live.push_back(pid);
    }
  }
  return live;
}

int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool PidfdSignal(int fd, int sig) { return ::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0) == 0; }

// Waits until every process is gone (its pidfd turns readable) or the time
// is up; returns the pidfds still running.
std::vector<int> WaitGone(std::vector<int> fds, std::chrono::milliseconds grace) {
  auto until = Clock::now() + grace;
  while (!fds.empty()) {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) break;
    if (::poll(p.data(), p.size(), static_cast<int>(left)) < 0 && errno != EINTR) break;
    std::vector<int> still;
    for (const auto& q : p) {
      if (q.revents) {
        ::close(q.fd);
      } else {
        still.push_back(q.fd);
      }
    }
    fds = std::move(still);
  }
  return fds;
}

}  // namespace

std::vector<pid_t> RealFtpServer::processTree(pid_t root) { return LiveTree(root); }

RealFtpServer::RealFtpServer(Kind kind) : RealFtpServer(kind, Options{}) {}

RealFtpServer::RealFtpServer(Kind kind, Options options) : kind_(kind), options_(std::move(options)) {
  user_ = kTestUser;
}

RealFtpServer::~RealFtpServer() {
  stop();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string RealFtpServer::unavailableReason(Kind kind) {
  if (kind == Kind::Pyftpdlib) {
    if (FindPython().empty()) return "python3 is not installed (package python3-pyftpdlib)";
    return {};  // whether pyftpdlib imports, the script itself tells
  }
  if (FindProgram("vsftpd").empty()) return "vsftpd is not installed (package vsftpd)";
  if (::geteuid() != 0)
    return "vsftpd must be started as root and this test runs as uid " + std::to_string(::geteuid());
  return {};
}

RealFtpServer::StartResult RealFtpServer::fail(StartResult result, std::string why) {
  error_ = std::move(why);
  stop();
  return result;
}

RealFtpServer::StartResult RealFtpServer::start() {
  if (running()) return StartResult::Started;
  error_.clear();
  if (std::string why = unavailableReason(kind_); !why.empty()) return fail(StartResult::Unavailable, why);
  if (options_.ipv6 && !PortFreeOn(true, 0))
    return fail(StartResult::Unavailable, std::string("cannot listen on ::1 here: ") + std::strerror(errno));
  if (dir_.empty()) {
    char tmpl[] = "/tmp/ferrix-ftp-XXXXXX";
    if (!::mkdtemp(tmpl)) return fail(StartResult::Failed, ErrnoText("mkdtemp /tmp/ferrix-ftp-XXXXXX"));
    dir_ = tmpl;
    // The server's user must be able to pass through to root().
    ::chmod(dir_.c_str(), 0755);
    root_ = dir_ + "/root";
    if (::mkdir(root_.c_str(), 0755) != 0) return fail(StartResult::Failed, ErrnoText("mkdir " + root_));
  }
  return kind_ == Kind::Pyftpdlib ? startPyftpdlib() : startVsftpd();
}

RealFtpServer::StartResult RealFtpServer::startPyftpdlib() {
  const std::string script = std::string(FERRIX_SOURCE_DIR) + "/tests/support/pyftpd_server.py";
  if (::access(script.c_str(), R_OK) != 0) return fail(StartResult::Failed, ErrnoText(script));
  user_ = options_.user.empty() ? kTestUser : options_.user;
  // Started again, it keeps its account and its port.
  if (password_.empty())
    password_ = options_.password.empty() && options_.user.empty() ? RandomToken(16) : options_.password;

  pasvMin_ = PickPortBlock(kPassivePorts);
  if (pasvMin_ == 0) return fail(StartResult::Failed, "found no free block of passive ports on 127.0.0.1");
  pasvMax_ = static_cast<uint16_t>(pasvMin_ + kPassivePorts - 1);

  std::string logPath = dir_ + "/pyftpd.log";
  int logFd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int pipeFds[2];
  if (logFd < 0 || ::pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (logFd >= 0) ::close(logFd);
    return fail(StartResult::Failed, ErrnoText("log or pipe for pyftpdlib"));
  }
  std::vector<std::string> args = {FindPython(), script, root_, user_, std::to_string(pasvMin_),
                                    std::to_string(pasvMax_)};
  if (options_.anonymous) args.push_back("--anonymous");
  if (port_ != 0) args.push_back("--port=" + std::to_string(port_));
  if (!options_.tlsCertificate.empty()) args.push_back("--tls=" + options_.tlsCertificate);
  if (options_.bytesPerSecond != 0) args.push_back("--rate=" + std::to_string(options_.bytesPerSecond));
  if (options_.ipv6) args.push_back("--ipv6");
  std::string spawnError;
  pid_ = Spawn(args, {"FERRIX_FTP_PASSWORD=" + password_, "PYTHONDONTWRITEBYTECODE=1"}, {-1, pipeFds[1], logFd},
               &spawnError);
  ::close(pipeFds[1]);
  ::close(logFd);
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    return fail(StartResult::Failed, "could not start pyftpdlib: " + spawnError);
  }

  // The script binds the control port itself and names it, so there is no
  // race for it; a passive port taken meanwhile pyftpdlib skips on its own.
  std::string line;
  auto deadline = Clock::now() + kStartTimeout;
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{pipeFds[0], POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[256];
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  line = line.substr(0, line.find('\n'));

  unsigned port = 0;
  if (std::sscanf(line.c_str(), "READY %u", &port) == 1 && port > 0 && port < 65536) {
    port_ = static_cast<uint16_t>(port);
    return StartResult::Started;
  }
  if (line.rfind("UNAVAILABLE ", 0) == 0) return fail(StartResult::Unavailable, line.substr(12));
  return fail(StartResult::Failed, "pyftpdlib did not report READY (got \"" + line + "\"); its log:\n" + log());
}

RealFtpServer::StartResult RealFtpServer::startVsftpd() {
  if (!options_.user.empty() || !options_.password.empty())
    return fail(StartResult::Failed, "vsftpd serves only the system user " + std::string(kTestUser));
  TestUser account;
  std::string why;
  if (!EnsureTestUser(&account, &why)) return fail(StartResult::Failed, why);
  serverUid_ = account.uid;
  serverGid_ = account.gid;
  user_ = kTestUser;
  password_ = account.password;
  if (!handToServerUser(root_)) return fail(StartResult::Failed, ErrnoText("chown " + root_));

  // vsftpd wants an empty directory, owned by root and not writable by
  // others, to confine its unprivileged helper.
  const std::string empty = dir_ + "/empty";
  if (!fs::is_directory(empty) && ::mkdir(empty.c_str(), 0755) != 0)
    return fail(StartResult::Failed, ErrnoText("mkdir " + empty));

  const std::string config = dir_ + "/vsftpd.conf";
  const std::string outPath = dir_ + "/vsftpd.out";
  for (int attempt = 1;; ++attempt) {
    uint16_t base = PickPortBlock(kPassivePorts + 1);
    if (base == 0) return fail(StartResult::Failed, "found no free block of ports on 127.0.0.1");
    port_ = base;
    pasvMin_ = static_cast<uint16_t>(base + 1);
    pasvMax_ = static_cast<uint16_t>(base + kPassivePorts);

    std::ofstream conf(config, std::ios::trunc);
    // On ::1 the passive address is the control connection's own (no
    // pasv_address, which names an IPv4 one).
    if (options_.ipv6)
      conf << "listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n";
    else
      conf << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\npasv_address=127.0.0.1\n";
    conf << "listen_port=" << port_ << "\nbackground=NO\n"
         << "local_enable=YES\nwrite_enable=YES\nlocal_umask=022\nlocal_root=" << root_
         << "\nchroot_local_user=YES\nallow_writeable_chroot=YES\nsecure_chroot_dir=" << empty
         << "\npam_service_name=vsftpd\nuserlist_enable=NO\n"
         << "anonymous_enable=" << (options_.anonymous ? "YES" : "NO") << "\nanon_root=" << root_
         << "\nno_anon_password=NO\nanon_upload_enable=NO\nanon_mkdir_write_enable=NO\n"
            "anon_other_write_enable=NO\n"
         << "pasv_enable=YES\npasv_min_port=" << pasvMin_
         << "\npasv_max_port=" << pasvMax_ << "\nport_enable=YES\nconnect_from_port_20=NO\n"
         // Containers often refuse the sandbox and namespace calls.
         << "seccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
         << "xferlog_enable=YES\nxferlog_std_format=NO\nlog_ftp_protocol=YES\nvsftpd_log_file="
         << dir_ << "/vsftpd.log\n";
    if (!options_.tlsCertificate.empty())
      conf << "ssl_enable=YES\nrsa_cert_file=" << options_.tlsCertificate
           << "\nrsa_private_key_file=" << options_.tlsCertificate
           << "\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrequire_ssl_reuse=YES\n"
           << "allow_anon_ssl=YES\nimplicit_ssl=" << (options_.implicitTls ? "YES" : "NO") << "\n";
    for (const auto& line : options_.vsftpdConfig) conf << line << "\n";
    conf.close();
    if (!conf) return fail(StartResult::Failed, "could not write " + config);
    ::chmod(config.c_str(), 0600);

    // vsftpd writes its "500 OOPS" errors to fd 0, as under inetd.
    int outFd = ::open(outPath.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outFd < 0) return fail(StartResult::Failed, ErrnoText(outPath));
    std::string spawnError;
    pid_ = Spawn({FindProgram("vsftpd"), config}, {}, {outFd, outFd, -1}, &spawnError);
    ::close(outFd);
    if (pid_ < 0) return fail(StartResult::Failed, "could not start vsftpd: " + spawnError);

    auto deadline = Clock::now() + kStartTimeout;
    bool exited = false;
    while (Clock::now() < deadline) {
      if (HasExited(pid_)) {
        exited = true;
        break;
      }
      if (options_.implicitTls) {
        // Its greeting comes inside TLS: taking connections and staying up
        // is all a fixture can see.
        if (Accepts(options_.ipv6, port_)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          if (!HasExited(pid_)) return StartResult::Started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      // Checking that it is still alive after the greeting makes sure the
      // greeting was vsftpd's and not another program's on the same port.
      const std::string greeting = FirstLine(options_.ipv6, port_, deadline);
      if (greeting.rfind("220", 0) == 0 && !HasExited(pid_)) return StartResult::Started;
      // A session that cannot start says "500 OOPS: ..." to every client.
      if (!greeting.empty() && !HasExited(pid_))
        return fail(StartResult::Failed, "vsftpd greets with \"" + greeting + "\"; its output:\n" + log());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string said = log();
    int status = 0;
    ::waitpid(pid_, &status, exited ? 0 : WNOHANG);
    if (exited) pid_ = -1;
    if (exited && attempt < kStartAttempts && said.find("could not bind") != std::string::npos) {
      ::truncate(outPath.c_str(), 0);
      continue;
    }
    return fail(StartResult::Failed, std::string("vsftpd ") +
                                         (exited ? DescribeStatus(status) : "did not greet in time") +
                                         "; its output:\n" + said);
  }
}

RealFtpServer::StartResult RealFtpServer::restart() {
  stop();
  return start();
}

void RealFtpServer::stop() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  pid_ = -1;
  // vsftpd's sessions leave the process group (setsid) and outlive the
  // listener, and once it dies they belong to init and cannot be told from
  // strangers. So freeze the whole tree first, collecting it while no member
  // can fork or exit, and hold each member by a pidfd so that no signal can
  // reach a recycled pid.
  std::vector<int> held;
  std::vector<pid_t> seen;
  for (int pass = 0; pass < 50; ++pass) {
    bool grew = false;
    for (pid_t p : LiveTree(pid)) {
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
      seen.push_back(p);
      int fd = PidfdOpen(p);
      if (fd < 0) continue;
      PidfdSignal(fd, SIGSTOP);
      held.push_back(fd);
      grew = true;
    }
    if (!grew) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int fd : held) {
    PidfdSignal(fd, SIGTERM);
    PidfdSignal(fd, SIGCONT);
  }
  std::vector<int> stubborn = WaitGone(std::move(held), kTermGrace);
  for (int fd : stubborn) PidfdSignal(fd, SIGKILL);
  ::kill(pid, SIGKILL);  // our own child, not reaped yet: its pid is still ours
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  for (int fd : WaitGone(std::move(stubborn), kTermGrace)) ::close(fd);
}

std::string RealFtpServer::pathOf(std::string_view relPath) const {
  return root_ + "/" + std::string(relPath);
}

bool RealFtpServer::safeRelative(std::string_view relPath) const {
  if (root_.empty() || relPath.empty() || relPath.front() == '/') return false;
  for (const auto& part : fs::path(relPath)) {
    if (part == "..") return false;
  }
  return true;
}

bool RealFtpServer::handToServerUser(const std::string& path) const {
  if (serverUid_ == static_cast<uid_t>(-1)) return true;
  return ::chown(path.c_str(), serverUid_, serverGid_) == 0;
}

bool RealFtpServer::makeDirectory(std::string_view relPath) {
  if (!safeRelative(relPath)) return false;
  std::string path = root_;
  for (const auto& part : fs::path(relPath)) {
    if (part.empty() || part == ".") continue;
    path += "/" + part.string();
    if (::mkdir(path.c_str(), 0755) == 0) {
      if (!handToServerUser(path)) return false;
    } else if (errno != EEXIST || !fs::is_directory(path)) {
      return false;
    }
  }
  return true;
}

bool RealFtpServer::putFile(std::string_view relPath, std::string_view bytes) {
  if (!safeRelative(relPath)) return false;
  fs::path parent = fs::path(relPath).parent_path();
  if (!parent.empty() && !makeDirectory(parent.string())) return false;
  const std::string path = pathOf(relPath);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = ::close(fd) == 0 && done == bytes.size();
  return ok && handToServerUser(path);
}

std::optional<std::string> RealFtpServer::readFile(std::string_view relPath) const {
  if (!safeRelative(relPath)) return std::nullopt;
  std::ifstream in(pathOf(relPath), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string RealFtpServer::log() const {
  std::string all;
  for (const char* name : {"pyftpd.log", "vsftpd.out", "vsftpd.log"}) {
    const std::string path = dir_ + "/" + name;
    if (dir_.empty() || !fs::exists(path)) continue;
    all += std::string("== ") + name + " ==\n" + ReadWhole(path);
  }
  return all;
}

}  // namespace ftptest
