// The control connection on the wire: each case is a server script, what the
// client does, the commands the server must receive and the log it must write.
#include "ftp/control_connection.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/config_store.h"
#include "core/message_log.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

using namespace ftptest;
using Lines = std::vector<std::string>;

// A row of the table in Replies. run() plays `script` to a client socket, hands that socket to
// `act`, then checks the returned number, the last reply code, the log and the received commands
// against the remaining fields.
struct WireCase {
  const char* name;
  Script script;
  // Cases that read two replies pack both classes into one number, first * 10 + second: 331
  // followed by 230 gives 32.
  std::function<int(SOCKET)> act;  // returns what the test compares with `result`
  Lines commands;                   // what the server received, in order
  Lines log;                        // the log after connecting, whole lines
  int result;
  // A refused command is expected to leave 0 here even though the greeting had set 220 just
  // before, so the refusal itself must clear the code.
  int lastReplyCode;
};

class ControlConnectionWire : public EngineTest {
 protected:
  // Returns void because ASSERT_GE leaves the function with a bare return. A failed connection
  // therefore ends this case alone, and the loop in Replies goes on to the next one.
  void run(const WireCase& c) {
    SCOPED_TRACE(c.name);
    fake.logOpen = true;  // the log window receives whole lines
    // Time runs in every wait, so a read that should not wait times out fast.
    onEachWait([this] { clock.advance(1000); });
    ScriptedFtpServer server(c.script);
    SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
    ASSERT_GE(s, 0);
    // Drops the lines written while connecting, so `log` in a case starts with the first line that
    // `act` causes.
    fake.logWindow.clear();
    // `act` runs inside this check, so it must stay ahead of those below: they look at the state,
    // the log and the commands it leaves behind.
    EXPECT_EQ(c.act(s), c.result);
    EXPECT_EQ(control.lastReplyCode, c.lastReplyCode);
    EXPECT_EQ(fake.logWindow, c.log);
    // The count must be back at 0 on each way out of a read or a command, including a closed
    // connection and a command that was refused.
    EXPECT_EQ(control.busyCount, 0);
    // The client's end is closed before waiting for the server, and the commands are compared
    // last, once the server has had its time to take in what was sent.
    winsock::closesocket(s);
    server.waitDone(2000);
    EXPECT_EQ(server.received(), c.commands);
  }
};

