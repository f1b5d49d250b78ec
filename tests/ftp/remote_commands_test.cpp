// The remote commands on the wire: the X-variant fallback on exactly 500, the
// parent directory by CDUP, VMS UCX directory forms, the directory password,
// and typed commands.
#include "ftp/remote_commands.h"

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
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

namespace {

using namespace ftptest;

// One row of the table: the call to make, the state set up before it, and the exact exchange
// expected on the wire. Fields left out of a row take the defaults here: success, no known host
// type, CDUP available, no prompt answers and no account.
struct CommandCase {
  const char* name;
  std::function<int(SOCKET)> call;
  // Each step pairs a command the server must receive with the reply it sends back. An empty list
  // means that the call must send nothing.
  std::vector<Step> steps = {};
  // The first digit of the last reply, so 257 gives 2 and 550 gives 5.
  int result = 2;
  uint16_t hostType = kHostAuto;
  uint16_t canCdup = 1;
  // Queued replies to the prompts, used in order. std::nullopt stands for a cancelled prompt.
  std::vector<std::optional<std::string>> answers = {};
  std::string account = "";
};

// gtest finds this by argument lookup and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// The directory is captured by value because the lambda runs later, inside the test, when the
// parameter of cd is long gone.
auto cd(std::string dir) {
  return [dir](SOCKET s) { return ChangeRemoteDir(s, dir); };
}

// Designated initializers must keep the order of the fields in CommandCase. In the first row MKD
// new gets 500, so XMKD new follows and its 257 gives 2; with 502 or 550 the first reply is final
// and gives 5. DELE has no second form, so a 500 ends it. For VMS UCX a 550 to the bracketed name
// leads to the plain name, while a 421 stops there. After a 332, a cancelled prompt gives 3 unless
// the profile has an account to send.
const CommandCase kCases[] = {
    {.name = "MkdFallsBackOn500",
     .call = [](SOCKET s) { return MakeRemoteDir(s, "new"); },
     .steps = {on("MKD new", "500 unknown\r\n"), on("XMKD new", "257 made\r\n")}},
    {.name = "MkdRefusedWith550IsFinal",
     .call = [](SOCKET s) { return MakeRemoteDir(s, "new"); },
     .steps = {on("MKD new", "550 exists\r\n")},
     .result = 5},
    {.name = "MkdOtherFiveHundredsAreFinal",
     .call = [](SOCKET s) { return MakeRemoteDir(s, "new"); },
     .steps = {on("MKD new", "502 not implemented\r\n")},
     .result = 5},
    {.name = "RmdFallsBackOn500",
     .call = [](SOCKET s) { return RemoveRemoteDir(s, "old"); },
     .steps = {on("RMD old", "500 unknown\r\n"), on("XRMD old", "550 not empty\r\n")},
     .result = 5},
    {.name = "PwdFallsBackOn500",
     .call = GetRemoteDir,
     .steps = {on("PWD", "500 unknown\r\n"), on("XPWD", "257 \"/home\"\r\n")}},
    {.name = "PasvFallsBackOn500",
     .call = SendPasv,
     .steps = {on("PASV", "500 unknown\r\n"), on("XPSV", "227 Entering Passive Mode (127,0,0,1,4,1)\r\n")}},
    {.name = "DeleIsNotRepeated",
     .call = [](SOCKET s) { return DeleteRemoteFile(s, "a.txt"); },
     .steps = {on("DELE a.txt", "500 unknown\r\n")},
     .result = 5},
    {.name = "CwdFallsBackOn500",
     .call = cd("pub"),
     .steps = {on("CWD pub", "500 unknown\r\n"), on("XCWD pub", "250 ok\r\n")}},
    {.name = "EmptyDirectorySendsNothing", .call = cd("")},
    {.name = "ParentByCdup", .call = cd(".."), .steps = {on("CDUP", "250 ok\r\n")}},
    {.name = "CdupRefusedFallsBackToCwdThenXcwd",
     .call = cd(".."),
     .steps = {on("CDUP", "500 unknown\r\n"), on("CWD ..", "500 unknown\r\n"), on("XCWD ..", "250 ok\r\n")}},
    {.name = "ParentWithoutCdup", .call = cd(".."), .steps = {on("CWD ..", "250 ok\r\n")}, .canCdup = 0},
    {.name = "VmsUcxBracketsAName",
     .call = cd("USERS"),
     .steps = {on("CWD [.USERS]", "250 ok\r\n")},
     .hostType = kHostVmsUcx},
    {.name = "VmsUcxTakesABracketedPathAsIs",
     .call = cd("[USERS.TEST]"),
     .steps = {on("CWD [USERS.TEST]", "250 ok\r\n")},
     .hostType = kHostVmsUcx},
    {.name = "VmsUcxBracketRefusedTriesThePlainName",
     .call = cd("USERS"),
     .steps = {on("CWD [.USERS]", "550 no such directory\r\n"), on("CWD USERS", "250 ok\r\n")},
     .hostType = kHostVmsUcx},
    {.name = "VmsUcxOtherFailureEnds",
     .call = cd("USERS"),
     .steps = {on("CWD [.USERS]", "421 closing\r\n")},
     .result = 4,
     .hostType = kHostVmsUcx},
    {.name = "DirectoryPasswordSentAsAccount",
     .call = cd("secret"),
     .steps = {on("CWD secret", "332 Password required\r\n"), on("ACCT opensesame", "250 ok\r\n")},
     .answers = {"", "opensesame"}},
    {.name = "DirectoryPasswordPromptCancelled",
     .call = cd("secret"),
     .steps = {on("CWD secret", "332 Password required\r\n")},
     .result = 3,
     .answers = {std::nullopt}},
    {.name = "DirectoryPasswordPromptCancelledSendsTheAccountThere",
     .call = cd("secret"),
     .steps = {on("CWD secret", "332 Password required\r\n"), on("ACCT acct7", "250 ok\r\n")},
     .answers = {std::nullopt},
     .account = "acct7"},
    {.name = "TypedCommandWithPercentSentUnchanged",
     .call = [](SOCKET s) { return SendUserCommand(s, "SITE CHMOD 644 100%s%d"); },
     .steps = {on("SITE CHMOD 644 100%s%d", "200 ok\r\n")}},
    {.name = "TypedListInLowerCaseIsAPlainCommand",
     .call = [](SOCKET s) { return SendUserCommand(s, "list"); },
     .steps = {on("list", "500 unknown\r\n")},
     .result = 5},
};

class RemoteCommand : public EngineTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(RemoteCommand, SendsExactlyTheseCommands) {
  const CommandCase& c = GetParam();
  // greeted puts a greeting in front of the steps, which is why a reply is read before the command
  // under test.
  ScriptedFtpServer server(greeted(c.steps));
  // The host type, the CDUP flag and the account steer which commands are sent, so they are set
  // before the call.
  currentProfile.hostType = c.hostType;
  serverCaps.canCdup = c.canCdup;
  currentProfile.account = c.account;
  fake.answers.assign(c.answers.begin(), c.answers.end());
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_NE(s, -1);
  // The greeting must be taken off the connection first, or the command would read it as its own
  // reply.
  ASSERT_EQ(ReadReply(s), 2);

