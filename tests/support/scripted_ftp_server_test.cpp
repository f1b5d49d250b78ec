// The scripted server, driven by a bare socket client so that a fault in the
// server cannot hide behind a fault in the program's own FTP code.
#include "tests/support/scripted_ftp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ftptest;
using namespace std::string_literals;

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// A blocking client socket whose reads all give up after a time-out.
class Conn {
 public:
  explicit Conn(int fd) : fd_(fd) {}
  // The moved-from object is left with -1, so its destructor closes nothing and the descriptor has
  // one owner at a time. This is what lets dial() and accept() hand a Conn out.
  Conn(Conn&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  ~Conn() { close(); }

  static Conn dial(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    // A failed connect is recorded with EXPECT rather than ASSERT, because GoogleTest's ASSERT
    // macros can't be used in a function that returns a value. The Conn is returned all the same.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return Conn(fd);
  }

  void send(const std::string& s) {
    // With MSG_NOSIGNAL a send to a peer that has gone shows up as a failed expectation; without
    // it SIGPIPE would end the whole test process. A short send fails the check too.
    EXPECT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
  }
  // One recv(): its bytes, "" at EOF, or "<timeout>".
  std::string recvOnce(int ms = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return "<timeout>";
    char buf[65536];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // An error such as a connection reset also comes back as "", so callers can't tell it from an
    // orderly EOF.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
  // Up to and including the next CR LF.
  std::string line() {
    std::string out;
    // The size test comes first because out.size() - 2 would wrap round for a string shorter than
    // two bytes and make compare() throw.
    while (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) {
      pollfd p{fd_, POLLIN, 0};
      char c;
      // Reading one byte at a time leaves everything after the CR LF in the socket, so when
      // several replies arrive together the next line() or rest() still finds them. The time-out
      // applies to each byte, not to the whole line.
      if (::poll(&p, 1, 3000) <= 0 || ::recv(fd_, &c, 1, 0) != 1) return out + "<eof or timeout>";
      out += c;
    }
    return out;
  }
  // Everything until the peer closes.
  std::string rest(int ms = 3000) {
    std::string out;
    // The empty string from recvOnce() ends the loop. A connection that stays open returns the
    // "<timeout>" mark with what came before it, so a comparison with the exact expected text also
    // proves that the peer closed.
    for (std::string part; !(part = recvOnce(ms)).empty();) {
      if (part == "<timeout>") return out + part;
      out += part;
    }
    return out;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The data port from "227 ... h1,h2,h3,h4,p1,p2 ..." (the last two numbers).
uint16_t pasvPort(const std::string& reply) {
  // Collects every run of digits, the reply code included, and uses the last two. "227 Entering
  // Passive Mode (127,0,0,1,195,80)." gives 227, 127, 0, 0, 1, 195, 80 and so 195 * 256 + 80 =
  // 50000. Fewer than two numbers give 0.
  std::vector<int> n;
  for (size_t i = 0; i < reply.size();) {
    if (!isdigit(static_cast<unsigned char>(reply[i]))) {
      ++i;
      continue;
    }
    size_t used;
    n.push_back(std::stoi(reply.substr(i), &used));
    i += used;
  }
  return n.size() >= 2 ? static_cast<uint16_t>(n[n.size() - 2] * 256 + n.back()) : 0;
}

// A client-side data listener for PORT/EPRT.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  uint16_t port = 0;
  Listener() {
    // Port 0 lets the kernel pick a free port, which getsockname() then reads back. The socket
    // listens before the port is announced, so the server's connect can complete even before the
    // test calls accept().
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
  Conn accept() {
    pollfd p{fd, POLLIN, 0};
    EXPECT_GT(::poll(&p, 1, 3000), 0) << "server did not connect";
    return Conn(::accept(fd, nullptr, nullptr));
  }
  std::string portCommand() const {
    // The reverse of pasvPort(): port 50000 is sent as 195,80, since 50000 >> 8 is 195 and 50000 &
    // 0xFF is 80.
    return "PORT 127,0,0,1," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF) + "\r\n";
  }
};

// One row of the table test. The client function runs on the test's thread against a live server.
// The errors list must match the recorded errors in number and order, so leaving it out demands a
// run without any.
struct Case {
  const char* name;
  std::vector<Script> scripts;
  std::function<void(ScriptedFtpServer&)> client;
  std::vector<std::string> errors = {};  // each recorded error contains its entry
  Options options = {};
};

// GoogleTest finds this through argument-dependent lookup and prints the name instead of the
// object's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Must stay above kCases: both are initialised at start-up in the order they appear, and the table
// copies this one.
const Action hello = reply("220 hi\r\n");

// Each client's Conn objects close when its function returns. That lets the server finish the
// connection before the test body waits for it.
const Case kCases[] = {
    {"Greeting", {{{hello}, {}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       EXPECT_EQ(c.line(), "220 hi\r\n");
     }},

    {"ExactStepsThenQuit",
     {{{hello}, {{"USER a", {reply("331 pw\r\n")}}, {"PASS b", {reply("230 in\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       EXPECT_EQ(c.line(), "220 hi\r\n");
       c.send("USER a\r\n");
       EXPECT_EQ(c.line(), "331 pw\r\n");
       c.send("PASS b\r\n");
       EXPECT_EQ(c.line(), "230 in\r\n");
       // QUIT is not a step of this script. The server answers it unasked with 221 and closes,
       // which is what ends rest(), and it records no error although received() lists the line.
       c.send("QUIT\r\n");
       EXPECT_EQ(c.rest(), "221 bye\r\n");
       EXPECT_EQ(s.received(), (std::vector<std::string>{"USER a", "PASS b", "QUIT"}));
     }},

    {"SplitJoinedAndTelnetLines",
     {{{},
       {{"USER a", {reply("331\r\n")}},
        {"PASS b", {reply("230\r\n")}},
        {"SYST", {reply("215\r\n")}},
        {"ABOR", {reply("226\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       // Cuts one command into three sends, once between CR and LF. The pauses make it likely that
       // the server reads the pieces separately and has to join them.
       c.send("US");
       std::this_thread::sleep_for(std::chrono::milliseconds(20));
       c.send("ER a\r");
       std::this_thread::sleep_for(std::chrono::milliseconds(20));
       // The rest of the first line comes in one send with three more commands, the last behind
       // Telnet IAC IP and IAC DM. The literal is split before ABOR because A and B are hex digits
       // and would be taken into the \xF2 escape.
       c.send("\nPASS b\r\nSYST\r\n\xFF\xF4\xFF\xF2" "ABOR\r\n");
       for (const char* want : {"331\r\n", "230\r\n", "215\r\n", "226\r\n"}) EXPECT_EQ(c.line(), want);
       EXPECT_EQ(s.received().back(), "\xFF\xF4\xFF\xF2" "ABOR");
     }},

    {"TwoRepliesInOneChunk", {{{reply("331 ok\r\n230 in\r\n")}, {}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       // recvOnce() rather than line(), since line() would pass even if the two replies came in
       // separate sends.
       EXPECT_EQ(c.recvOnce(), "331 ok\r\n230 in\r\n");
     }},

    {"ChunksArriveSeparately", {{{chunks({"22", "0 h", "i\r\n"}, 50)}, {}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       EXPECT_EQ(c.recvOnce(), "22");
       EXPECT_EQ(c.recvOnce(), "0 h");
       EXPECT_EQ(c.recvOnce(), "i\r\n");
     }},

    {"CloseMidReply", {{{reply("220 hel"), closeControl()}, {}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       EXPECT_EQ(c.rest(), "220 hel");
     }},

    {"SilenceKeepsListeningUnanswered", {{{hello}, {{"USER a", {silence()}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       EXPECT_EQ(c.line(), "220 hi\r\n");
       c.send("USER a\r\n");
       // The time-out is the wanted result here, so a short wait keeps the test quick.
       EXPECT_EQ(c.recvOnce(100), "<timeout>");
       c.send("NOOP\r\n");
       EXPECT_EQ(c.recvOnce(100), "<timeout>");
       EXPECT_EQ(s.received(), (std::vector<std::string>{"USER a", "NOOP"}));
     }},

    {"MismatchAndExtraCommandAnswered500", {{{}, {{"USER a", {reply("331\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       c.send("USER b\r\n");
       EXPECT_EQ(c.line(), "500 unexpected command\r\n");
       // The mismatch did not use up the step: step 1 still waits for "USER a" and plays its reply
       // now. Only after that is the script at its end, so NOOP is recorded with the other error
       // text.
       c.send("USER a\r\n");
       EXPECT_EQ(c.line(), "331\r\n");
       c.send("NOOP\r\n");
       EXPECT_EQ(c.line(), "500 unexpected command\r\n");
     },
     {"conn 1 step 1: expected \"USER a\", got \"USER b\"",
      "unexpected command after the script: \"NOOP\""}},

    {"ClientClosedEarly", {{{}, {{"USER a", {reply("331\r\n")}}, {"PASS b", {}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       c.send("USER a\r\n");
       EXPECT_EQ(c.line(), "331\r\n");
     },
     {"ended (client closed) before step 2 \"PASS b\""}},

    {"PassiveSendAndReceive",
     {{{},
       {{"PASV", {pasv()}},
        {"RETR f", {reply("150\r\n"), dataSend("hello\r\n"), dataClose(), reply("226\r\n")}},
        {"EPSV", {pasv("229 ok (|||{port}|)\r\n")}},
        {"STOR g", {reply("150\r\n"), dataReceive(), reply("226\r\n")}},
        {"EPSV", {pasv("229 ok (|||{port}|)\r\n")}},
        {"STOR h", {reply("150\r\n"), dataDiscard(), reply("226\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       c.send("PASV\r\n");
       std::string r = c.line();
       EXPECT_EQ(r.rfind("227 Entering Passive Mode (127,0,0,1,", 0), 0u) << r;
       // The listener is open by the time its reply is read, so the client can connect before
       // RETR. The connection waits in the backlog until dataSend() needs it.
       Conn d = Conn::dial(pasvPort(r));
       c.send("RETR f\r\n");
       EXPECT_EQ(c.line(), "150\r\n");
       EXPECT_EQ(d.rest(), "hello\r\n");
       EXPECT_EQ(c.line(), "226\r\n");

       for (const char* stor : {"STOR g\r\n", "STOR h\r\n"}) {
         c.send("EPSV\r\n");
         r = c.line();
         // Skips the three bars; stoi stops at the closing one, so "229 ok (|||50000|)" gives
         // 50000.
         Conn up = Conn::dial(static_cast<uint16_t>(std::stoi(r.substr(r.find("|||") + 3))));
         c.send(stor);
         EXPECT_EQ(c.line(), "150\r\n");
         // The s suffix keeps the NUL and what follows it, 7 bytes in all; a plain literal would
         // end at "up".
         up.send("up\0load"s);
         // The server reads until EOF, so without this close it would not get as far as the 226.
         up.close();
         EXPECT_EQ(c.line(), "226\r\n");
       }
       EXPECT_EQ(s.dataReceived(), "up\0load"s);  // the discarded upload is only counted
       // Two uploads of 7 bytes each, the discarded one included.
       EXPECT_EQ(s.dataBytesReceived(), 14u);
     }},

    {"OddPassiveReplies",
     {{{},
       {{"PASV", {pasv("227 ok (1,2,3)\r\n")}},
        {"PASV", {pasv("227 Here 10,0,0,1,{p1},{p2}\r\n")}},
        {"RETR f", {dataSend("x"), dataClose()}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       c.send("PASV\r\n");
       EXPECT_EQ(c.line(), "227 ok (1,2,3)\r\n");
       c.send("PASV\r\n");
       std::string r = c.line();
       EXPECT_EQ(r.rfind("227 Here 10,0,0,1,", 0), 0u) << r;
       // The reply names 10,0,0,1, but only its two port numbers are used and dial() goes to
       // loopback, where the listener really is.
       Conn d = Conn::dial(pasvPort(r));
       c.send("RETR f\r\n");
       EXPECT_EQ(d.rest(), "x");
     }},

    {"ActivePatternSendAndEarlyClose",
     {{{},
       {{"PORT *", {reply("200\r\n")}},
        {"RETR big", {reply("150\r\n"), connectActive(), dataSendPattern((1 << 20) + 7), dataClose(),
                      reply("226\r\n")}},
        {"EPRT *", {reply("200\r\n")}},
        {"STOR up", {connectActive(), reply("150\r\n"), dataReceiveThenClose(1000), reply("426\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       Listener l;
       c.send(l.portCommand());
       EXPECT_EQ(c.line(), "200\r\n");
       c.send("RETR big\r\n");
       EXPECT_EQ(c.line(), "150\r\n");
       // The temporary Conn lives until rest() has returned, so the socket stays open for the
       // whole transfer.
       std::string got = l.accept().rest();
       // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of
       // binary data.
       EXPECT_TRUE(got == patternBytes(0, (1 << 20) + 7)) << "got " << got.size() << " bytes";
       EXPECT_EQ(c.line(), "226\r\n");

       Listener l2;
       c.send("EPRT |1|127.0.0.1|" + std::to_string(l2.port) + "|\r\n");
       EXPECT_EQ(c.line(), "200\r\n");
       c.send("STOR up\r\n");
       // This script connects before it sends the 150, the other way round from RETR above, so the
       // connection is taken first.
       Conn d = l2.accept();
       EXPECT_EQ(c.line(), "150\r\n");
       d.send(patternBytes(0, 4000));
       EXPECT_EQ(c.line(), "426\r\n");
       // Checked only after the 426, which the server sends once the receive is over. Of the 4000
       // bytes sent, just the first 1000 are kept.
       EXPECT_EQ(s.dataReceived(), patternBytes(0, 1000));
       // Closing with unread bytes can reach the client as a reset instead of EOF; recvOnce()
       // turns both into "".
       EXPECT_EQ(d.rest(), "");  // closed under the client
     }},

    {"ReconnectGetsTheNextScript",
     {{{hello}, {{"USER a", {reply("530 no\r\n"), closeControl()}}}},
      {{hello}, {{"USER a", {reply("331\r\n")}}}}},
     [](ScriptedFtpServer& s) {
       Conn first = Conn::dial(s.port());
       EXPECT_EQ(first.line(), "220 hi\r\n");
       first.send("USER a\r\n");
       // rest() waits for the close as well as the reply, so the first connection has ended before
       // the second is dialled.
       EXPECT_EQ(first.rest(), "530 no\r\n");
       Conn second = Conn::dial(s.port());
       EXPECT_EQ(second.line(), "220 hi\r\n");
       second.send("USER a\r\n");
       EXPECT_EQ(second.line(), "331\r\n");
       // Connections are served one at a time, so the third would not be looked at while this one
       // was open.
       second.close();
       EXPECT_EQ(Conn::dial(s.port()).rest(), "");
       EXPECT_EQ(s.connections(), 3u);
     },
     {"conn 3: unexpected connection"}},

    {"SafetyTimeOutClosesAnIdleClient", {{{hello}, {{"USER a", {}}}}},
     [](ScriptedFtpServer& s) {
       Conn c = Conn::dial(s.port());
       // The client sends nothing, so it is the server's 200 ms limit that closes the connection,
       // well inside the 3000 ms each read allows.
       EXPECT_EQ(c.rest(), "220 hi\r\n");
     },
     {"ended (no command within the safety time-out) before step 1 \"USER a\""}, Options{200}},
};

class ScriptedServer : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptedServer, PlaysTheScript) {
  const Case& c = GetParam();
  ScriptedFtpServer server(c.scripts, c.options);
  c.client(server);
  EXPECT_TRUE(server.waitDone(5000));
  std::vector<std::string> errors = server.errors();
  // ASSERT, because the loop below indexes c.errors by the position in errors and needs equal
  // lengths.
  ASSERT_EQ(errors.size(), c.errors.size()) << ::testing::PrintToString(errors);
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, ScriptedServer, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A client that stops mid-script must not hold up the test's end: the
// destructor wakes the server out of every wait.
TEST(ScriptedServerStop, DestructorReturnsPromptlyWhileTheServerWaits) {
  Script s{{hello}, {{"PASV", {pasv()}}, {"RETR f", {dataSend("x")}}}};
  // Stage 0 leaves the server waiting for PASV, stage 1 for RETR, and stage 2 for the data
  // connection that the client never opens.
  for (int stage = 0; stage < 3; ++stage) {
    auto start = std::chrono::steady_clock::now();
    {
      ScriptedFtpServer server(s);
      Conn c = Conn::dial(server.port());
      EXPECT_EQ(c.line(), "220 hi\r\n");
      if (stage >= 1) c.send("PASV\r\n");
      if (stage >= 2) c.send("RETR f\r\n");  // the server now waits for a data connection
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The limit lies far below the default 10000 ms safety time-out, so an end reached only
    // through that time-out fails the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "stage " << stage;
  }
}

}  // namespace