TEST_F(ControlConnectionWire, Replies) {
  const std::string longText(1000, 'a');
  std::string cjk200;
  // Three bytes a character, so 200 of them make 600 bytes. With "RETR " in front the command has
  // 605, well under the limit of 1024.
  for (int i = 0; i < 200; ++i) cjk200 += "\xE6\xBC\xA2";  // U+6F22
  const WireCase cases[] = {
      {"four-line reply with other codes inside",
       {{reply("220-Welcome\r\n   indented text\r\n230 other\r\n220 ready\r\n")}, {}},
       [](SOCKET s) { return ReadReply(s); },
       {},
       {"220-Welcome", "   indented text", "230 other", "220 ready"},
       2, 220},
      {"a first line ends the reply; what is queued is read by the next call",
       {{reply("220 ready\r\n")}, {{"NOOP", {reply("200 ok\r\n211 queued\r\n"), silence()}}}},
       [](SOCKET s) {
         // The greeting has to be read first: it is still unread after connecting, and the command
         // below would otherwise take it for its own reply.
         ReadReply(s);
         int first = FtpCommand(s, "NOOP");
         // Cleared so that the 211 expected at the end can come from the second read alone.
         control.lastReplyCode = 0;
         // "200 ok" gives 2 and the queued "211 queued" gives 2 as well, hence 22.
         return first * 10 + ReadReply(s);
       },
       {"NOOP"},
       {"220 ready", "NOOP", "200 ok", "211 queued"},
       22, 211},
      {"two replies in one chunk: the second waits in pendingInput",
       {{reply("220 hi\r\n")}, {{"USER u", {reply("331 ok\r\n230 in\r\n"), silence()}}}},
       [](SOCKET s) {
         ReadReply(s);
         int first = FtpCommand(s, "USER %s", "u");
         // Both replies came in one chunk and the command consumed just "331 ok". The bytes of
         // "230 in" must still be held here for the next read.
         EXPECT_NE(control.pending, nullptr);
         control.lastReplyCode = 0;
         return first * 10 + ReadReply(s);  // a wait here would time out: the clock runs
       },
       {"USER u"},
       {"220 hi", "USER u", "331 ok", "230 in"},
       32, 230},
      {"a reply split over several chunks",
       {{chunks({"22", "0 re", "ady\r", "\n"})}, {}},
       [](SOCKET s) { return ReadReply(s); },
       {},
       {"220 ready"},
       2, 220},
      {"a first line without a code is skipped",
       {{reply("hello there\r\n220 x\r\n")}, {}},
       [](SOCKET s) { return ReadReply(s); },
       {},
       {"hello there", "220 x"},
       2, 220},
      {"a close in the middle of a reply gives 421, class 4",
       {{reply("220-partial\r\n"), closeControl()}, {}},
       [](SOCKET s) { return ReadReply(s); },
       {},
       {"220-partial", ""},
       4, 421},
      {"PASS and ACCT are masked in any case; the wire gets them whole",
       {{reply("220 hi\r\n")},
        {{"pass secret", {reply("332 acct\r\n")}}, {"Acct 1234", {reply("230 ok\r\n")}}}},
       [](SOCKET s) {
         ReadReply(s);
         // The classes of 332 and 230 give 32. In the log the mask is six x's for "secret" and for
         // "1234" alike, so it does not tell the length. "pass" is logged in capitals while "Acct"
         // keeps its case, and the server receives both as typed.
         return FtpCommand(s, "pass %s", "secret") * 10 + FtpCommand(s, "Acct %s", "1234");
       },
       {"pass secret", "Acct 1234"},
       {"220 hi", "PASS xxxxxx", "332 acct", "Acct xxxxxx", "230 ok"},
       32, 230},
      {"trailing blanks are removed before sending",
       {{reply("220 hi\r\n")}, {{"NOOP", {reply("200 ok  \r\n")}}}},
       [](SOCKET s) {
         ReadReply(s);
         // These blanks belong to the format, not to an argument, so they are dropped from the
         // wire. The log line keeps them, whereas the blanks that end the server's "200 ok  " are
         // gone from the log.
         return FtpCommand(s, "NOOP   ");
       },
       {"NOOP"},
       {"220 hi", "NOOP   ", "200 ok"},
       2, 200},
      {"an argument keeps its trailing blanks: they may end a name",
       {{reply("220 hi\r\n")}, {{"RETR ends in a blank  ", {reply("150 ok\r\n")}}}},
       [](SOCKET s) {
         ReadReply(s);
         // Here the blanks come in through %s, and both the wire and the log keep them. Stripping
         // the finished command without regard to where its blanks came from would ask for a
         // different file.
         return FtpCommand(s, "RETR %s", "ends in a blank  ");
       },
       {"RETR ends in a blank  "},
       {"220 hi", "RETR ends in a blank  ", "150 ok"},
       1, 150},
      {"a command longer than 1024 bytes is refused, not cut",
       {{reply("220 hi\r\n")}, {}},
       [&](SOCKET s) {
         ReadReply(s);
         // "CWD " and 1021 letters make 1025 bytes, one over the limit. Cutting would name another
         // directory, so nothing goes out and the call returns 0.
         return FtpCommand(s, "CWD %s", std::string(1021, 'd').c_str());
       },
       {},
       {"220 hi", "command longer than 1024 bytes, not sent"},
       0, 0},
      {"a name of 200 CJK characters (600 bytes) is sent whole",
       {{reply("220 hi\r\n")}, {{"RETR " + cjk200, {reply("550 no\r\n")}}}},
       [&](SOCKET s) {
         ReadReply(s);
         return FtpCommand(s, "RETR %s", cjk200.c_str());
       },
       {"RETR " + cjk200},
       {"220 hi", "RETR " + cjk200, "550 no"},
       5, 550},
      {"exactly 1024 bytes are sent",
       {{reply("220 hi\r\n")}, {{"CWD " + std::string(1020, 'd'), {reply("250 ok\r\n")}}}},
       [&](SOCKET s) {
         ReadReply(s);
         // The other side of the limit: 4 + 1020 = 1024 bytes still go out whole.
         return FtpCommand(s, "CWD %s", std::string(1020, 'd').c_str());
       },
       {"CWD " + std::string(1020, 'd')},
       {"220 hi", "CWD " + std::string(1020, 'd'), "250 ok"},
       2, 250},
      {"a line break inside an argument is refused",
       {{reply("220 hi\r\n")}, {}},
       [](SOCKET s) {
         ReadReply(s);
         // Sent as it stands, this would reach the server as two commands, "DELE a" and "RMD b".
         // The whole command is refused, not just the part behind the break.
         return FtpCommand(s, "DELE %s", "a\r\nRMD b");
       },
       {},
       {"220 hi", "command contains a line break, not sent"},
       0, 0},
      {"a typed command with % is sent as typed",
       {{reply("220 hi\r\n")}, {{"SITE 100%s", {reply("200 ok\r\n")}}}},
       [](SOCKET s) {
         ReadReply(s);
         // The typed text is passed as an argument, not as the format; as a format, its own %s
         // would be read as a conversion with no argument behind it.
         return FtpCommand(s, "%s", "SITE 100%s");
       },
       {"SITE 100%s"},
       {"220 hi", "SITE 100%s", "200 ok"},
       2, 200},
  };
  for (const WireCase& c : cases) {
    // The connection state is shared by the cases. Input still pending or a reply code from one
    // case would otherwise be seen by the next.
    ResetControlConnection();
    run(c);
  }
}