  EXPECT_EQ(c.call(s), c.result);

  // The busy count must be back at zero on the refused and cancelled paths too, not just after
  // success.
  EXPECT_EQ(control.busyCount, 0);
  CloseSocketLogged(s);
  // Compares what the server saw with the steps. An extra fallback command fails here even when
  // the result code is right.
  ExpectScriptPlayed(server, c.steps);
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Wire, RemoteCommand, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EngineTest, DirectoryPasswordIsAskedAsPasswordAndNeverLogged) {
  ScriptedFtpServer server(
      greeted({on("CWD secret", "332 Password required\r\n"), on("ACCT opensesame", "250 ok\r\n")}));
  // A single answer is queued, which matches the single prompt checked below.
  fake.answers = {"opensesame"};
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_EQ(ReadReply(s), 2);

  EXPECT_EQ(ChangeRemoteDir(s, "secret"), 2);

  // ASSERT rather than EXPECT, because prompts[0] would be out of range on an empty list.
  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].kind, PromptKind::Password);
  EXPECT_EQ(fake.prompts[0].question, "Password required:");
  EXPECT_EQ(fake.prompts[0].helpTopic, 80);
  // The typed password stays in the profile as the account, while the shared input text must be
  // empty again.
  EXPECT_EQ(currentProfile.account, "opensesame");
  EXPECT_EQ(inputText, "");
  std::vector<std::string> log = logLines();
  EXPECT_THAT(log, ::testing::Contains("ACCT xxxxxx"));
  // Contains proves just that a masked line exists. This loop shows that no other line carries the
  // password in clear.
  for (const std::string& line : log) EXPECT_EQ(line.find("opensesame"), std::string::npos) << line;
  CloseSocketLogged(s);
}

TEST_F(EngineTest, CommandsWithoutAConnectionSendNothing) {
  // Without a socket the result is 0, which is no reply digit. It is not taken for a 500 either:
  // the exact log below has no XMKD line.
  EXPECT_EQ(MakeRemoteDir(-1, "x"), 0);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"MKD x", "Not connected"}));
}

TEST_F(EngineTest, TypedListingGoesToTheInstalledListingCode) {
  std::vector<std::string> seen;
  // The function holds a reference to the local seen, so it must be uninstalled before the test
  // ends.
  InstallTypedListing([&](SOCKET, const std::string& command) {
    seen.push_back(command);
    return 2;
  });
  // 7 is not an open connection here. The listing code receives the whole typed text, arguments
  // included, and its return value becomes the result.
  EXPECT_EQ(SendUserCommand(7, "LIST -la"), 2);
  EXPECT_EQ(seen, std::vector<std::string>{"LIST -la"});

  // An empty function uninstalls the listing code. A typed listing then gives 0 and a log line
  // instead of a call through an empty function.
  InstallTypedListing({});
  EXPECT_EQ(SendUserCommand(7, "NLST"), 0);
  EXPECT_EQ(logLines().back(), "no listing code installed");
}

}  // namespace
