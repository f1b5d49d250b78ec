// Server type identification: the greeting keys, and SYST and the unlogged
// HELP scan on the wire, with the capability flags and the remote buttons
// they set.
#include "ftp/server_types.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

namespace {

using namespace ftptest;
using ::testing::IsEmpty;

// One greeting line and the host type it must give. kHostAuto as the expected type means that no
// key was found.
struct GreetingCase {
  const char* name;
  const char* line;
  uint16_t expected;
};

// Makes gtest show the case name in failure messages instead of the bytes of the struct.
void PrintTo(const GreetingCase& c, std::ostream* os) { *os << c.name; }

// The rows pin down how keys match. UNIX in a greeting is no key, so the first row stays at
// kHostAuto. Some keys include the blanks around them: "220-zephyr ready" has a dash in front and
// gives nothing, while "220 host zephyr ready" matches. Case counts, so "multinet" is not
// "MultiNet". Several keys may lead to the same type, as GCOS and BULL do.
const GreetingCase kGreetingCases[] = {
    {"NothingKnown", "220 sun FTP server (UNIX) ready", kHostAuto},
    {"Novell", "220 Novell LAN WorkPlace FTP", kHostSuperTcp},
    {"Exos", "220 host (EXOS 8.1) ready", kHostExos},
    {"MultiNet", "220 vax MultiNet FTP Server", kHostVmsMultinet},
    {"Knet", "220 KNET/MVS FTP", kHostMvsKnet},
    {"Rsx", "220 RSX-11M ready", kHostRsx11m},
    {"CallSign", "220 QX9ZZ-3 node ready", kHostKa9q},
    {"Os2", "220 IBM OS/2 TCP/IP FTP", kHostIbmPcTcp},
    {"HostNameNeedsItsBlanks", "220-zephyr ready", kHostAuto},
    {"HostNameBetweenBlanks", "220 host zephyr ready", kHostWinQvt},
    {"Os9NeedsItsBlanks", "220-OS-9 ftpd ready", kHostAuto},
    {"Os9BetweenBlanks", "220 Microware OS-9 ftpd", kHostOs9},
    {"Gcos", "220 GCOS 8 FTP", kHostBullGcos},
    {"Bull", "220 BULL system", kHostBullGcos},
    {"Amiga", "220 Amiga FTP", kHostAmiga},
    {"Jnos", "220 JNOS ready", kHostKa9q},
    {"R1000", "220 Rational FTP", kHostR1000},
    {"KeysAreCaseSensitive", "220 multinet ftp", kHostAuto},
    // The earlier key in the order wins wherever it stands in the line.
    {"OrderNotPosition", "220 RSX gateway to MultiNet FTP", kHostVmsMultinet},
    {"BullBeforeJnos", "220 JNOS on BULL", kHostBullGcos},
};

// Each test starts from the state EngineTest sets up; the type must be kHostAuto there, or the
// greeting would not be searched.
class Greeting : public EngineTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(Greeting, SetsTheTypeOfTheFirstKeyInTheOrder) {
  const GreetingCase& c = GetParam();
  // The type is both returned and stored in the profile, and the two must agree.
  EXPECT_EQ(IdentifyFromGreeting(c.line), c.expected);
  EXPECT_EQ(currentProfile.hostType, c.expected);
  // A line without a key must leave no trace in the log. A match logs exactly one line, whose (1)
  // marks the greeting as the source; the SYST and HELP stages use higher numbers.
  if (c.expected == kHostAuto)
    EXPECT_THAT(logLines(), IsEmpty());
  else
    EXPECT_EQ(logLines(), std::vector<std::string>{std::string("Host type (1): ") + HostTypeName(c.expected)});
}

INSTANTIATE_TEST_SUITE_P(Keys, Greeting, ::testing::ValuesIn(kGreetingCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(EngineTest, GreetingNeverOverridesAKnownType) {
  // The greeting below holds a key that would give kHostVmsMultinet on a profile without a type,
  // so an override would show.
  currentProfile.hostType = kHostMicrosoftNt;
  EXPECT_EQ(IdentifyFromGreeting("220 MultiNet FTP"), kHostMicrosoftNt);
  EXPECT_THAT(logLines(), IsEmpty());
}

// The five flags of serverCaps gathered in one value, so that a test compares them in one step.
// Rows fill it by position, so the order of the fields must not change: {0, 0, 1, 1, 1} means
// rename, delete and CDUP.
struct Caps {
  uint16_t makeDir, removeDir, rename, del, cdup;
  // The defaulted comparison covers each field, including one added later.
  bool operator==(const Caps&) const = default;
};

// Labels each flag with its FTP command, so that a mismatch can be read without counting
// positions.
void PrintTo(const Caps& c, std::ostream* os) {
  *os << "{mkd " << c.makeDir << ", rmd " << c.removeDir << ", rnfr " << c.rename << ", dele " << c.del
      << ", cdup " << c.cdup << "}";
}

// One identification: the type known beforehand, the exchange on the wire, and the type, flags,
// button calls and log lines that must result.
struct SystCase {
  const char* name;
  uint16_t startType = kHostAuto;
  std::vector<Step> steps = {};
  uint16_t type = kHostAuto;
  // What remains when HELP names no command: the four command flags are off and CDUP is on.
  Caps caps = {0, 0, 0, 0, 1};
  // False means that no button call is expected at all, which differs from calls that disable the
  // buttons.
  bool buttonsSet = true;
  std::vector<std::string> log = {};  // everything logged by IdentifyFromSyst
};

void PrintTo(const SystCase& c, std::ostream* os) { *os << c.name; }

// Must stay above kSystCases, which copies it: objects in one file are initialized in the order of
// their definition. MKD, RMD, RNFR and DELE stand on its inner lines, so it turns on the four
// command flags.
const std::string kFullHelp =
    "214-The following commands are recognized.\r\n"
    " ABOR ACCT ALLO APPE CDUP CWD  DELE EPRT EPSV FEAT HELP LIST MDTM MKD\r\n"
    " MODE NLST NOOP OPTS PASS PASV PORT PWD  QUIT REIN REST RETR RMD  RNFR\r\n"
    " RNTO SITE SIZE SMNT STAT STOR STOU STRU SYST TYPE USER XCUP XCWD XMKD\r\n"
    "214 Help OK.\r\n";

// The number in a "Host type" line tells the stage: (2) for SYST, (3) for HELP after a failed
// SYST, (4) for HELP refining a type that SYST gave. HELP must appear in the steps yet not in the
// log. Only its inner lines count for the flags, so "214 MKD" as the closing line sets nothing,
// while its first line can still name the type. RSX stops after SYST, with no HELP and no button
// call. The last four rows have no steps: their flags are fixed by the type and nothing is sent.
const SystCase kSystCases[] = {
    {.name = "UnixSystAndFullHelp",
     .steps = {on("SYST", "215 UNIX Type: L8\r\n"), on("HELP", kFullHelp)},
     .type = kHostUnix,
     .caps = {1, 1, 1, 1, 1},
     .log = {"SYST", "215 UNIX Type: L8", "Host type (2): UNIX (standard)"}},
    {.name = "VmsMultiNet",
     .steps = {on("SYST", "215 VMS MultiNet V3.3\r\n"), on("HELP", "214 no help\r\n")},
     .type = kHostVmsMultinet,
     .log = {"SYST", "215 VMS MultiNet V3.3", "Host type (2): VMS MultiNet"}},
    {.name = "VmsUcx",
     .steps = {on("SYST", "215 VMS\r\n"), on("HELP", "214 no help\r\n")},
     .type = kHostVmsUcx,
     .log = {"SYST", "215 VMS", "Host type (2): VMS UCX"}},
    {.name = "WindowsNtBeforeUnix",
     .steps = {on("SYST", "215 Windows_NT emulating UNIX\r\n"), on("HELP", "214 no help\r\n")},
     .type = kHostMicrosoftNt,
     .log = {"SYST", "215 Windows_NT emulating UNIX", "Host type (2): Microsoft NT"}},
    {.name = "MultiLineSystTakesItsLastLine",
     .steps = {on("SYST", "215-Welcome to MVS\r\n215 UNIX Type: L8\r\n"), on("HELP", "214 no help\r\n")},
     .type = kHostUnix,
     .log = {"SYST", "215-Welcome to MVS", "215 UNIX Type: L8", "Host type (2): UNIX (standard)"}},
    {.name = "RsxEndsAtOnce",
     .steps = {on("SYST", "215 RSX-11M V4.6\r\n")},
     .type = kHostRsx11m,
     .caps = {0, 0, 0, 1, 1},
     .buttonsSet = false,
     .log = {"SYST", "215 RSX-11M V4.6"}},
    {.name = "IbmVmSetsDeleteAndRename",
     .steps = {on("SYST", "215 The VM is VM/ESA\r\n"), on("HELP", "214 no help\r\n")},
     .type = kHostIbmVm,
     .caps = {0, 0, 1, 1, 1},
     .log = {"SYST", "215 The VM is VM/ESA", "Host type (2): IBM VM"}},
    {.name = "KnownTypeSendsNoSyst",
     .startType = kHostMicrosoftNt,
     .steps = {on("HELP", "214-Commands:\r\n DELE RNFR\r\n214 end\r\n")},
     .type = kHostMicrosoftNt,
     .caps = {0, 0, 1, 1, 1}},
    {.name = "HelpRefusedEndsTheScanAtOnce",
     // A scan that read on would take the queued reply's MKD.
     .startType = kHostUnix,
     .steps = {on("HELP", "502 Command not implemented\r\n214-MKD RMD\r\n214 end\r\n")},
     .type = kHostUnix},
    {.name = "XVariantsCount",
     .startType = kHostUnix,
     .steps = {on("HELP", "214-The following commands are recognized.\r\n XMKD XRMD\r\n214 Help OK.\r\n")},
     .type = kHostUnix,
     .caps = {1, 1, 0, 0, 1}},
    {.name = "LastLineOfHelpIsNotScanned",
     .startType = kHostUnix,
     .steps = {on("HELP", "214-Commands:\r\n214 MKD\r\n")},
     .type = kHostUnix},
    {.name = "FailedSystLeavesItToHelp",
     .steps = {on("SYST", "500 unknown\r\n"), on("HELP", "214-NCSA Telnet for the PC\r\n MKD\r\n214 end\r\n")},
     .type = kHostNcsa,
     .caps = {1, 0, 0, 0, 1},
     .log = {"SYST", "500 unknown", "Host type (3): NCSA/CUTCP"}},
    {.name = "HelpFirstLineMacb",
     .steps = {on("SYST", "500 unknown\r\n"), on("HELP", "214 MACB server\r\n")},
     .type = kHostMacNcsa,
     .log = {"SYST", "500 unknown", "Host type (3): MAC NCSA"}},
    {.name = "HelpFirstLinePcFtpServer",
     .steps = {on("SYST", "500 unknown\r\n"), on("HELP", "214-PC FTP server commands\r\n214 end\r\n")},
     .type = kHostWinQvt,
     .log = {"SYST", "500 unknown", "Host type (3): WinQVT/Net"}},
    {.name = "HelpFirstLineWithoutKeysIsUnix",
     .steps = {on("SYST", "500 unknown\r\n"), on("HELP", "214 help\r\n")},
     .type = kHostUnix,
     .log = {"SYST", "500 unknown", "Host type (3): UNIX (standard)"}},
    {.name = "NcsaRefinedToMacNcsa",
     .steps = {on("SYST", "215 NCSA\r\n"), on("HELP", "214 MACB\r\n")},
     .type = kHostMacNcsa,
     .log = {"SYST", "215 NCSA", "Host type (2): NCSA/CUTCP", "Host type (4): MAC NCSA"}},
    {.name = "SolarisFixedWithoutHelp", .startType = kHostSolaris, .type = kHostSolaris, .caps = {1, 1, 1, 1, 1}},
    {.name = "Ka9qFixed", .startType = kHostKa9q, .type = kHostKa9q, .caps = {1, 1, 0, 1, 0}},
    {.name = "CyberFixed", .startType = kHostCdcCyber, .type = kHostCdcCyber, .caps = {0, 0, 0, 1, 0}},
    {.name = "R1000Fixed", .startType = kHostR1000, .type = kHostR1000, .caps = {0, 0, 0, 1, 1}},
};

// Runs the rows above, each with its own scripted server and connection.
class Syst : public EngineTest, public ::testing::WithParamInterface<SystCase> {};

TEST_P(Syst, IdentifiesAndSetsTheButtons) {
  const SystCase& c = GetParam();
  ScriptedFtpServer server(greeted(c.steps));
  currentProfile.hostType = c.startType;
  // The flags start at the opposite of the usual result, CDUP off and the other four on. A flag
  // that the identification forgot to set would keep its old value and fail a row such as
  // HelpRefusedEndsTheScanAtOnce, which expects {0, 0, 0, 0, 1}.
  serverCaps.canCdup = 0;
  serverCaps.canMakeDir = serverCaps.canRemoveDir = serverCaps.canRename = serverCaps.canDelete = 1;
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_NE(s, -1);
  // Takes the greeting off the connection, so that the next reply read is the one to SYST or HELP.
  ASSERT_EQ(ReadReply(s), 2);
  // Connecting and reading the greeting may log too. This mark lets the comparison below start at
  // the first line written by IdentifyFromSyst.
  size_t before = logLines().size();

  IdentifyFromSyst(s);

  EXPECT_EQ(currentProfile.hostType, c.type);
  // The values go in by position, so they must be listed in the order of the fields in Caps. The
  // extra parentheses keep the commas of the braces from splitting the macro's arguments.
  EXPECT_EQ((Caps{serverCaps.canMakeDir, serverCaps.canRemoveDir, serverCaps.canRename, serverCaps.canDelete,
                  serverCaps.canCdup}),
            c.caps);
  EXPECT_EQ(serverCaps.serverCapsKnown, 0);
  std::vector<std::pair<int, bool>> buttons;
  // Builds the expected calls in their order: 936 for make directory, 938 for remove, 948 for
  // rename and 946 for delete. For IBM VM, with {0, 0, 1, 1, 1}, the first two are false and the
  // last two true. When buttonsSet is false the list stays empty.
  if (c.buttonsSet)
    buttons = {{936, c.caps.makeDir != 0}, {938, c.caps.removeDir != 0}, {948, c.caps.rename != 0},
               {946, c.caps.del != 0}};
  EXPECT_EQ(fake.enabled, buttons);
  std::vector<std::string> log = logLines();
  // Iterators take a signed offset, hence the cast. The comparison is exact, so a HELP line in the
  // log would fail it.
  EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()), c.log);
  // The early ends, such as RSX or a refused HELP, must release the busy count as well.
  EXPECT_EQ(control.busyCount, 0);
  CloseSocketLogged(s);
  // Checks that the server got just these commands, which shows for example that a known type
  // sends no SYST.
  ExpectScriptPlayed(server, c.steps);
}

// Each row becomes a test of its own, named after its first field.
INSTANTIATE_TEST_SUITE_P(Identify, Syst, ::testing::ValuesIn(kSystCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A type found in the greeting is kept: the listing's identification then
// sends no SYST, only HELP.
TEST_F(EngineTest, GreetingTypeComesBeforeSyst) {
  // The key stands in the first line of a two-line greeting and not in its last, so the logon has
  // to look at more than the final line. USER is answered with 230, which logs on at once, so the
  // script needs no PASS.
  ScriptedFtpServer server(Script{{reply("220-vax MultiNet FTP Server\r\n220 ready\r\n")},
                                  {on("USER joe", "230 in\r\n"), on("HELP", "214 no help\r\n")}});
  currentProfile.host = "127.0.0.1";
  currentProfile.port = server.port();
  currentProfile.userId = "joe";

  // Unlike the table tests, this one goes through Logon, because that is where the greeting is
  // searched.
  SOCKET s = Logon(currentProfile);
  ASSERT_NE(s, -1);
  EXPECT_EQ(currentProfile.hostType, kHostVmsMultinet);
  // The type is already known, so this call goes straight to HELP and must leave the type as it
  // was.
  IdentifyFromSyst(s);
  EXPECT_EQ(currentProfile.hostType, kHostVmsMultinet);
  CloseSocketLogged(s);
  // The script has to be finished before received() and errors() are read, or the lists could
  // still be growing.
  EXPECT_TRUE(server.waitDone(5000));
  EXPECT_EQ(server.received(), (std::vector<std::string>{"USER joe", "HELP"}));
  EXPECT_THAT(server.errors(), IsEmpty());
}

TEST_F(EngineTest, BrokenHelpKeepsWhatWasFound) {
  // The server closes after one inner line, so the closing "214 " line of HELP does not arrive.
  ScriptedFtpServer server(greeted({Step{"HELP", {reply("214-Commands:\r\n DELE\r\n"), closeControl()}}}));
  // With a known type no SYST is sent, and HELP is the first command, as the script expects.
  currentProfile.hostType = kHostUnix;
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_EQ(ReadReply(s), 2);

  IdentifyFromSyst(s);

  // DELE came before the close and still counts. MKD was not listed, so its flag is off.
  EXPECT_EQ(serverCaps.canDelete, 1);
  EXPECT_EQ(serverCaps.canMakeDir, 0);
  // A connection lost in the middle of the scan must not leave the program marked as busy.
  EXPECT_EQ(control.busyCount, 0);
  CloseSocketLogged(s);
}

}  // namespace

namespace {

// The features as one letter each (Y, N, ? for unknown) in the order
// EPSV EPRT MLST MLSD UTF8 REST-STREAM SIZE MDTM MFMT AUTH-TLS.
std::string featureLetters() {
  // Reads the shared serverCaps, so it shows the result of the latest fill.
  const ServerCaps& c = serverCaps;
  std::string letters;
  // The order here must match the letter strings in the cases. A value that is neither Yes nor No
  // becomes a question mark, so a feature known to be missing differs from one not known at all.
  // In "YYNNNYYYNY" the last Y is AUTH TLS.
  for (Feature f : {c.epsv, c.eprt, c.mlst, c.mlsd, c.utf8, c.restStream, c.size, c.mdtm, c.mfmt, c.authTls})
    letters += f == Feature::Yes ? 'Y' : f == Feature::No ? 'N' : '?';
  return letters;
}

// FEAT read on the wire and its record handed to the parser, as the servers
// of the tests send it and as others bend it.
TEST_F(EngineTest, FeatRepliesFillTheFeatures) {
  // The answer is a list of actions rather than one text, so that a case can send half a reply and
  // then close.
  struct Case {
    const char* name;
    std::vector<ftptest::Action> answer;
    const char* letters;
  };
  // MLST implies MLSD, so the first case has Y for both although it lists no MLSD. The reverse
  // does not hold: MLSD alone leaves MLST at N. A mechanism list that includes tls sets AUTH TLS,
  // and AUTH SSL alone does not. Names must match whole, so SIZEX and EPSV2 count for nothing, and
  // REST needs STREAM. A complete 211 turns unlisted features into N, even on one line, while a
  // refusal or a broken list leaves them unknown.
  const Case cases[] = {
      {"pyftpdlib",
       {reply("211-Features supported:\r\n EPRT\r\n EPSV\r\n MDTM\r\n MFMT\r\n"
              " MLST type*;perm*;size*;modify*;unique*;unix.mode;unix.uid;unix.gid;\r\n"
              " REST STREAM\r\n SIZE\r\n TVFS\r\n UTF8\r\n211 End FEAT.\r\n")},
       "YYYYYYYYYN"},
      {"vsftpd with TLS",
       {reply("211-Features:\r\n AUTH TLS\r\n EPRT\r\n EPSV\r\n MDTM\r\n PASV\r\n PBSZ\r\n PROT\r\n"
              " REST STREAM\r\n SIZE\r\n TVFS\r\n211 End\r\n")},
       "YYNNNYYYNY"},
      {"any case, unindented or with a tab, mechanisms in a list, MLSD alone",
       {reply("211-Extensions supported:\r\nmlsd\r\n\tsize\r\n auth ssl;tls-c;tls\r\n rest stream\r\n211 END\r\n")},
       "NNNYNYYNNY"},
      {"junk: near names, other parameters, names on the first and last lines",
       {reply("211-EPSV SIZE MDTM\r\n SIZEX\r\n EPSV2\r\n MLS\r\n \r\n AUTH SSL\r\n REST\r\n"
              " REST STREAMING\r\n UTF-8\r\n \xE2\x98\x83\r\n MDTM-ish\r\n211 UTF8 MLST\r\n")},
       "NNNNNNNNNN"},
      {"a one-line reply lists nothing", {reply("211 No features\r\n")}, "NNNNNNNNNN"},
      {"refused", {reply("502 Command not implemented\r\n")}, "??????????"},
      {"a list cut off by a close is no list", {reply("211-Features:\r\n EPSV\r\n"), ftptest::closeControl()},
       "??????????"},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure message, since the cases share one test and the same lines.
    SCOPED_TRACE(c.name);
    ScriptedFtpServer server(greeted({Step{"FEAT", c.answer}}));
    SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
    // An ASSERT leaves the whole test, so the cases after a failed connection do not run.
    ASSERT_NE(s, -1);
    ASSERT_EQ(ReadReply(s), 2);
    // What an earlier server said must not survive.
    serverCaps.epsv = serverCaps.mlst = serverCaps.authTls = Feature::Yes;
    // The leftovers include both Yes and No. The refused and the cut-off cases expect ten question
    // marks, so a fill that returned early without a reset would fail there.
    serverCaps.size = Feature::No;

    // The record goes to the parser whatever its code, so the parser itself has to tell a refusal
    // or a cut-off list from a real one.
    FillServerCapsFromFeat(FtpExchange(s, "FEAT"));

    EXPECT_EQ(featureLetters(), c.letters);
    // The client's socket needs closing even in the case where the server has already closed its
    // own end.
    winsock::closesocket(s);
    EXPECT_TRUE(server.waitDone(5000));
  }
}

}  // namespace