// RFC 959: a middle line may begin with digits, even with the reply's own
// code when it is indented or followed by "-"; only the code with a blank
// behind it at the start of a line ends the reply. The record holds every
// line, and the next command gets a reply of its own.
TEST_F(ControlConnectionWire, AMultiLineReplyIsReadWholeIntoItsRecord) {
  // Two steps, because the second shows that the first reply was read to its true end. Had
  // "123-Another line" or "456 another code" ended it, the remaining lines would turn up as the
  // answer to NOOP.
  const std::vector<Step> steps = {on("STAT", "123-First line\r\n"
                                               "  234 A line beginning with numbers\r\n"
                                               "123-Another line with the code\r\n"
                                               "  123 indented with the code\r\n"
                                               "456 another code\r\n"
                                               "123 The last line\r\n"),
                                    on("NOOP", "200 ok\r\n")};
  ScriptedFtpServer server(greeted(steps));
  fake.logOpen = true;
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_GE(s, 0);
  // Takes the greeting off the connection; it is a record of one line.
  ASSERT_EQ(ReadReplyRecord(s).lines, Lines{"220 ready"});
  fake.logWindow.clear();

  Reply stat = FtpExchange(s, "STAT");
  const Lines lines{"123-First line", "  234 A line beginning with numbers", "123-Another line with the code",
                    "  123 indented with the code", "456 another code", "123 The last line"};
  EXPECT_EQ(stat.code, 123);
  // The class is the first digit of the code, 1 for 123.
  EXPECT_EQ(stat.replyClass(), 1);
  EXPECT_EQ(stat.lines, lines);
  // The log is expected to hold the command followed by the same lines as the record, indentation
  // included.
  Lines log{"STAT"};
  log.insert(log.end(), lines.begin(), lines.end());
  EXPECT_EQ(fake.logWindow, log);
  // While the record holds all six lines, this buffer is left with the last one read.
  EXPECT_STREQ(control.replyLine, "123 The last line");

  Reply noop = FtpExchange(s, "NOOP");
  EXPECT_EQ(noop.code, 200);
  EXPECT_EQ(noop.lines, Lines{"200 ok"});
  EXPECT_EQ(control.busyCount, 0);
  winsock::closesocket(s);
  ExpectScriptPlayed(server, steps);
}

