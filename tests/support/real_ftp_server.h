// Real FTP servers from Debian's packages for wire tests: pyftpdlib (run by
// pyftpd_server.py) and vsftpd. Each fixture serves its own throw-away
// directory under /tmp on 127.0.0.1 (or ::1), with a free control port and a
// free passive port range, and is stopped by its process id (its whole process
// group, so vsftpd's session processes go too) when the fixture is destroyed,
// whatever the test did. The server also dies with the test process (with
// the thread that called start(), to be exact).
//
//   ftptest::RealFtpServer server(ftptest::RealFtpServer::Kind::Vsftpd);
//   FTPTEST_START_OR_SKIP(server);
//   server.putFile("pub/a.txt", "hello\n");
//   ... connect to 127.0.0.1:server.port() as server.user()/server.password()
//   EXPECT_EQ(server.readFile("up.bin"), expected) << server.log();
//
// A server that cannot run on this machine (program not installed; vsftpd
// without root) reports Unavailable and the test is skipped with the reason;
// any other failure to start fails the test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftptest {

class RealFtpServer {
 public:
  enum class Kind { Pyftpdlib, Vsftpd };
  enum class StartResult { Started, Unavailable, Failed };

  struct Options {
    // Also let "anonymous" (any password) log on, read-only, to the same
    // directory.
    bool anonymous = false;
    // pyftpdlib only: the account to serve. Empty means "ferrixtest" with a
    // random password. vsftpd always serves the system user "ferrixtest".
    std::string user;
    std::string password;
    // vsftpd only: more "key=value" lines for its configuration, which win
    // over the fixture's own (e.g. "ascii_download_enable=YES").
    std::vector<std::string> vsftpdConfig;
    // FTP over TLS with this PEM file (certificate and key): TLS required
    // for logons and data, and vsftpd's data connections must reuse the
    // control connection's session. implicitTls: TLS from the first byte
    // (vsftpd only).
    std::string tlsCertificate;
    bool implicitTls = false;
    // pyftpdlib only: data connections throttled to about this many bytes a
    // second (0: as fast as they go). Two bursts of it go at once, then the
    // connection sleeps for about two seconds.
    unsigned bytesPerSecond = 0;
    // Serve on ::1 instead of 127.0.0.1 (vsftpd with listen_ipv6). A
    // machine where ::1 cannot be bound reports Unavailable.
    bool ipv6 = false;
  };

  explicit RealFtpServer(Kind kind);
  RealFtpServer(Kind kind, Options options);
  ~RealFtpServer();
  RealFtpServer(const RealFtpServer&) = delete;
  RealFtpServer& operator=(const RealFtpServer&) = delete;

  // Blocks until the server accepts connections (a fraction of a second).
  // On anything but Started, error() says why.
  StartResult start();
  // SIGTERM to the server's process group, SIGKILL after a short wait, reaped.
  // The directory stays until destruction so a test can still look at it.
  void stop();
  // pyftpdlib: stop, then start again on the same port with the same account
  // and files, as a server restarted under its clients.
  StartResult restart();

  // Empty when this kind can run here, else the reason it cannot.
  static std::string unavailableReason(Kind kind);
  // root and its live descendants, root first; after stop(), none of the
  // processes that pid() had are alive.
  static std::vector<pid_t> processTree(pid_t root);

  Kind kind() const { return kind_; }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const char* host() const { return options_.ipv6 ? "::1" : "127.0.0.1"; }
  uint16_t port() const { return port_; }
  uint16_t passiveMinPort() const { return pasvMin_; }
  uint16_t passiveMaxPort() const { return pasvMax_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The directory the user sees as "/" after logon, on the server's disk.
  const std::string& root() const { return root_; }
  std::string pathOf(std::string_view relPath) const;
  const std::string& error() const { return error_; }

  // From start() on. Files and directories made here belong to the server's
  // user, so the server can overwrite, rename and delete them; files a test
  // writes into root() by itself belong to root under vsftpd. Missing parents
  // are made. relPath is relative to root(); ".." and absolute paths are
  // refused.
  bool putFile(std::string_view relPath, std::string_view bytes);
  bool makeDirectory(std::string_view relPath);
  std::optional<std::string> readFile(std::string_view relPath) const;

  // What the server wrote about itself: its output and its protocol and
  // transfer log. For failure messages.
  std::string log() const;

 private:
  StartResult startPyftpdlib();
  StartResult startVsftpd();
  StartResult fail(StartResult result, std::string why);
  bool safeRelative(std::string_view relPath) const;
  bool handToServerUser(const std::string& path) const;

  Kind kind_;
  Options options_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  uint16_t pasvMin_ = 0;
  uint16_t pasvMax_ = 0;
  std::string user_;
  std::string password_;
  std::string dir_;   // everything of this fixture: root, config, logs
  std::string root_;  // dir_/root
  std::string error_;
  uid_t serverUid_ = static_cast<uid_t>(-1);
  gid_t serverGid_ = static_cast<gid_t>(-1);
};

}  // namespace ftptest

// Starts server in a test body or SetUp: skips the test when the server
// cannot run on this machine, fails it when the server should run but did not.
#define FTPTEST_START_OR_SKIP(server)                                       \
  do {                                                                      \
    switch ((server).start()) {                                             \
      case ::ftptest::RealFtpServer::StartResult::Started:                  \
        break;                                                              \
      case ::ftptest::RealFtpServer::StartResult::Unavailable:              \
        GTEST_SKIP() << (server).error();                                   \
      case ::ftptest::RealFtpServer::StartResult::Failed:                   \
        FAIL() << (server).error();                                         \
    }                                                                       \
  } while (0)
