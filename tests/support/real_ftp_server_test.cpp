/*
 * Checks the real-server fixture over a plain socket: the server greets, takes a logon, works
 * inside its own directory and is gone after stop(). RawControl sends one line and returns one
 * whole reply, so a test must read the greeting first and keep commands and replies in step. The
 * parameterized tests run once for each server kind listed at the end, and the last test checks
 * that the fixture's directory goes with the object.
 */
#include "tests/support/real_ftp_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using ftptest::RealFtpServer;

// A bare control connection, so the fixture is checked without any of the
// client's own code.
class RawControl {
 public:
  // A failed connect does not throw but shows in connected(), which the tests assert before they
  // read.
  explicit RawControl(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawControl() { ::close(fd_); }
  bool connected() const { return connected_; }

  // The whole reply, up to its last line "ddd text"; empty on EOF or after 5 s.
  std::string reply() {
    std::string all;
    for (;;) {
      size_t eol;
      // Bytes past the first CR LF stay in buffer_, so a line that came together with this one is
      // found later without another poll.
      while ((eol = buffer_.find("\r\n")) == std::string::npos) {
        pollfd p{fd_, POLLIN, 0};
        char buf[512];
        ssize_t n = ::poll(&p, 1, 5000) == 1 ? ::recv(fd_, buf, sizeof buf, 0) : -1;
        if (n <= 0) return {};
        buffer_.append(buf, static_cast<size_t>(n));
      }
      std::string line = buffer_.substr(0, eol);
      buffer_.erase(0, eol + 2);
      all += line + "\n";
      // The end is a line with the first line's code and a space after it: in "230-Hi", "230 Done"
      // the first has '-' at index 3, so reading goes on to the second.
      if (line.size() >= 4 && line[3] == ' ' && all.compare(0, 3, line, 0, 3) == 0) return all;
    }
  }
  std::string command(const std::string& line) {
    std::string wire = line + "\r\n";
    ::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL);
    return reply();
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

struct KindCase {
  RealFtpServer::Kind kind;
  const char* greeting;
  const char* name;
  // GoogleTest finds this by its name and prints the kind's name in place of the raw bytes of the
  // parameter.
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class RealFtpServerTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(RealFtpServerTest, GreetsLogsOnWritesAndStopsLeavingNoProcess) {
  RealFtpServer server(GetParam().kind);
  FTPTEST_START_OR_SKIP(server);
  ASSERT_TRUE(server.putFile("in/hello.txt", "hello\n"));

  RawControl control(server.port());
  ASSERT_TRUE(control.connected());
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(control.reply().rfind(GetParam().greeting, 0), 0u) << server.log();
  EXPECT_EQ(control.command("USER " + server.user()).substr(0, 4), "331 ");
  EXPECT_EQ(control.command("PASS " + server.password()).substr(0, 4), "230 ") << server.log();
  // Writes land in root(), and files the fixture put there are the server
  // user's to rename.
  EXPECT_EQ(control.command("MKD made").substr(0, 4), "257 ") << server.log();
  EXPECT_TRUE(std::filesystem::is_directory(server.pathOf("made")));
  EXPECT_EQ(control.command("RNFR in/hello.txt").substr(0, 4), "350 ");
  EXPECT_EQ(control.command("RNTO in/renamed.txt").substr(0, 4), "250 ") << server.log();
  EXPECT_EQ(server.readFile("in/renamed.txt"), "hello\n");
  EXPECT_EQ(server.log().find(server.password()), std::string::npos) << "the log shows the password";

  // Stopped with a session still open: nothing of the server may remain,
  // and the session's connection closes at once.
  const std::vector<pid_t> tree = RealFtpServer::processTree(server.pid());
  // With an empty list the loop below would pass without having checked a single process.
  ASSERT_FALSE(tree.empty());
  server.stop();
  EXPECT_FALSE(server.running());
  for (pid_t pid : tree) {
    const std::vector<pid_t> left = RealFtpServer::processTree(pid);
    EXPECT_TRUE(left.empty()) << "process " << pid << " outlived stop()";
  }
  EXPECT_EQ(control.reply(), "");
}

TEST_P(RealFtpServerTest, AnonymousIsReadOnly) {
  RealFtpServer::Options options;
  options.anonymous = true;
  RealFtpServer server(GetParam().kind, options);
  FTPTEST_START_OR_SKIP(server);

  RawControl control(server.port());
  ASSERT_TRUE(control.connected());
  // Takes the greeting out of the stream; otherwise the check of USER would see the 220 line and
  // each later check would be one reply behind.
  control.reply();
  EXPECT_EQ(control.command("USER anonymous").substr(0, 4), "331 ");
  EXPECT_EQ(control.command("PASS guest@example.com").substr(0, 4), "230 ") << server.log();
  EXPECT_EQ(control.command("MKD nope").substr(0, 4), "550 ");
  EXPECT_FALSE(std::filesystem::exists(server.pathOf("nope")));
}

TEST(RealFtpServer, DirectoryGoesWithTheFixture) {
  std::string dir;
  {
    RealFtpServer server(RealFtpServer::Kind::Pyftpdlib);
    FTPTEST_START_OR_SKIP(server);
    // Kept outside the block, because the server is destroyed at its end and the path is needed
    // after that.
    dir = server.root();
    EXPECT_FALSE(server.putFile("../outside", "x"));
    EXPECT_FALSE(server.putFile("/tmp/outside", "x"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealFtpServerTest,
                         ::testing::Values(KindCase{RealFtpServer::Kind::Pyftpdlib, "220 pyftpdlib", "Pyftpdlib"},
                                           KindCase{RealFtpServer::Kind::Vsftpd, "220 (vsFTPd", "Vsftpd"}),
                         [](const auto& kind) { return std::string(kind.param.name); });

}  // namespace