// A record that fails on the way keeps what came and says 421; one never
// sent says 0; a reply that will not end keeps a bounded number of lines,
// its closing line among them.
TEST_F(ControlConnectionWire, RecordsOfFailedAndEndlessReplies) {
  std::string endless = "211-start\r\n";
  // With the first and the closing line this makes kReplyLinesKept + 12 lines, so twelve of them
  // cannot be kept.
  for (size_t i = 0; i < kReplyLinesKept + 10; ++i) endless += " line " + std::to_string(i) + "\r\n";
  endless += "211 end\r\n";
  ScriptedFtpServer server(greeted({on("STAT", endless), Step{"LIST", {reply("150-partial\r\n"), closeControl()}}}));
  onEachWait([this] { clock.advance(1000); });
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_GE(s, 0);
  ASSERT_EQ(ReadReply(s), 2);

  Reply stat = FtpExchange(s, "STAT");
  EXPECT_EQ(stat.code, 211);
  // Dropping lines must not stop the reading: the code is still 211, the closing line takes the
  // last place, and LIST below gets a reply of its own.
  ASSERT_EQ(stat.lines.size(), kReplyLinesKept);
  EXPECT_EQ(stat.lines.front(), "211-start");
  EXPECT_EQ(stat.lines.back(), "211 end");

  Reply list = FtpExchange(s, "LIST");
  EXPECT_EQ(list.code, 421);
  EXPECT_EQ(list.replyClass(), 4);
  // The empty second line belongs to the failed read; the same empty line follows the partial
  // reply in the log of the 421 case in Replies.
  EXPECT_EQ(list.lines, (Lines{"150-partial", ""}));

  // Socket -1 stands for no connection. Code 0 tells "not sent" apart from 421, where the command
  // went out and the reply broke off.
  Reply unsent = FtpExchange(-1, "NOOP");
  EXPECT_EQ(unsent.code, 0);
  EXPECT_EQ(unsent.replyClass(), 0);
  EXPECT_TRUE(unsent.lines.empty());
  winsock::closesocket(s);
}

TEST_F(ControlConnectionWire, LineOf942BytesOrMoreIsCutAndItsRestReadAsAFurtherLine) {
  // 4 + 1200 = 1204 bytes exceed the longest piece allowed below, 1023, so this line must arrive
  // in at least two pieces.
  std::string text = "200-" + std::string(1200, 'a');
  ScriptedFtpServer server(Script{{reply(text + "\r\n200 end\r\n")}, {}});
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  fake.logOpen = true;
  fake.logWindow.clear();
  // The pieces after the first begin with letters and so carry no code. The reply goes on through
  // them until "200 end" closes it.
  EXPECT_EQ(ReadReply(s), 2);
  ASSERT_GE(fake.logWindow.size(), 3u);
  // A range and not one length: a piece may end anywhere from 942 to 1023 bytes.
  EXPECT_GE(fake.logWindow[0].size(), 942u);
  EXPECT_LE(fake.logWindow[0].size(), 1023u);
  std::string joined;
  // Joins all pieces but the closing line; the result must equal the text sent, so no byte is lost
  // or doubled at a cut.
  for (size_t i = 0; i + 1 < fake.logWindow.size(); ++i) joined += fake.logWindow[i];
  EXPECT_EQ(joined, text);
  EXPECT_EQ(fake.logWindow.back(), "200 end");
  winsock::closesocket(s);
}

