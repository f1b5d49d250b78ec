// Data connections: the PASV and EPSV reply parsers, the PORT and EPRT
// announcements, the accept step with its peer check and time-out, and the
// passive connects that go only to the server.
#include "transfer/data_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "transfer/transfer_progress.h"

namespace {

using namespace ftptest;

// The port is the fifth number times 256 plus the sixth, so 7,138 gives 1930 and 4,1 gives 1025.
// It is kept to 16 bits: in the row with 300,7 the sum is 76807, which comes out as 11271, the
// same as 44,7. Spaces after a comma are accepted, as is a reply with no parentheses at all.
TEST(ParsePasvReply, ReadsTheAddressInItsForms) {
  struct Case {
    const char* line;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"227 Entering Passive Mode (192,168,1,2,7,138)", "192.168.1.2", 1930},
      {"227 Entering Passive Mode 192,168,1,2,7,138", "192.168.1.2", 1930},
      {"227 Entering Passive Mode 64,12,1,2,4,1", "64.12.1.2", 1025},
      {"227 (10, 0, 0, 1, 4, 5)", "10.0.0.1", 1029},
      {"227 Entering passive mode (127,0,0,1,200,10).", "127.0.0.1", 51210},
      {"227 x (1,2,3,4,300,7)", "1.2.3.4", 44 * 256 + 7},
      {"227 x (1,2,3,4,1,2) and (9,9,9,9,9,9)", "1.2.3.4", 258},  // the first "(" counts
      {"227=1,2,3,4,0,21", "1.2.3.4", 21},                         // digits from the fifth character
  };
  // The reply text is streamed into each check, so a failure names the row it came from.
  for (const Case& c : cases) {
    PasvAddress a = ParsePasvReply(c.line);
    EXPECT_EQ(a.result, PasvAddress::Ok) << c.line;
    EXPECT_EQ(a.host, c.host) << c.line;
    EXPECT_EQ(a.port, c.port) << c.line;
  }
}

// The result has to be looked at before the start text. An empty pair of parentheses is BadAddress
// and a reply without numbers is NoNumbers, yet both leave start empty. Otherwise start holds what
// stood between the parentheses, for use in the log. A space before a comma is refused, though one
// after a comma is not.
TEST(ParsePasvReply, RefusesWhatIsNotAnAddress) {
  struct Case {
    const char* line;
    PasvAddress::Result result;
    const char* start;
  } cases[] = {
      {"227 ok (1,2,3)", PasvAddress::BadAddress, "1,2,3"},
      {"227 ok", PasvAddress::NoNumbers, ""},
      {"227", PasvAddress::NoNumbers, ""},
      {"", PasvAddress::NoNumbers, ""},
      {"227 x ()", PasvAddress::BadAddress, ""},
      {"227 x (1,2,3,4,5", PasvAddress::BadAddress, "1,2,3,4,5"},
      {"227 x (1,2,3,4,5,-6)", PasvAddress::BadAddress, "1,2,3,4,5,-6"},
      {"227 x (1 ,2,3,4,5,6)", PasvAddress::BadAddress, "1 ,2,3,4,5,6"},
      {"227 x (1,2,3),4,5,6", PasvAddress::BadAddress, "1,2,3"},  // cut at the first ")"
  };
  for (const Case& c : cases) {
    PasvAddress a = ParsePasvReply(c.line);
    EXPECT_EQ(a.result, c.result) << c.line;
    EXPECT_EQ(a.start, c.start) << c.line;
  }
  // Numbers too large for any address do not wrap into one.
  PasvAddress huge = ParsePasvReply("227 (99999999999999999999,0,0,1,1,1)");
  // The parse still succeeds: the oversized number stops at 4294967295, the largest 32-bit value,
  // and the host becomes text that no real IPv4 address has. An Ok result therefore promises six
  // numbers, not a usable address.
  EXPECT_EQ(huge.result, PasvAddress::Ok);
  EXPECT_EQ(huge.host, "4294967295.0.0.1");
}

// The address must be dotted IPv4 text, since inet_pton looks up no names. The port is given in
// host order and swapped here; port 0 leaves the choice to the kernel when the address is bound.
sockaddr_in Loopback(const char* address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, address, &a.sin_addr);
  a.sin_port = htons(port);
  return a;
}

