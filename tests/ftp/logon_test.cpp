// The logon on the wire: each case is a server script, the profile and the
// user's answers, and the exact commands the server must receive with the
// log lines that must appear (in order) and the secrets that must not.
#include "ftp/logon.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "core/prompts.h"
#include "ftp/tls_session.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"

namespace {

using namespace ftptest;
using ::testing::IsEmpty;

// A prompt as the user saw it, reduced to what the cases compare. The defaulted operator== lets
// whole lists be compared in one check.
struct AskedPrompt {
  std::string question;
  uint16_t helpTopic;
  bool operator==(const AskedPrompt&) const = default;
};

// A row of kCases. Each field has a default, so a case names just what it needs; designated
// initialisers must keep the order in which the fields are declared here. SendsExactlyTheDialogue
// turns a row into a server, a profile and a queue of answers, then checks the outcome.
struct LogonCase {
  const char* name = "";
  // One script for each connection, in order. A case that expects retries lists one more script
  // than it has retries.
  std::vector<Script> scripts = {};
  // Lines of the FIREWALL section besides HOST and PORT (which name the
  // scripted server); empty for a direct logon.
  std::string firewall = {};
  // Changes the profile after the test has filled in the user "joe" and the password "secret", so
  // a case that wants a password prompt clears the password here.
  std::function<void(SessionProfile&)> profile = {};
  // Replies to the prompts in order. nullopt is a cancelled prompt, which ends the logon, while an
  // empty string makes the password prompt appear again.
  std::vector<std::optional<std::string>> answers = {};
  bool loggedOn = false;
  // What the server received over all connections together, compared whole: a command too many
  // fails the case just as a missing one does.
  std::vector<std::string> commands = {};
  // A selection of log lines, each matched whole. Other lines may stand between them.
  std::vector<std::string> log = {};
  // Compared whole, so a case that leaves this empty also states that no prompt may appear.
  std::vector<AskedPrompt> prompts = {};
};

// GoogleTest finds this overload through the argument's type and prints the name of a failing case
// with it instead of the bytes of the struct.
void PrintTo(const LogonCase& c, std::ostream* os) { *os << c.name; }

const LogonCase kCases[] = {
    {.name = "DirectUserAndPassword",
     .scripts = {greeted({on("USER joe", "331 password please\r\n"), on("PASS secret", "230 in\r\n")})},
     .loggedOn = true,
     .commands = {"USER joe", "PASS secret"},
     .log = {"220 ready", "USER joe", "331 password please", "PASS xxxxxx", "230 in"}},
    {.name = "PreliminaryGreetingThenReady",
     .scripts = {Script{{reply("120 Service ready in 5 minutes\r\n"), pause(30), reply("220 Ready\r\n")},
                        {on("USER joe", "331 pw\r\n"), on("PASS secret", "230 in\r\n")}}},
     .loggedOn = true,
     .commands = {"USER joe", "PASS secret"},
     .log = {"120 Service ready in 5 minutes", "220 Ready", "USER joe"}},
    {.name = "GreetingOfAnotherClass",
     .scripts = {Script{{reply("530 not you\r\n")}, {}}},
     .loggedOn = false,
     .commands = {},
     .log = {"530 not you", "unk open msg \"530 not you\" 530"}},
    {.name = "TooManyUsersRetriedTwice",
     .scripts = {Script{{reply("421 Too many users\r\n")}, {}}, Script{{reply("421 Too many users\r\n")}, {}},
                 Script{{reply("421 Too many users\r\n")}, {}}},
     .profile = [](SessionProfile& p) { p.retries = 2; },
     .loggedOn = false,
     .commands = {},
     .log = {"421 Too many users", "connection failed", "421 Too many users", "connection failed",
             "421 Too many users", "connection failed"}},
    {.name = "UserAloneLogsOn",
     .scripts = {greeted({on("USER joe", "230 no password needed\r\n")})},
     .loggedOn = true,
     .commands = {"USER joe"},
     .log = {"USER joe", "230 no password needed"}},
    {.name = "UserRefused",
     .scripts = {greeted({on("USER joe", "530 no such user\r\n")})},
     .loggedOn = false,
     .commands = {"USER joe"},
     .log = {"530 no such user", "logon failure, so quitting"}},
    {.name = "CancelledPasswordPromptSendsNoPass",
     .scripts = {greeted({on("USER joe", "331 pw\r\n")})},
     .profile = [](SessionProfile& p) { p.password.clear(); },
     .answers = {std::nullopt},
     .loggedOn = false,
     .commands = {"USER joe"},
     .log = {"331 pw", "logon failure, so quitting"},
     .prompts = {{"Need a password:", 80}}},
    {.name = "EmptyAnswerAsksAgain",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS typed", "230 in\r\n")})},
     .profile = [](SessionProfile& p) { p.password.clear(); },
     .answers = {"", "typed"},
     .loggedOn = true,
     .commands = {"USER joe", "PASS typed"},
     .log = {"PASS xxxxxx"},
     .prompts = {{"Need a password:", 80}, {"Need a password:", 80}}},
    {.name = "TypedPasswordKeptForTheRetry",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS typed", "530 not now\r\n")}),
                 greeted({on("USER joe", "331 pw\r\n"), on("PASS typed", "230 in\r\n")})},
     .profile =
         [](SessionProfile& p) {
           // Without a stored password the first attempt has to ask for one.
           p.password.clear();
           // One retry means a second connection. The case supplies a single answer, so the second
           // "PASS typed" can come from nothing but the password kept from the first attempt.
           p.retries = 1;
         },
     .answers = {"typed"},
     .loggedOn = true,
     .commands = {"USER joe", "PASS typed", "USER joe", "PASS typed"},
     .log = {"530 not now", "logon failure, so quitting", "230 in"},
     .prompts = {{"Need a password:", 80}}},
    {.name = "PasswordAnsweredByAccountWish",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS secret", "230 ACCOUNT optional\r\n"),
                          on("ACCT acct9", "530 no such account\r\n")})},
     .answers = {"acct9"},
     .loggedOn = true,
     .commands = {"USER joe", "PASS secret", "ACCT acct9"},
     .log = {"230 ACCOUNT optional", "ACCT xxxxxx", "530 no such account"},
     .prompts = {{"Need an account:", 85}}},
    {.name = "AccountRequiredAndRefused",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS secret", "332 account please\r\n"),
                          on("ACCT acct9", "530 no\r\n")})},
     .profile = [](SessionProfile& p) { p.account = "acct9"; },
     .loggedOn = false,
     .commands = {"USER joe", "PASS secret", "ACCT acct9"},
     .log = {"ACCT xxxxxx", "530 no", "logon failure, so quitting"}},
    {.name = "AccountPromptCancelled",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS secret", "332 account please\r\n")})},
     .answers = {std::nullopt},
     .loggedOn = false,
     .commands = {"USER joe", "PASS secret"},
     .log = {"332 account please", "logon failure, so quitting"},
     .prompts = {{"Need an account:", 85}}},
    {.name = "InitialCommandSentAsTypedAndItsReplyIgnored",
     .scripts = {greeted({on("USER joe", "230 in\r\n"), on("SITE UMASK %d 022%s", "550 no\r\n")})},
     .profile = [](SessionProfile& p) { p.initCommand = "SITE UMASK %d 022%s"; },
     .loggedOn = true,
     .commands = {"USER joe", "SITE UMASK %d 022%s"},
     .log = {"SITE UMASK %d 022%s", "550 no"}},

    // Firewall styles. The profile's host is the final destination; the
    // FIREWALL section names the scripted server. PWD=667872647778 is
    // "fwpass" stored for the user "fwuser".
    {.name = "SiteHostStyle",
     .scripts = {greeted({on("USER fwuser", "331 firewall password\r\n"), on("PASS fwpass", "230 through\r\n"),
                          on("SITE target.example", "200 connected\r\n"), on("USER joe", "331 pw\r\n"),
                          on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=0\nUID=fwuser\nPWD=667872647778\n",
     .loggedOn = true,
     .commands = {"USER fwuser", "PASS fwpass", "SITE target.example", "USER joe", "PASS secret"},
     .log = {"USER fwuser", "PASS xxxxxx", "SITE target.example", "USER joe", "PASS xxxxxx", "230 in"}},
    {.name = "SiteHostRefused",
     .scripts = {greeted({on("USER fwuser", "230 through\r\n"), on("SITE target.example", "500 unknown\r\n")})},
     .firewall = "FIRETYPE=0\nUID=fwuser\n",
     .loggedOn = false,
     .commands = {"USER fwuser", "SITE target.example"},
     .log = {"500 unknown", "Connect to final destination failed, so quitting"}},
    {.name = "SiteHostAnsweredBy4xxGoesOn",
     .scripts = {greeted({on("USER fwuser", "230 through\r\n"), on("SITE target.example", "421 later\r\n"),
                          on("USER joe", "230 in\r\n")})},
     .firewall = "FIRETYPE=0\nUID=fwuser\n",
     .loggedOn = true,
     .commands = {"USER fwuser", "SITE target.example", "USER joe"}},
    {.name = "UserAfterLogonStyle",
     .scripts = {greeted({on("USER fwuser", "331 firewall password\r\n"), on("PASS fwpass", "230 through\r\n"),
                          on("USER joe@target.example", "331 pw\r\n"), on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\nPWD=667872647778\n",
     .loggedOn = true,
     .commands = {"USER fwuser", "PASS fwpass", "USER joe@target.example", "PASS secret"},
     .log = {"USER joe@target.example", "331 pw", "PASS xxxxxx", "230 in"}},
    {.name = "UserAfterLogonIsTheDefaultStyle",
     .scripts = {greeted({on("USER fwuser", "230 through\r\n"), on("USER joe@target.example", "331 pw\r\n"),
                          on("PASS secret", "230 in\r\n")})},
     .firewall = "UID=fwuser\n",
     .loggedOn = true,
     .commands = {"USER fwuser", "USER joe@target.example", "PASS secret"}},
    {.name = "UserAfterLogonAnsweredBy230",
     .scripts = {greeted({on("USER fwuser", "230 through\r\n"), on("USER joe@target.example", "230 hm\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\n",
     .loggedOn = false,
     .commands = {"USER fwuser", "USER joe@target.example"},
     .log = {"230 hm", "Connect to final destination failed, so quitting"}},
    {.name = "FirewallPasswordRefused",
     .scripts = {greeted({on("USER fwuser", "331 firewall password\r\n"), on("PASS fwpass", "530 wrong\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\nPWD=667872647778\n",
     .loggedOn = false,
     .commands = {"USER fwuser", "PASS fwpass"},
     .log = {"530 wrong", "Firewall logon failure, so quitting"}},
    {.name = "FirewallPasswordAskedFor",
     .scripts = {greeted({on("USER fwuser", "331 firewall password\r\n"), on("PASS typedfw", "230 through\r\n"),
                          on("USER joe@target.example", "331 pw\r\n"), on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\n",
     .answers = {"typedfw"},
     .loggedOn = true,
     .commands = {"USER fwuser", "PASS typedfw", "USER joe@target.example", "PASS secret"},
     .prompts = {{"Need a password for the firewall:", 82}}},
    {.name = "FirewallPasswordPromptCancelled",
     .scripts = {greeted({on("USER fwuser", "331 firewall password\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\n",
     .answers = {std::nullopt},
     .loggedOn = false,
     .commands = {"USER fwuser"},
     .log = {"Firewall logon failure, so quitting"},
     .prompts = {{"Need a password for the firewall:", 82}}},
    {.name = "UserWithNoLogonAnsweredBy230",
     .scripts = {greeted({on("USER joe@target.example", "230 in\r\n")})},
     .firewall = "FIRETYPE=2\n",
     .loggedOn = true,
     .commands = {"USER joe@target.example"}},
    {.name = "UserWithNoLogonThenPassword",
     .scripts = {greeted({on("USER joe@target.example", "331 pw\r\n"), on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=2\n",
     .loggedOn = true,
     .commands = {"USER joe@target.example", "PASS secret"}},
    {.name = "UserWithNoLogonRefused",
     .scripts = {greeted({on("USER joe@target.example", "530 unknown host\r\n")})},
     .firewall = "FIRETYPE=2\n",
     .loggedOn = false,
     .commands = {"USER joe@target.example"},
     .log = {"Connect to final destination failed, so quitting"}},
    {.name = "ProxyOpenStyle",
     .scripts = {greeted({on("OPEN target.example", "220 target ready\r\n"), on("USER joe", "331 pw\r\n"),
                          on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=3\n",
     .loggedOn = true,
     .commands = {"OPEN target.example", "USER joe", "PASS secret"}},
    {.name = "ProxyOpenRefused",
     .scripts = {greeted({on("OPEN target.example", "530 no route\r\n")})},
     .firewall = "FIRETYPE=3\n",
     .loggedOn = false,
     .commands = {"OPEN target.example"},
     .log = {"Connect to final destination failed, so quitting"}},
    {.name = "UnknownStyleLogsOnToTheFirewallHost",
     .scripts = {greeted({on("USER joe", "331 pw\r\n"), on("PASS secret", "230 in\r\n")})},
     .firewall = "FIRETYPE=7\nUID=fwuser\n",
     .loggedOn = true,
     .commands = {"USER joe", "PASS secret"}},
    // TLS: any answer to AUTH TLS but 234 is a refusal.
    {.name = "TlsWhenOfferedRefusedGoesOnInPlain",
     .scripts = {greeted({on("AUTH TLS", "500 AUTH not understood\r\n"), on("USER joe", "331 pw\r\n"),
                          on("PASS secret", "230 in\r\n")})},
     .profile = [](SessionProfile& p) { p.tls = kTlsWhenOffered; },
     .loggedOn = true,
     .commands = {"AUTH TLS", "USER joe", "PASS secret"},
     .log = {"AUTH TLS", "500 AUTH not understood", "The server does not offer TLS; going on in plain FTP",
             "USER joe", "230 in"}},
    {.name = "TlsRequiredRefusedEndsBeforeUser",
     .scripts = {greeted({on("AUTH TLS", "334 something else\r\n")})},
     .profile = [](SessionProfile& p) { p.tls = kTlsRequired; },
     .loggedOn = false,
     .commands = {"AUTH TLS"},
     .log = {"334 something else",
             "The server refused TLS (AUTH TLS), and this profile requires it: not logging on"}},
    {.name = "TlsRequiredThroughAFirewallAsksTheFirewallHost",
     .scripts = {greeted({on("AUTH TLS", "502 no\r\n")})},
     .firewall = "FIRETYPE=1\nUID=fwuser\n",
     .profile = [](SessionProfile& p) { p.tls = kTlsRequired; },
     .loggedOn = false,
     .commands = {"AUTH TLS"}},
};

// The engine fixture run once for each row of kCases.
class LogonTranscript : public EngineTest, public ::testing::WithParamInterface<LogonCase> {};

::testing::AssertionResult containsInOrder(const std::vector<std::string>& log,
                                           const std::vector<std::string>& expected) {
  // Position in the log from which the next expected line is searched; it moves forward alone,
  // which is what enforces the order.
  size_t at = 0;
  for (const std::string& line : expected) {
    while (at < log.size() && log[at] != line) ++at;
    if (at == log.size()) {
      // The whole log goes into the message, because the missing line alone would not show where
      // the dialogue took another turn.
      std::string all;
      for (const std::string& l : log) all += "\n  " + l;
      return ::testing::AssertionFailure() << "missing (in order) \"" << line << "\" in the log:" << all;
    }
    // Steps past the match, so a line expected three times must be logged three times.
    // TooManyUsersRetriedTwice relies on this for its three refused greetings.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

TEST_P(LogonTranscript, SendsExactlyTheDialogue) {
  const LogonCase& c = GetParam();
  ScriptedFtpServer server(c.scripts);
  // Stored credentials for every case, so that prompts appear just where a case removes them or
  // where an account or a firewall password is needed.
  currentProfile.userId = "joe";
  currentProfile.password = "secret";
  if (c.firewall.empty()) {
    currentProfile.host = "127.0.0.1";
    currentProfile.port = server.port();
  } else {
    // This host is the final destination and appears in commands alone; the connection goes to the
    // address in the FIREWALL section.
    currentProfile.host = "target.example";
    currentProfile.port = 21;
    currentProfile.useFirewall = 1;
    // The lines of the case follow HOST and PORT without a new heading, so they belong to the same
    // section.
    writeIni("[FIREWALL]\nHOST=127.0.0.1\nPORT=" + std::to_string(server.port()) + "\n" + c.firewall);
  }
  // Runs after the defaults are in place; earlier, they would overwrite what the case sets.
  if (c.profile) c.profile(currentProfile);
  fake.answers.assign(c.answers.begin(), c.answers.end());

  // Gets the shared profile itself, not a copy, so a typed password can stay in it from one
  // attempt to the next.
  SOCKET s = LogonWithRetries(currentProfile);

  EXPECT_EQ(s != -1, c.loggedOn);
  // The flag must agree with the returned socket: a failed logon may not leave the session marked
  // as connected.
  EXPECT_EQ(control.connected, c.loggedOn ? 1 : 0);
  EXPECT_EQ(control.busyCount, 0);
  // Also reached with -1 after a failed logon, for which CloseSocketLogged simply returns -1.
  // Closing comes before the wait so that the server sees the end of the connection.
  CloseSocketLogged(s);
  EXPECT_TRUE(server.waitDone(5000));
  // Read after waitDone, when the server has finished and its list no longer grows.
  EXPECT_EQ(server.received(), c.commands);
  EXPECT_THAT(server.errors(), IsEmpty());
  EXPECT_TRUE(containsInOrder(logLines(), c.log));
  std::vector<AskedPrompt> asked;
  for (const FakeScreen::Prompt& p : fake.prompts) asked.push_back({p.question, p.helpTopic});
  EXPECT_EQ(asked, c.prompts);
  // Looks through the whole log for every secret used in the table; "typed" covers "typedfw" as
  // well. A new case must therefore keep these words out of its replies and host names, and a new
  // secret has to be added to the list.
  for (const std::string& line : logLines())
    for (const char* secret : {"secret", "fwpass", "typed", "acct9"})
      EXPECT_EQ(line.find(secret), std::string::npos) << "secret in the log: " << line;
  // A prompt sets a help topic and fills the input text. Both must be cleared afterwards, so that
  // a typed password does not remain there.
  EXPECT_EQ(promptHelpTopic, 0);
  EXPECT_EQ(inputText, "");
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits, without blanks.
INSTANTIATE_TEST_SUITE_P(Logon, LogonTranscript, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// What a successful logon leaves behind for the rest of the session.
TEST_F(EngineTest, LogonSetsTheSessionUp) {
  ScriptedFtpServer server(greeted({on("USER joe", "230 in\r\n")}));
  currentProfile.host = "127.0.0.1";
  currentProfile.port = server.port();
  currentProfile.userId = "joe";
  // This and the next line leave marks of an earlier session that the logon has to replace.
  control.lastTypeSent = 'I';
  serverCaps.serverCapsKnown = 1;
  settings.BELL = 1;

  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  EXPECT_EQ(control.connected, 1);
  // A new FTP session starts in ASCII type. If the 'I' survived, the client would take the server
  // to be in binary already.
  EXPECT_EQ(control.lastTypeSent, 'A');
  // The greeting "220 ready" says nothing about the kind of server, so what was known before must
  // not carry over. An RSX greeting has the opposite effect, tested further down.
  EXPECT_EQ(serverCaps.serverCapsKnown, 0);
  EXPECT_EQ(fake.title, "Ferrix 127.0.0.1");
  // Exactly one beep, which depends on BELL being set; the RSX test clears it and expects none.
  EXPECT_EQ(fake.beeps, std::vector<unsigned>{MB_ICONASTERISK});
  winsock::SockAddrIn peer;
  // Succeeds on a connected socket alone, so it confirms that the returned number is a live
  // connection.
  ASSERT_EQ(winsock::getpeername(s, &peer), 0);
  winsock::SockAddrIn local;
  ASSERT_EQ(winsock::getsockname(s, &local), 0);
  // The remembered local address must be this connection's own end, port included.
  EXPECT_EQ(control.localAddress, local);

  // A second logon while connected does nothing.
  EXPECT_EQ(Logon(currentProfile), -1);
  EXPECT_EQ(logLines().back(), "Already connected!");
  CloseSocketLogged(s);
  EXPECT_TRUE(server.waitDone(5000));
  // Shows that the second call gave up before connecting and did not open a connection just to
  // drop it.
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(EngineTest, AServerThatListsUtf8IsAskedForItBeforeTheInitialCommand) {
  // The three outcomes of FEAT for one feature: listed is Yes, a list without it is No, and a
  // refused FEAT leaves it Unknown.
  const std::pair<Feature, const char*> feats[] = {
      {Feature::Yes, "211-Features:\r\n UTF8\r\n211 End\r\n"},
      {Feature::No, "211-Features:\r\n SIZE\r\n211 End\r\n"},
      {Feature::Unknown, "500 unknown command\r\n"}};
  for (const auto& [utf8, feat] : feats) {
    // Unknown is treated like No here: without a listed UTF8 the server is not asked to switch.
    const bool asks = utf8 == Feature::Yes;
    std::vector<Step> steps = {on("USER joe", "230 in\r\n"), on("FEAT", feat)};
    if (asks) steps.push_back(on("OPTS UTF8 ON", "200 Always in UTF8 mode.\r\n"));
    // Stands last in the script, so OPTS must go out before it. The profile's command may contain
    // names that depend on the encoding.
    steps.push_back(on("SITE IDLE 60", "200 ok\r\n"));
    ScriptedFtpServer server(greeted(steps));
    currentProfile.host = "127.0.0.1";
    currentProfile.port = server.port();
    currentProfile.userId = "joe";
    currentProfile.initCommand = "SITE IDLE 60";

    SOCKET s = Logon(currentProfile);
    ASSERT_NE(s, -1);
    CloseSocketLogged(s);
    // Logon answers "Already connected!" while this is set, so it is cleared by hand before the
    // next round.
    control.connected = 0;
    EXPECT_TRUE(server.waitDone(5000));
    EXPECT_EQ(serverCaps.utf8, utf8);
    EXPECT_EQ(server.received(), asks ? (std::vector<std::string>{"USER joe", "FEAT", "OPTS UTF8 ON", "SITE IDLE 60"})
                                      : (std::vector<std::string>{"USER joe", "FEAT", "SITE IDLE 60"}));
  }
}

TEST_F(EngineTest, RsxGreetingMakesTheCapabilitiesKnownAtLogon) {
  // The words "RSX-11M" in the greeting are what the host type is recognised from.
  ScriptedFtpServer server(Script{{reply("220 RSX-11M FTP server\r\n")}, {on("USER joe", "230 in\r\n")}});
  currentProfile.host = "127.0.0.1";
  currentProfile.port = server.port();
  currentProfile.userId = "joe";
  settings.BELL = 0;

  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  EXPECT_EQ(currentProfile.hostType, kHostRsx11m);
  // Contrast with LogonSetsTheSessionUp, where the same field ends at 0: here the greeting settles
  // the capabilities, deleting among them.
  EXPECT_EQ(serverCaps.serverCapsKnown, 1);
  EXPECT_EQ(serverCaps.canDelete, 1);
  EXPECT_THAT(fake.beeps, IsEmpty());
  CloseSocketLogged(s);
}

TEST_F(EngineTest, FirewallGreetingDoesNotIdentifyTheServer) {
  ScriptedFtpServer server(
      Script{{reply("220-Novell LAN WorkPlace firewall\r\n220 ready\r\n")}, {on("USER joe@target.example", "230 in\r\n")}});
  currentProfile.host = "target.example";
  currentProfile.userId = "joe";
  currentProfile.useFirewall = 1;
  // FIRETYPE=2 needs no logon to the firewall itself, so the first command already names user and
  // destination.
  writeIni("[FIREWALL]\nHOST=127.0.0.1\nFIRETYPE=2\nPORT=" + std::to_string(server.port()) + "\n");

  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  EXPECT_EQ(currentProfile.port, server.port());  // the firewall's port replaces the profile's
  CloseSocketLogged(s);
}

TEST_F(EngineTest, FirewallPasswordTypedOnceServesTheNextLogon) {
  Script script = greeted({on("USER fwuser", "331 firewall password\r\n"), on("PASS typedfw", "230 through\r\n"),
                           on("USER joe@target.example", "331 pw\r\n"), on("PASS secret", "230 in\r\n")});
  // Two connections with the same dialogue: the firewall wants its password both times.
  ScriptedFtpServer server(std::vector<Script>{script, script});
  currentProfile.host = "target.example";
  currentProfile.userId = "joe";
  currentProfile.password = "secret";
  currentProfile.useFirewall = 1;
  // No PWD, so the password has to be asked for. FIRETYPE is missing too, which selects the style
  // that logs on to the firewall first and then sends user@host.
  writeIni("[FIREWALL]\nHOST=127.0.0.1\nUID=fwuser\nPORT=" + std::to_string(server.port()) + "\n");
  // A single answer for two logons.
  fake.answers = {"typedfw"};

  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  CloseSocketLogged(s);
  control.connected = 0;
  s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  CloseSocketLogged(s);

  EXPECT_EQ(fake.prompts.size(), 1u);
  // The typed password is kept in the firewall settings, where the second logon finds it; that is
  // why one prompt was enough.
  EXPECT_EQ(firewall.firewallPassword, "typedfw");
  EXPECT_TRUE(server.waitDone(5000));
  EXPECT_THAT(server.errors(), IsEmpty());
}

// A server that never answers: the reply timer ends the greeting, and as that
// cancels the exchange the retries stop too.
TEST_F(EngineTest, SilentServerTimesOutAndIsNotRetried) {
  ScriptedFtpServer server(Script{{silence()}, {}});
  currentProfile.host = "127.0.0.1";
  currentProfile.port = server.port();
  currentProfile.userId = "joe";
  currentProfile.retries = 2;
  // Each wait moves the clock by 5000, so the reply timer runs out after a few waits and the test
  // does not take the real time.
  onEachWait([this] { clock.advance(5000); });

  EXPECT_EQ(LogonWithRetries(currentProfile), -1);
  EXPECT_TRUE(containsInOrder(logLines(), {"Timer cancelled blocking call", "rl-recv: Blocking call cancelled",
                                           "connection failed"}));
  // Unchanged, because a cancelled exchange ends the loop before a retry is used up. A refused
  // connection, in the next test, counts the same field down to 0.
  EXPECT_EQ(currentProfile.retries, 2);
  EXPECT_EQ(control.busyCount, 0);
  EXPECT_TRUE(server.waitDone(5000));
  // The server saw one connection although two retries were allowed.
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(EngineTest, RefusedConnectionIsTriedOnceMorePerRetry) {
  // A port that was just free: nothing listens there.
  SOCKET probe = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 6);
  // Port 0 lets the system pick a free port, which getsockname then writes back into `local`.
  winsock::SockAddrIn local{winsock::AF_INET_, 0, winsock::inet_addr("127.0.0.1")};
  ASSERT_EQ(winsock::bind(probe, local), 0);
  ASSERT_EQ(winsock::getsockname(probe, &local), 0);
  winsock::closesocket(probe);
  currentProfile.host = "127.0.0.1";
  // The socket address holds the port in network byte order, the profile in the host's own.
  currentProfile.port = ntohs(local.port);
  currentProfile.retries = 3;

  EXPECT_EQ(LogonWithRetries(currentProfile), -1);
  int failures = 0;
  for (const std::string& line : logLines()) failures += line == "Connection to 127.0.0.1 failed";
  // One first attempt and three retries: 1 + 3 = 4.
  EXPECT_EQ(failures, 4);
  // The retries are counted down in the profile itself, so a caller who wants the old number again
  // has to set it.
  EXPECT_EQ(currentProfile.retries, 0);
  EXPECT_EQ(control.busyCount, 0);
}

// A lost-connection mark belongs to the connection it was made for; a late
// one (from a read that unwound after its socket was closed) must not refuse
// the commands of the next logon, whatever number its socket gets, nor be
// taken afterwards for the new connection's loss.
TEST_F(EngineTest, AStaleLostMarkDoesNotOutliveTheNextLogon) {
  // Both ways for a stale mark to do harm: the new socket gets the marked number and its commands
  // are refused, or it gets another and the mark is later taken for its loss.
  for (bool sameNumber : {true, false}) {
    SCOPED_TRACE(sameNumber ? "the number the new socket gets" : "another number");
    ScriptedFtpServer server(greeted({on("USER joe", "230 in\r\n")}));
    currentProfile.host = "127.0.0.1";
    currentProfile.port = server.port();
    currentProfile.userId = "joe";
    // The lowest free descriptor is the one the next socket gets.
    int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(next);
    // The first value relies on `next` having just been closed, with nothing opened since. The
    // second adds 100 to stay clear of the number the new socket gets.
    control.lostSocket = sameNumber ? next : next + 100;
    control.lostReason = "cancelled";

    SOCKET s = Logon(currentProfile);
    ASSERT_NE(s, -1) << ::testing::PrintToString(logLines());
    // -1 means no mark. It is checked together with the reason, since a leftover reason would be
    // attached to the next loss.
    EXPECT_EQ(control.lostSocket, -1);
    EXPECT_TRUE(control.lostReason.empty());
    CloseSocketLogged(s);
    control.connected = 0;
    EXPECT_TRUE(server.waitDone(5000));
    // The logon command itself got through, so the mark was removed before USER was sent and not
    // just by the end of the logon.
    EXPECT_EQ(server.received(), (std::vector<std::string>{"USER joe"}));
  }
}

// "[::1]", as a URL writes an IPv6 address, is the host ::1.
TEST_F(EngineTest, ABracketedIpv6LiteralIsAHost) {
  // A machine without an IPv6 loopback skips the test and gives the reason instead of failing.
  if (std::string why = Ipv6LoopbackUnavailable(); !why.empty()) GTEST_SKIP() << why;
  ScriptedFtpServer server(greeted({on("USER joe", "230 in\r\n")}), Options{.ipv6 = true});
  currentProfile.host = "[::1]";
  currentProfile.port = server.port();
  currentProfile.userId = "joe";
  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1) << ::testing::PrintToString(logLines());
  // The address connected to has no brackets; they are part of the notation and not of the host.
  EXPECT_EQ(control.serverAddress.host(), "::1");
  EXPECT_TRUE(LogHas(R"(Connected to ::1 port \d+)"));
  CloseSocketLogged(s);
  control.connected = 0;

  EXPECT_EQ(UnbracketedHost("[2001:db8::7]"), "2001:db8::7");
  // Brackets come off around a complete IPv6 literal and nothing else. A name or an IPv4 address
  // in brackets, a missing closing bracket and an empty pair all come back unchanged.
  for (const char* asIs : {"ftp.example.org", "::1", "[ftp.example.org]", "[10.0.0.1]", "[::1", "[]"})
    EXPECT_EQ(UnbracketedHost(asIs), asIs);
}

}  // namespace

// FEAT goes out once after the logon, before the profile's own command, and
// fills the features; a refusal leaves them all unknown, whatever an earlier
// server listed. (The reading of FEAT's lines is tested with the parser.)
TEST_F(EngineTest, FeatAfterLogonFillsTheServersFeatures) {
  // `epsv` and `size` are the states expected after the logon with the given answer to FEAT.
  struct Case {
    const char* name;
    const char* reply;
    Feature epsv, size;
  };
  // In the first case EPSV is listed and SIZE is not, which gives Yes and No. In the second
  // nothing is known of either, and that must not be reported as No.
  const Case cases[] = {
      {"Listed", "211-Features:\r\n EPSV\r\n MDTM\r\n211 End\r\n", Feature::Yes, Feature::No},
      {"Refused", "502 FEAT not implemented\r\n", Feature::Unknown, Feature::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedFtpServer server(
        greeted({on("USER joe", "230 in\r\n"), on("FEAT", c.reply), on("SITE IDLE 60", "200 ok\r\n")}));
    currentProfile.host = "127.0.0.1";
    currentProfile.port = server.port();
    currentProfile.userId = "joe";
    currentProfile.initCommand = "SITE IDLE 60";
    // Both start as Yes, as if an earlier server had listed them. The No and Unknown expected
    // below can then appear only if the logon overwrites old values.
    serverCaps.epsv = serverCaps.size = Feature::Yes;

    SOCKET s = Logon(currentProfile);
    ASSERT_NE(s, -1);
    EXPECT_EQ(serverCaps.epsv, c.epsv);
    EXPECT_EQ(serverCaps.size, c.size);
    CloseSocketLogged(s);
    // Lets the next round log on; with the flag still set Logon would return -1 at once.
    control.connected = 0;
    EXPECT_TRUE(server.waitDone(5000));
    // FEAT stands between USER and the profile's command, once, whether it was answered with a
    // list or refused.
    EXPECT_EQ(server.received(), (std::vector<std::string>{"USER joe", "FEAT", "SITE IDLE 60"}));
    EXPECT_THAT(server.errors(), IsEmpty());
  }
}