TEST_F(ControlConnectionWire, ReplyTimerCancelsASilentRecvAfterTimeoutOverFiveTicks) {
  // The wait is the time-out rounded down to a multiple of 5 seconds, with 5 as the least: 65
  // stays 65, 12 becomes 10 and 3 becomes 5.
  struct Case {
    uint16_t timeout;
    uint32_t elapsedMs;
  } cases[] = {{65, 65000}, {12, 10000}, {3, 5000}};  // under 5 s: one tick
  onEachWait([this] { clock.advance(1000); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    ResetMessageLog();
    currentProfile.timeout = c.timeout;
    ScriptedFtpServer server(Script{{silence()}, {}});
    SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
    // Taken after connecting, so the difference covers the reading alone. The clock moves in steps
    // of 1000 and every expected time is a multiple of that, which allows an exact comparison.
    uint32_t start = clock.tickCount();
    EXPECT_EQ(ReadReply(s), 4);
    EXPECT_EQ(clock.tickCount() - start, c.elapsedMs);
    EXPECT_EQ(control.lastReplyCode, 421);
    auto lines = logLines();
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
              (Lines{"Timer cancelled blocking call", "rl-recv: Blocking call cancelled", ""}));
    winsock::closesocket(s);
  }
}

TEST_F(ControlConnectionWire, NotConnectedAndClosing) {
  EXPECT_EQ(FtpCommand(-1, "NOOP"), 0);
  EXPECT_EQ(logLines(), (Lines{"NOOP", "Not connected"}));
  EXPECT_EQ(ReadReply(-1), 0);
  EXPECT_EQ(ReadReplyLine(-1), 0);
  std::string noop = "NOOP";
  // Sending reports a missing connection as -1, while the two reading calls above and FtpCommand
  // report 0.
  EXPECT_EQ(SendCommandLine(-1, noop), -1);
  EXPECT_EQ(CloseSocketLogged(-1), -1);

  settings.VERBOSE = 1;
  ScriptedFtpServer server(Script{{reply("220 hi\r\n")}, {}});
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  // Returns -1 after closing a real socket too, the value used for "no socket". The closing line
  // in the log is checked with VERBOSE set.
  EXPECT_EQ(CloseSocketLogged(s), -1);
  EXPECT_EQ(logLines().back(), "[" + std::to_string(s) + "] Socket closed.");
}

TEST_F(ControlConnectionWire, ConnectFailuresAreLogged) {
  int closedPort;
  {
    // The server lives for this block alone. Its port is known to have been usable, and nothing
    // listens there once the block ends.
    ScriptedFtpServer gone(Script{});
    closedPort = gone.port();
  }
  EXPECT_EQ(ConnectToHost("127.0.0.1", static_cast<uint16_t>(closedPort), "tcp"), -1);
  EXPECT_EQ(logLines().back(), "can't connect to 127.0.0.1 - connection refused");

  // An empty result is a failed look-up. The resolver stays in place for the "xyz" call below,
  // which gives a dotted address and fails on the protocol name.
  winsock::SetAddressResolver([](const char*) { return std::nullopt; });
  EXPECT_EQ(ConnectToHost("no.such.host", 21, "tcp"), -1);
  EXPECT_EQ(logLines().back(), "can't get \"no.such.host\" host entry");
  EXPECT_EQ(ConnectToHost("127.0.0.1", 21, "xyz"), -1);
  EXPECT_EQ(logLines().back(), "can't get \"xyz\" protocol entry");
}