// A plain socket from a chosen loopback address: another machine, as far as
// the program can tell.
int ConnectFrom(const char* source, const char* target, uint16_t port) {
  // The caller owns the returned descriptor and has to close it. The checks are EXPECT rather than
  // ASSERT because ASSERT cannot be used in a function that returns a value.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from = Loopback(source, 0);
  sockaddr_in to = Loopback(target, port);
  // Binding before connecting is what fixes the source address. Without it the kernel would pick
  // the source itself, and the peer check would have no stranger to see.
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

// To the end of the connection; program sockets wait through the blocking wait.
std::string ReadAll(SOCKET s) {
  // The loop ends on a close and on an error alike, so a broken connection shows up only as text
  // shorter than the test expects.
  std::string out;
  char buf[256];
  int n;
  while ((n = winsock::recv(s, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

// This reads with the system's own recv, as the descriptor was made by the test and not through
// winsock. It blocks until the other side ends the connection, so getting an empty string back
// means both that nothing was sent and that the connection is over.
std::string ReadAllPlain(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

class DataConnectionTest : public ScriptedServerTest {
 protected:
  // Opening a listener stores its bound address in control.localAddress, so this is meaningful
  // only after OpenPortListener or OpenExtendedPortListener has returned.
  unsigned ListenerPort() const { return control.localAddress.port(); }
};

TEST_F(DataConnectionTest, PortAnnouncesTheControlConnectionsLocalAddress) {
  StartServer({{"PORT *", {reply("200 ok\r\n")}}});
  Connect("127.1.2.3");
  SOCKET listener = OpenPortListener(control.controlSocket);
  ASSERT_NE(listener, -1);
  control.listenSocket = listener;
  unsigned port = ListenerPort();
  ASSERT_NE(port, 0u);
  // PORT carries the port as two bytes, high one first: 50000 would be sent as 195,80, since 195 *
  // 256 + 80 = 50000.
  EXPECT_EQ(server->received().back(),
            "PORT 127,1,2,3," + std::to_string(port >> 8) + "," + std::to_string(port & 0xFF));
  ExpectLogInOrder({R"(\[\d+\] going to listen 127\.1\.2\.3 port \d+)", "PORT 127,1,2,3,.*", "200 ok",
                    R"(\[\d+\] listener 0\.0\.0\.0 port )" + std::to_string(port)});
}

// A valid socket from OpenPortListener does not mean that the server accepted PORT. The refusal is
// only logged, and the caller still has a listener to close.
TEST_F(DataConnectionTest, ARefusedPortStillGivesTheListener) {
  Serve({{"PORT *", {reply("500 PORT not understood\r\n")}}});
  control.listenSocket = OpenPortListener(control.controlSocket);
  EXPECT_NE(control.listenSocket, -1);
  ExpectLogInOrder({"500 PORT not understood", R"(\[\d+\] port cmd failed\.)", R"(\[\d+\] listener .*)"});
}

TEST_F(DataConnectionTest, AcceptTakesTheServersConnection) {
  Serve({{"PORT *", {reply("200 ok\r\n")}}, {"RETR x", {reply("150 go\r\n"), connectActive(), dataSend("hello"), dataClose()}}});
  // AcceptDataConnection takes no arguments and works on control.listenSocket, so the listener
  // must be stored there first. It must also exist before RETR is sent, because the scripted
  // server connects to the announced port while answering that command.
  control.listenSocket = OpenPortListener(control.controlSocket);
  ASSERT_EQ(FtpCommand(control.controlSocket, "RETR x"), 1);
  ASSERT_EQ(AcceptDataConnection(), 1);
  // A listener serves for one data connection: the accept step closes it and leaves -1 in its
  // place, while the new socket goes to control.dataSocket.
  EXPECT_EQ(control.listenSocket, -1);
  ASSERT_NE(control.dataSocket, -1);
  EXPECT_EQ(control.dataPeerAddress.host(), "127.0.0.1");
  // Timer 20 and the busy count belong to the wait and must not outlast it. A timer left running
  // could go off during the transfer that follows.
  EXPECT_FALSE(platform::Timers().isRunning(20));
  EXPECT_EQ(control.busyCount, 0);
  EXPECT_EQ(ReadAll(control.dataSocket), "hello");
  ExpectLogInOrder({R"(\[\d+\] Socket closed\.)", R"(\[\d+\] accept from 127\.0\.0\.1 port \d+)"});
}

// Whoever reaches the port first, only the server's connection is taken.
TEST_F(DataConnectionTest, AcceptRefusesAPeerThatIsNotTheServer) {
  Serve({{"PORT *", {reply("200 ok\r\n")}}, {"RETR x", {reply("150 go\r\n"), connectActive(), dataSend("real"), dataClose()}}});
  control.listenSocket = OpenPortListener(control.controlSocket);
  // The stranger connects before RETR is sent, so it is ahead of the server in the listener's
  // queue. The accept step has to turn it away and go on waiting instead of giving up or taking
  // the first to arrive.
  int stranger = ConnectFrom("127.0.0.2", "127.0.0.1", static_cast<uint16_t>(ListenerPort()));
  ::send(stranger, "forged", 6, MSG_NOSIGNAL);
  ASSERT_EQ(FtpCommand(control.controlSocket, "RETR x"), 1);
  // One call deals with both connections, and its 1 stands for the server's alone.
  ASSERT_EQ(AcceptDataConnection(), 1);
  EXPECT_EQ(ReadAll(control.dataSocket), "real");
  EXPECT_EQ(ReadAllPlain(stranger), "");  // closed on it
  ::close(stranger);
  ExpectLogInOrder({R"(\[\d+\] data connection from 127\.0\.0\.2 port \d+ refused: not the server 127\.0\.0\.1)",
                    R"(\[\d+\] accept from 127\.0\.0\.1 port \d+)"});
}

// A stranger does not restart the time-out; the wait still ends on time.
TEST_F(DataConnectionTest, AcceptEndsAtTheTimeOutWhenTheServerNeverConnects) {
  Serve({{"PORT *", {reply("200 ok\r\n")}}});
  control.listenSocket = OpenPortListener(control.controlSocket);
  int stranger = ConnectFrom("127.0.0.2", "127.0.0.1", static_cast<uint16_t>(ListenerPort()));
  // Each wait moves the test's clock on by five seconds, so the time-out is reached after a few
  // waits without real time passing.
  onEachWait([this] { clock.advance(5000); });
  EXPECT_EQ(AcceptDataConnection(), 0);
  ::close(stranger);
  // After a time-out neither socket may be left behind, and the busy count is back at zero, so a
  // new transfer can start from a clean state.
  EXPECT_EQ(control.listenSocket, -1);
  EXPECT_EQ(control.dataSocket, -1);
  EXPECT_EQ(control.busyCount, 0);
  ExpectLogInOrder({R"(.* refused: not the server .*)", "Timer cancelled blocking call",
                    "accept: Blocking call cancelled", R"(\[\d+\] Socket closed\.)"});
}

TEST_F(DataConnectionTest, ACancelEndsTheAcceptStep) {
  Serve({{"PORT *", {reply("200 ok\r\n")}}});
  control.listenSocket = OpenPortListener(control.controlSocket);
  // The cancel comes from inside the wait, when the accept step is already blocked. It ends the
  // step as a time-out does: the result is 0, the listener is closed and the same cancelled-call
  // line is logged.
  onEachWait([] { CancelTransfer(); });
  EXPECT_EQ(AcceptDataConnection(), 0);
  EXPECT_EQ(control.listenSocket, -1);
  EXPECT_TRUE(LogHas("accept: Blocking call cancelled"));
}

TEST_F(DataConnectionTest, PassiveConnectsToThePortTheServerNames) {
  // NOOP serves as a cue here: the script sends the data, closes the data connection and only then
  // replies. By the time FtpCommand returns, everything ReadAll should see has been sent.
  Serve({{"PASV", {pasv()}}, {"NOOP", {dataSend("data"), dataClose(), reply("200 ok\r\n")}}});
  SOCKET s = ConnectPassive(control.controlSocket);
  ASSERT_NE(s, -1);
  control.dataSocket = s;
  FtpCommand(control.controlSocket, "NOOP");
  EXPECT_EQ(ReadAll(s), "data");
  // The passive address line is logged only when the reply names a host other than the server, so
  // an honest reply must not produce it.
  EXPECT_FALSE(LogHas("passive address .*"));
  // The data port is the data connection's: the session's server stays the
  // control connection's peer.
  EXPECT_EQ(control.serverAddress.port(), server->port());
  ExpectLogInOrder({"PASV", "227 Entering Passive Mode .*", R"(connecting to 127\.0\.0\.1:\d+)",
                    R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)"});
}

// A reply naming another machine must not send the data connection there.
TEST_F(DataConnectionTest, PassiveGoesToTheServerWhateverAddressTheReplyNames) {
  // The scripted server fills {p1} and {p2} with the two bytes of its real data port. Only the
  // host is false, so the data arrives only if the port is taken from the reply and the host from
  // the control connection.
  Serve({{"PASV", {pasv("227 Entering Passive Mode (10,9,8,7,{p1},{p2})\r\n")}},
         {"NOOP", {dataSend("data"), dataClose(), reply("200 ok\r\n")}}});
  SOCKET s = ConnectPassive(control.controlSocket);
  ASSERT_NE(s, -1);
  control.dataSocket = s;
  FtpCommand(control.controlSocket, "NOOP");
  EXPECT_EQ(ReadAll(s), "data");
  ExpectLogInOrder({R"(passive address 10\.9\.8\.7 is not the server's, using 127\.0\.0\.1)",
                    R"(connecting to 127\.0\.0\.1:\d+)", R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)"});
}

TEST_F(DataConnectionTest, PassiveFailsOnARefusalABadReplyOrAFailedConnect) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* logLine;
  };
  // A port with nothing behind it, to be refused.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the kernel pick a free port, and getsockname then writes it into the same
  // structure. The socket never listens and is closed before the number is used, so a connect to
  // it is refused.
  sockaddr_in a = Loopback("127.0.0.1", 0);
  socklen_t len = sizeof a;
  ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
  unsigned dead = ntohs(a.sin_port);
  ::close(probe);
  std::string deadReply = "227 ok (127,0,0,1," + std::to_string(dead >> 8) + "," + std::to_string(dead & 0xFF) + ")\r\n";

  // The first row answers XPSV as well as PASV, so both commands are turned down before the
  // connect fails. The rows with a 227 reply script nothing for XPSV.
  Case cases[] = {
      {"refused", {{"PASV", {reply("500 no\r\n")}}, {"XPSV", {reply("500 no\r\n")}}}, "500 no"},
      {"three numbers", {{"PASV", {reply("227 ok (1,2,3)\r\n")}}}, "bad address in 1,2,3"},
      {"no numbers", {{"PASV", {reply("227 ok\r\n")}}}, "unable to parse info 227 ok"},
      {"nothing listening", {{"PASV", {reply(deadReply)}}}, "connect: connection refused"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The steps are moved out of the row, which is why the loop takes it by non-const reference; a
    // row can be served only once.
    Serve(std::move(c.steps));
    EXPECT_EQ(ConnectPassive(control.controlSocket), -1);
    // Every way of failing has to undo its busy count, or the program would go on looking occupied
    // after the failure.
    EXPECT_EQ(control.busyCount, 0);
    EXPECT_TRUE(LogHas(c.logLine)) << ::testing::PrintToString(logLines());
    EndServer();
  }
}

}  // namespace

// PORT can only name an IPv4 address: over IPv6 the active way says why it
// cannot be taken and sends nothing.
TEST_F(DataConnectionTest, AnIpv6ControlConnectionOpensNoPortListener) {
  // A bare listener is enough, as no command needs an answer. The connect completes from the
  // listen queue without an accept.
  winsock::PlainChannel listener(winsock::socket(winsock::AF_INET6_, winsock::SOCK_STREAM_, 6));
  ASSERT_EQ(winsock::bind(listener.socket(), *winsock::SockAddr::FromNumeric("::1", 0)), 0);
  ASSERT_EQ(winsock::listen(listener.socket(), 1), 0);
  winsock::SockAddr bound;
  winsock::getsockname(listener.socket(), &bound);
  control.controlSocket = ConnectToHost("::1", bound.port(), "tcp");
  ASSERT_NE(control.controlSocket, -1);

  EXPECT_EQ(OpenPortListener(control.controlSocket), -1);
  EXPECT_EQ(logLines().back(), "PORT needs an IPv4 control connection, this one is IPv6: no active data connection");
}

namespace {

// The code is always 229; the lines stand as the server sent them, so a reply of several lines can
// be built.
Reply ReplyOf(std::vector<std::string> lines) { return Reply{229, std::move(lines)}; }

// The port is a plain decimal number of at most five digits between delimiters. Leading zeros
// count as digits: 00021 reads as 21, while 000021 is refused in a later test.
TEST(ParseEpsvReply, ReadsThePortInItsForms) {
  struct Case {
    std::vector<std::string> lines;
    uint16_t port;
  } cases[] = {
      {{"229 Entering Extended Passive Mode (|||6446|)"}, 6446},
      {{"229 Entering extended passive mode (|||50000|)."}, 50000},  // pyftpdlib's
      {{"229 ok (!!!21!)"}, 21},                                        // any printable delimiter
      {{"229 ok (|||00021|)"}, 21},
      {{"229 ok (|||65535|)"}, 65535},
      {{"229-Extended passive", "229 (|||1234|)"}, 1234},  // the line that holds the form
  };
  for (const Case& c : cases) {
    std::optional<uint16_t> port = ParseEpsvReply(ReplyOf(c.lines));
    // This is an ASSERT because reading an empty optional on the next line would be undefined
    // behaviour.
    ASSERT_TRUE(port.has_value()) << c.lines.back();
    EXPECT_EQ(*port, c.port) << c.lines.back();
  }
}

TEST_F(DataConnectionTest, AnIpv4ExtendedPortAnnouncesTheControlConnectionsAddress) {
  StartServer({{"EPRT *", {reply("200 ok\r\n")}}});
  Connect("127.1.2.3");
  control.listenSocket = OpenExtendedPortListener(control.controlSocket);
  ASSERT_NE(control.listenSocket, -1);
  // Bound to that address alone, not to every interface.
  EXPECT_EQ(control.localAddress.host(), "127.1.2.3");
  // EPRT gives the protocol number first, 1 for IPv4 and 2 for IPv6, then the address as text and
  // the port as one number, not split into bytes as in PORT.
  EXPECT_EQ(server->received().back(), "EPRT |1|127.1.2.3|" + std::to_string(ListenerPort()) + "|");
  ExpectLogInOrder({R"(\[\d+\] going to listen 127\.1\.2\.3 port \d+)", R"(EPRT \|1\|127\.1\.2\.3\|\d+\|)", "200 ok",
                    R"(\[\d+\] listener 127\.1\.2\.3 port )" + std::to_string(ListenerPort())});
}

TEST_F(DataConnectionTest, ExtendedPassiveConnectsToTheNamedPortOnTheServer) {
  // The reply has room for a port only, so the host can come from nowhere but the control
  // connection. The scripted server puts its data port in place of {port}.
  Serve({{"EPSV", {pasv("229 Entering Extended Passive Mode (|||{port}|)\r\n")}},
         {"NOOP", {dataSend("data"), dataClose(), reply("200 ok\r\n")}}});
  SOCKET s = ConnectExtendedPassive(control.controlSocket);
  ASSERT_NE(s, -1);
  control.dataSocket = s;
  FtpCommand(control.controlSocket, "NOOP");
  EXPECT_EQ(ReadAll(s), "data");
  EXPECT_EQ(control.serverAddress.port(), server->port());
  ExpectLogInOrder({"EPSV", R"(229 Entering Extended Passive Mode \(\|\|\|\d+\|\))", R"(connecting to 127\.0\.0\.1:\d+)",
                    R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)"});
}

// A 229 reply names a port and nothing else; whatever else it holds is
// refused before any connection is tried, and the next way is taken.
TEST_F(DataConnectionTest, ExtendedPassiveRefusesEveryOtherForm) {
  // The range rows sit just outside what is allowed: 0 and 65536, where 1 and 65535 would be the
  // limits. In the last row the literal is split before 21 because a hex escape takes in every hex
  // digit that follows it, and the digits would otherwise become part of the character.
  const char* hostile[] = {
      "229 Entering Extended Passive Mode (|||0|)",
      "229 ok (|||65536|)",
      "229 ok (|||99999999999999999999|)",
      "229 ok (|||000021|)",              // more digits than a port has
      "229 ok (|||-21|)",
      "229 ok (||| 21|)",
      "229 ok (|||21a|)",
      "229 ok (|||21)",                   // no closing delimiter
      "229 ok (|||21|",                   // no ")"
      "229 ok (|!|21|)",                  // delimiters that differ
      "229 ok (111211)",                  // a digit as the delimiter
      "229 ok (|1|10.9.8.7|21|)",         // an address: not ours to follow
      "229 ok (|2|::1|21|)",
      "229 ok (   21   )",
      "229 ok |||21|",                    // no parentheses
      "229 ok (|||)",
      "229 ok",
      "229 ok (\x01\x01\x01" "21\x01)",  // an unprintable delimiter
  };
  for (const char* line : hostile) {
    SCOPED_TRACE(line);
    Serve({{"EPSV", {reply(std::string(line) + "\r\n")}}});
    EXPECT_EQ(ConnectExtendedPassive(control.controlSocket), -1);
    // The whole reply line is quoted in the log, so the user can see what the server really sent.
    EXPECT_EQ(logLines().back(), std::string("no port in EPSV reply ") + line);
    EXPECT_FALSE(LogHas(R"(connecting to .*:\d+)"));
    EXPECT_EQ(control.busyCount, 0);
    EndServer();
    // The log is emptied for each row, so the check that no connection was tried looks at this
    // row's lines alone.
    ResetMessageLog();
  }
  // A refused command is told apart from a bad reply: the server's own 500 is the last line, with
  // no complaint about a missing port after it.
  Serve({{"EPSV", {reply("500 EPSV not understood\r\n")}}});
  EXPECT_EQ(ConnectExtendedPassive(control.controlSocket), -1);
  EXPECT_EQ(logLines().back(), "500 EPSV not understood");
}

// Over IPv6 the data connection's ways are EPSV and EPRT, on the server the
// control connection reaches.
class Ipv6DataConnectionTest : public DataConnectionTest {
 protected:
  // The base set-up runs before the skip because the fixture's tear-down runs even for a skipped
  // test and needs what the base prepared.
  void SetUp() override {
    DataConnectionTest::SetUp();
    // An empty string means IPv6 loopback works. Otherwise its text becomes the reason for the
    // skip, and GTEST_SKIP returns from SetUp so that the test body does not run.
    if (std::string why = Ipv6LoopbackUnavailable(); !why.empty()) GTEST_SKIP() << why;
  }
  void ServeIpv6(std::vector<Step> steps) { Serve(std::move(steps), Options{.ipv6 = true}); }
};

// The same accept step and peer check are used as over IPv4, here with ::1 on both sides. The
// colons in the address do no harm, since the fields of EPRT are parted by bars.
TEST_F(Ipv6DataConnectionTest, ExtendedPortAnnouncesTheIpv6AddressAndTakesTheServersConnection) {
  ServeIpv6({{"EPRT *", {reply("200 ok\r\n")}},
             {"RETR x", {reply("150 go\r\n"), connectActive(), dataSend("over v6"), dataClose()}}});
  control.listenSocket = OpenExtendedPortListener(control.controlSocket);
  ASSERT_NE(control.listenSocket, -1);
  EXPECT_EQ(server->received().back(), "EPRT |2|::1|" + std::to_string(ListenerPort()) + "|");
  ASSERT_EQ(FtpCommand(control.controlSocket, "RETR x"), 1);
  ASSERT_EQ(AcceptDataConnection(), 1);
  EXPECT_EQ(control.dataPeerAddress.host(), "::1");
  EXPECT_EQ(ReadAll(control.dataSocket), "over v6");
  ExpectLogInOrder({R"(\[\d+\] listener ::1 port \d+)", "150 go", R"(\[\d+\] accept from ::1 port \d+)"});
}

TEST_F(Ipv6DataConnectionTest, ExtendedPassiveConnectsOverIpv6) {
  ServeIpv6({{"EPSV", {pasv("229 Entering Extended Passive Mode (|||{port}|)\r\n")}},
             {"NOOP", {dataSend("v6 data"), dataClose(), reply("200 ok\r\n")}}});
  // The EPSV reply is the same as over IPv4 and does not name the address family. The connection
  // goes to ::1 because that is where the control connection leads.
  SOCKET s = ConnectExtendedPassive(control.controlSocket);
  ASSERT_NE(s, -1);
  control.dataSocket = s;
  FtpCommand(control.controlSocket, "NOOP");
  EXPECT_EQ(ReadAll(s), "v6 data");
  ExpectLogInOrder({R"(connecting to ::1:\d+)", R"(\[\d+\] connect to ::1 port \d+)"});
}

}  // namespace