TEST_F(ControlConnectionWire, DottedAddressIsNeverLookedUpByName) {
  ScriptedFtpServer server(std::vector<Script>{Script{{reply("220 a\r\n")}, {}},
                                              Script{{reply("220 b\r\n")}, {}}});
  Lines asked;
  winsock::SetAddressResolver([&](const char* name) -> std::optional<std::vector<winsock::SockAddr>> {
    asked.emplace_back(name);
    // The resolver answers with port 0; the port to connect to comes from the argument of
    // ConnectToHost.
    return std::vector<winsock::SockAddr>{*winsock::SockAddr::FromNumeric("127.0.0.1", 0)};
  });
  SOCKET a = ConnectToHost("127.0.0.1", server.port(), "tcp");
  EXPECT_TRUE(asked.empty());
  EXPECT_GE(a, 0);
  auto lines = logLines();
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 2), (Lines{"- -", "connecting to 127.0.0.1 ..."}));
  EXPECT_EQ(lines[2], "Connected to 127.0.0.1 port " + std::to_string(server.port()));
  // Port 20 is FTP's standard data port, set here although the control connection uses the port of
  // the test server.
  EXPECT_EQ(control.dataPeerAddress.port(), 20);
  winsock::closesocket(a);
  server.waitDone(500);

  SOCKET b = ConnectToHost("1host.example", server.port(), "tcp");  // no digit after the dot
  // A leading digit does not make an address: this name must reach the resolver, and exactly once.
  EXPECT_EQ(asked, Lines{"1host.example"});
  EXPECT_GE(b, 0);
  winsock::closesocket(b);
}

TEST(WinsockErrorText, KnownCodesHaveTheirTextsAndOthersTheirNumber) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {10092, "Winsock version not supported"}, {11002, "Host not found or server failure"},
      {10004, "Blocking call cancelled"},      {10035, "socket marked as non-blocking and SO_LINGER set not 0"},
      {10049, "address not available"},        {10045, "error 10045"},
  };
  // 10045 stands for the codes without a text of their own, which are shown by number.
  for (const Case& c : cases) EXPECT_EQ(WinsockErrorText(c.code), c.text) << c.code;
}

TEST(StripTrailingBlanks, RemovesSpacesTabsCrAndLfOnlyAtTheEnd) {
  // An array, since the blanks are cut off in place. The blank in front and the one between the
  // letters must survive.
  char text[] = " a b \t\r\n ";
  StripTrailingBlanks(text);
  EXPECT_STREQ(text, " a b");
}

// An IPv6 literal is a host of its own family: no look-up, an IPv6 control
// connection, and the server's address remembered from it.
TEST_F(ControlConnectionWire, AnIpv6LiteralConnectsOverIpv6) {
  // Fails the test if it is called at all, then reports a failed look-up.
  winsock::SetAddressResolver([](const char* name) -> std::optional<std::vector<winsock::SockAddr>> {
    ADD_FAILURE() << "looked up " << name;
    return std::nullopt;
  });
  winsock::PlainChannel listener(winsock::socket(winsock::AF_INET6_, winsock::SOCK_STREAM_, 6));
  ASSERT_EQ(winsock::bind(listener.socket(), *winsock::SockAddr::FromNumeric("::1", 0)), 0);
  // Nobody accepts on this listener. The system completes the connection while it waits in the
  // queue, which is all that ConnectToHost needs.
  ASSERT_EQ(winsock::listen(listener.socket(), 1), 0);
  winsock::SockAddr bound;
  winsock::getsockname(listener.socket(), &bound);

  SOCKET s = ConnectToHost("::1", bound.port(), "tcp");
  ASSERT_GE(s, 0);
  EXPECT_EQ(logLines(), (Lines{"- -", "connecting to ::1 ...", "Connected to ::1 port " + std::to_string(bound.port())}));
  // Compared with the bound address, whose port the system chose because bind was given 0.
  EXPECT_EQ(control.serverAddress, bound);
  EXPECT_EQ(control.dataPeerAddress.host(), "::1");
  EXPECT_EQ(control.dataPeerAddress.port(), 20);
  winsock::closesocket(s);
}

// A name with several addresses: each is tried in the order the resolver
// gives, families mixed, until one connects.
class SeveralAddresses : public EngineTest {
 protected:
  void resolveTo(std::vector<const char*> hosts) {
    // The list is captured by value because the resolver is called after resolveTo has returned.
    winsock::SetAddressResolver([hosts](const char*) -> std::optional<std::vector<winsock::SockAddr>> {
      std::vector<winsock::SockAddr> out;
      for (const char* h : hosts) out.push_back(*winsock::SockAddr::FromNumeric(h, 0));
      return out;
    });
  }
  // A listener on 127.0.0.2 at `port` whose queue is full: a connection
  // attempt there is never answered, as at an address that drops it.
  void makeSilent(uint16_t port) {
    // Uses the scripted server's port on another loopback address, since ConnectToHost tries all
    // addresses of a name with the same port.
    silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = winsock::inet_addr("127.0.0.2");
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(silent, 0), 0);
    filler = ::socket(AF_INET, SOCK_STREAM, 0);
    // This connection takes the one place in the queue and is never accepted, so the next attempt
    // finds no room.
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  }
  void TearDown() override {
    // Tests that do not call makeSilent leave both descriptors at -1, and there is nothing to
    // close.
    if (filler >= 0) ::close(filler);
    if (silent >= 0) ::close(silent);
    EngineTest::TearDown();
  }
  int silent = -1, filler = -1;
};

TEST_F(SeveralAddresses, ARefusingAddressGivesWayToTheNext) {
  ScriptedFtpServer server(Script{{reply("220 hi\r\n")}, {}});
  resolveTo({"::1", "127.0.0.2", "127.0.0.1"});
  SOCKET s = ConnectToHost("two.example", server.port(), "tcp");
  ASSERT_GE(s, 0);
  EXPECT_EQ(control.serverAddress.host(), "127.0.0.1");
  ExpectLogInOrder({"connecting to ::1 ...", "can't connect to two.example - .*", "connecting to 127.0.0.2 ...",
                    "can't connect to two.example - connection refused", "connecting to 127.0.0.1 ...",
                    "Connected to 127.0.0.1 port " + std::to_string(server.port())});
  winsock::closesocket(s);
}

// The session time-out holds for each address, on the test's clock.
TEST_F(SeveralAddresses, ASilentAddressGivesWayAtTheTimeOut) {
  ScriptedFtpServer server(Script{{reply("220 hi\r\n")}, {}});
  makeSilent(server.port());
  resolveTo({"127.0.0.2", "127.0.0.1"});
  onEachWait([this] { clock.advance(1000); });
  const uint32_t started = clock.tickCount();
  SOCKET s = ConnectToHost("two.example", server.port(), "tcp");
  ASSERT_GE(s, 0);
  // The silent address uses up the whole 65 seconds; the 1000 ms above that leave room for one
  // more wait, for the second address.
  EXPECT_LE(clock.tickCount() - started, 66000u);
  EXPECT_GE(clock.tickCount() - started, 65000u);
  // The timer's cancel must not look like the user's. With the flag set the remaining addresses
  // would not be tried, as the next test shows.
  EXPECT_EQ(control.cancelFlag, 0);
  ExpectLogInOrder({"connecting to 127.0.0.2 ...", "Timer cancelled blocking call",
                    "can't connect to two.example - Blocking call cancelled", "no connection within 65 secs",
                    "connecting to 127.0.0.1 ...", "Connected to 127.0.0.1 port .*"});
  winsock::closesocket(s);
}

TEST_F(SeveralAddresses, TheUsersCancelEndsTheTries) {
  ScriptedFtpServer server(Script{});
  makeSilent(server.port());
  resolveTo({"127.0.0.2", "127.0.0.1"});
  // Acts as a user who cancels during the wait: the flag records the wish, and the call ends the
  // connect in progress.
  onEachWait([] {
    control.cancelFlag = 1;
    winsock::WSACancelBlockingCall();
  });
  EXPECT_EQ(ConnectToHost("two.example", server.port(), "tcp"), -1);
  // The second address has a listening server and would have connected, so its absence from the
  // log shows that the tries ended. The dots are escaped because LogHas takes a pattern.
  EXPECT_FALSE(LogHas("connecting to 127\\.0\\.0\\.1 \\.\\.\\."));
  // Leaving by way of the cancel must stop the reply timer too.
  EXPECT_FALSE(platform::Timers().isRunning(kReplyTimer));
}
