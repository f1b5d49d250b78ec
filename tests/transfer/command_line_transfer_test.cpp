// The command-line transfer on the wire: each case is a command line, the INI
// file, a server script, and what must follow: the exact commands the server
// receives, the message boxes, the result and the files on both sides.
#include "transfer/command_line_transfer.h"
#include "ftp/tls_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "core/session_profile.h"
#include "ftp/server_types.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"
#include "transfer/send.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

namespace {

using namespace ftptest;

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Step> logon(const std::string& user, const std::string& password) {
  return {on("USER " + user, "331 password please\r\n"), on("PASS " + password, "230 in\r\n")};
}

// A new connection is in type A: TYPE goes out only for type I.
std::vector<Step> typeI() { return {on("TYPE I", "200 ok\r\n")}; }

std::vector<Step> retr(const std::string& path, const std::string& data, bool ascii = false) {
  return (ascii ? std::vector<Step>{} : typeI()) + std::vector<Step>{
          Step{"PASV", {pasv()}},
          Step{"RETR " + path, {reply("150 Opening data connection\r\n"), dataSend(data), dataClose(),
                                reply("226 Transfer complete.\r\n")}}};
}

std::vector<Step> stor(const std::string& path, bool ascii = false) {
  return (ascii ? std::vector<Step>{} : typeI()) + std::vector<Step>{
          Step{"PASV", {pasv()}},
          Step{"STOR " + path, {reply("150 Ok to send data.\r\n"), dataReceive(), reply("226 Transfer complete.\r\n")}}};
}

// In the INI text, {port} is the scripted server's port and {dir} the test's
// directory (the current directory during the transfer).
constexpr const char* kWork = "[work]\nHOST=127.0.0.1\nPORT={port}\nUID=joe\nPWD=616365\n";  // abc

// More than the socket buffers of a loopback connection hold.
const std::string kUnread = ftptest::patternBytes(0, 16 << 20);

struct CliCase {
  const char* name = "";
  std::string ini = kWork;
  std::string line = {};
  std::vector<std::pair<std::string, std::string>> localFiles = {};  // made before the run
  std::vector<Script> scripts = {};
  std::vector<std::optional<std::string>> answers = {};
  int result = 1;
  std::vector<std::string> commands = {};
  std::vector<std::string> boxes = {};
  std::vector<std::pair<std::string, std::string>> expectFiles = {};  // path under {dir}, bytes
  std::vector<std::string> expectNoFiles = {};
  std::string serverData = {};
  std::vector<std::string> log = {};  // these lines, in this order, among the others
  uint32_t connections = 1;
  bool passive = true;  // the start-up profile's
  bool clockRuns = false;  // 5 s pass in each slice of a wait
  std::string secret = "abc";  // a password that must reach no log line and no box
};

void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

const std::string kSyntax = kCommandLineSyntax;

// "-continue", anywhere in the line, resumes: a receive from NAME.part or a
// shorter local file, a send from the remote file's size.
Step sizeIs(const std::string& path, int size) { return on("SIZE " + path, "213 " + std::to_string(size) + "\r\n"); }
Step restAt(int offset) {
  return on("REST " + std::to_string(offset), "350 Restarting at " + std::to_string(offset) + ".\r\n");
}
// A server whose FEAT lists what resuming needs.
std::vector<Step> resumableLogon(const std::string& user, const std::string& password) {
  return logon(user, password) +
         std::vector<Step>{on("FEAT", "211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End\r\n")};
}
std::vector<Step> resumedRetr(const std::string& path, int size, int offset, const std::string& rest) {
  return typeI() + std::vector<Step>{sizeIs(path, size), Step{"PASV", {pasv()}}, restAt(offset),
                                      Step{"RETR " + path, {reply("125 Transfer starting.\r\n"), dataSend(rest),
                                                            dataClose(), reply("226 Transfer complete.\r\n")}}};
}

const CliCase kCases[] = {
    {.name = "ContinueReceivesFromThePart",
     .line = "work:/big.bin -continue",
     .localFiles = {{"big.bin", "old"}, {"big.bin.part", "0123"}},
     .scripts = {greeted(resumableLogon("joe", "abc") + resumedRetr("/big.bin", 10, 4, "456789"))},
     .commands = {"USER joe", "PASS abc", "FEAT", "TYPE I", "SIZE /big.bin", "PASV", "REST 4", "RETR /big.bin"},
     .expectFiles = {{"big.bin", "0123456789"}},
     .expectNoFiles = {"big.bin.part"},
     .log = {"Received 6 bytes in 0.1 secs, (480.00 bits/sec), transfer succeeded"}},
    {.name = "ContinueFirstContinuesAShorterTarget",
     .line = "-continue work:/big.bin local:out.bin",
     .localFiles = {{"out.bin", "012"}},
     .scripts = {greeted(resumableLogon("joe", "abc") + resumedRetr("/big.bin", 10, 3, "3456789"))},
     .commands = {"USER joe", "PASS abc", "FEAT", "TYPE I", "SIZE /big.bin", "PASV", "REST 3", "RETR /big.bin"},
     .expectFiles = {{"out.bin", "0123456789"}}},
    {.name = "ContinueSendsTheRestOfTheFile",
     .line = "local:up.bin work:/up.bin -continue",
     .localFiles = {{"up.bin", "0123456789"}},
     .scripts = {greeted(resumableLogon("joe", "abc") + typeI() +
                         std::vector<Step>{sizeIs("/up.bin", 6), Step{"PASV", {pasv()}}, restAt(6),
                                           Step{"STOR /up.bin", {reply("150 Ok to send data.\r\n"), dataReceive(),
                                                                 reply("226 Transfer complete.\r\n")}}})},
     .commands = {"USER joe", "PASS abc", "FEAT", "TYPE I", "SIZE /up.bin", "PASV", "REST 6", "STOR /up.bin"},
     .serverData = "6789"},
    // Without the option a part found is not continued: the file comes whole.
    {.name = "WithoutContinueThePartIsNotContinued",
     .line = "work:/big.bin",
     .localFiles = {{"big.bin.part", "0123"}},
     .scripts = {greeted(resumableLogon("joe", "abc") + typeI() +
                         std::vector<Step>{sizeIs("/big.bin", 10), Step{"PASV", {pasv()}},
                                           Step{"RETR /big.bin", {reply("125 Transfer starting.\r\n"),
                                                                  dataSend("0123456789"), dataClose(),
                                                                  reply("226 Transfer complete.\r\n")}}})},
     .commands = {"USER joe", "PASS abc", "FEAT", "TYPE I", "SIZE /big.bin", "PASV", "RETR /big.bin"},
     .expectFiles = {{"big.bin", "0123456789"}},
     .expectNoFiles = {"big.bin.part"}},
    // A name that is no profile is the host itself, logged on to anonymously
    // with the mail address. Port 21 is out of reach here, so the [Ferrix]
    // section's FIREWALL sends the logon through the scripted proxy, which
    // shows the host on the wire.
    {.name = "HostThatIsNoProfileReceivesAnonymouslyInBinary",
     .ini = "[Ferrix]\nFIREWALL=1\n[FIREWALL]\nHOST=127.0.0.1\nPORT={port}\nFIRETYPE=3\n",
     .line = "server:/pub/readme.txt",
     .scripts = {greeted(std::vector<Step>{on("OPEN server", "220 connected to server\r\n")} +
                         logon("anonymous", "me@example.org") + retr("/pub/readme.txt", "hello\r\n"))},
     .commands = {"OPEN server", "USER anonymous", "PASS me@example.org", "TYPE I", "PASV", "RETR /pub/readme.txt"},
     .expectFiles = {{"readme.txt", "hello\r\n"}},
     .log = {"receiving /pub/readme.txt from server as readme.txt", "226 Transfer complete."}},
    {.name = "FtpUrlPathIsRelativeToTheLoginDirectory",
     .line = "ftp://work/pub/readme.txt",
     .scripts = {greeted(logon("joe", "abc") + retr("pub/readme.txt", "x"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR pub/readme.txt"},
     .expectFiles = {{"readme.txt", "x"}}},
    {.name = "FileUrlLikeFtpUrl",
     .line = "file://work/pub/readme.txt",
     .scripts = {greeted(logon("joe", "abc") + retr("pub/readme.txt", "x"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR pub/readme.txt"},
     .expectFiles = {{"readme.txt", "x"}}},
    {.name = "DoubleSlashWithLocalPathBehind",
     .line = "//work/pub/x.zip local:c:\\tmp\\y.zip",
     .scripts = {greeted(logon("joe", "abc") + retr("pub/x.zip", "zip"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR pub/x.zip"},
     .expectFiles = {{"c:/tmp/y.zip", "zip"}},
     .log = {"receiving pub/x.zip from 127.0.0.1 as c:/tmp/y.zip"}},
    {.name = "LocalFirstSendsInAsciiWithTheSavedProfile",
     .line = "local:c:\\autoexec.bat work:/tmp/a.bat -ascii",
     .localFiles = {{"c:/autoexec.bat", "echo off\npath c:/dos\n"}},
     .scripts = {greeted(logon("joe", "abc") + stor("/tmp/a.bat", true))},
     .commands = {"USER joe", "PASS abc", "PASV", "STOR /tmp/a.bat"},
     .serverData = "echo off\r\npath c:/dos\r\n",
     .log = {"sending c:/autoexec.bat to 127.0.0.1 as /tmp/a.bat"}},
    {.name = "AsciiAtTheEndLeavesNoBlankBehindTheLocalPath",
     .line = "work:/a.txt local:out.txt -ascii",
     .scripts = {greeted(logon("joe", "abc") + retr("/a.txt", "one\r\ntwo\r\n", true))},
     .commands = {"USER joe", "PASS abc", "PASV", "RETR /a.txt"},
     .expectFiles = {{"out.txt", "one\ntwo\n"}},
     .expectNoFiles = {"out.txt "}},
    {.name = "AsciiInsideAFileNameIsNoOption",
     .line = "work:/notes-ascii.txt",
     .scripts = {greeted(logon("joe", "abc") + retr("/notes-ascii.txt", "n"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /notes-ascii.txt"},
     .expectFiles = {{"notes-ascii.txt", "n"}}},
    {.name = "QuotedWordsKeepTheirBlanks",
     .line = "\"work:/pub/my file.txt\" \"local:my copy.txt\"",
     .scripts = {greeted(logon("joe", "abc") + retr("/pub/my file.txt", "q"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /pub/my file.txt"},
     .expectFiles = {{"my copy.txt", "q"}}},
    {.name = "ProfileOfTheAnonymousUserLogsOnWithTheMailAddress",
     .ini = "[pub]\nHOST=127.0.0.1\nPORT={port}\nUID=anonymous\nPWD=stored\n",
     .line = "pub:/x",
     .scripts = {greeted(logon("anonymous", "me@example.org") + retr("/x", ""))},
     .commands = {"USER anonymous", "PASS me@example.org", "TYPE I", "PASV", "RETR /x"},
     .expectFiles = {{"x", ""}}},
    {.name = "ProfileAccountAndInitialCommandAndLocalDirectory",
     .ini = "[work]\nHOST=127.0.0.1\nPORT={port}\nUID=joe\nPWD=616365\nACT=acct9\nINITCMD=SITE UMASK 022\n"
            "LOCDIR={dir}/sub\n",
     .line = "WORK:/r.bin",
     .scripts = {greeted(std::vector<Step>{on("USER joe", "331 pw\r\n"), on("PASS abc", "332 account\r\n"),
                                           on("ACCT acct9", "230 in\r\n"), on("SITE UMASK 022", "200 ok\r\n")} +
                         retr("/r.bin", "r"))},
     .commands = {"USER joe", "PASS abc", "ACCT acct9", "SITE UMASK 022", "TYPE I", "PASV", "RETR /r.bin"},
     .expectFiles = {{"sub/r.bin", "r"}},
     .expectNoFiles = {"r.bin"}},
    {.name = "RemoteParentNameStaysInTheLocalDirectory",
     .line = "ftp://work/pub/..",
     .scripts = {greeted(logon("joe", "abc") + retr("pub/..", "p"))},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR pub/.."},
     .expectFiles = {{"aaremote", "p"}}},

    // URLs as RFC 3986 writes them: the logon, the port and escapes.
    {.name = "UrlUserPasswordPortAndEscapes",
     .ini = "",
     .line = "ftp://j%6Fe:p%40ss%3Aw@127.0.0.1:{port}/pub/d%20e/f.txt",
     .scripts = {greeted(logon("joe", "p@ss:w") + retr("pub/d e/f.txt", "u"))},
     .commands = {"USER joe", "PASS p@ss:w", "TYPE I", "PASV", "RETR pub/d e/f.txt"},
     .expectFiles = {{"f.txt", "u"}},
     .log = {"receiving pub/d e/f.txt from 127.0.0.1 as f.txt"},
     .secret = "p@ss"},
    {.name = "UrlLogonStandsInForTheProfilesOnItsPort",
     .line = "ftp://ann:zq9@work/x",
     .scripts = {greeted(logon("ann", "zq9") + retr("x", "v"))},
     .commands = {"USER ann", "PASS zq9", "TYPE I", "PASV", "RETR x"},
     .expectFiles = {{"x", "v"}},
     .secret = "zq9"},
    {.name = "UrlPasswordOfTheAnonymousUserIsSentAsGiven",
     .ini = "",
     .line = "//anonymous:guest%21@127.0.0.1:{port}/f",
     .scripts = {greeted(logon("anonymous", "guest!") + retr("f", ""))},
     .commands = {"USER anonymous", "PASS guest!", "TYPE I", "PASV", "RETR f"},
     .expectFiles = {{"f", ""}},
     .secret = "guest!"},
    {.name = "UrlWithoutUserIsAnonymousOnTheGivenPort",
     .ini = "",
     .line = "ftp://127.0.0.1:{port}/f",
     .scripts = {greeted(logon("anonymous", "me@example.org") + retr("f", ""))},
     .commands = {"USER anonymous", "PASS me@example.org", "TYPE I", "PASV", "RETR f"},
     .expectFiles = {{"f", ""}}},
    {.name = "UrlPasswordStaysOutOfTheFailureBox",
     .ini = "",
     .line = "ftp://joe:topsecret@127.0.0.1:1/x",
     .result = 0,
     .boxes = {"Connect failed to 127.0.0.1"},
     .log = {"receiving x from 127.0.0.1 as x"},
     .connections = 0,
     .secret = "topsecret"},
    {.name = "UrlThatCannotBeReadShowsTheSyntax",
     .line = "ftp://joe:pw@work/a%0D%0ADELE%20x",
     .result = 0,
     .boxes = {kSyntax},
     .connections = 0,
     .secret = "pw"},

    {.name = "ActiveWayWhenTheStartupProfileIsNotPassive",
     .line = "work:/a.bin",
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), on("PORT *", "200 ok\r\n"),
                                           Step{"RETR /a.bin", {reply("150 go\r\n"), connectActive(), dataSend("act"),
                                                                 dataClose(), reply("226 done\r\n")}}})},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PORT *", "RETR /a.bin"},
     .expectFiles = {{"a.bin", "act"}},
     .passive = false},

    {.name = "AskTakesTheWholeLineFromThePrompt",
     .line = "-ASK ignored:/rest",
     .scripts = {greeted(logon("joe", "abc") + retr("/asked.txt", "a"))},
     .answers = {"work:/asked.txt"},
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /asked.txt"},
     .expectFiles = {{"asked.txt", "a"}}},
    {.name = "AskCancelledEndsWithoutAConnection",
     .line = "-ask",
     .answers = {std::nullopt},
     .result = 0,
     .connections = 0},
    {.name = "NoColonShowsTheSyntax",
     .line = "server",
     .result = 0,
     .boxes = {kSyntax},
     .connections = 0},
    {.name = "EmptyHostShowsTheSyntax",
     .line = ":/pub/x",
     .result = 0,
     .boxes = {kSyntax},
     .connections = 0},
    {.name = "SendingWithoutALocalName",
     .line = "local: host:/x",
     .result = 0,
     .boxes = {"Can't send file with no name\n" + kSyntax},
     .connections = 0},

    {.name = "HostThatRefusesIsTriedFourTimes",
     .line = "work:/x",
     .scripts = {Script{{reply("421 Too many users\r\n")}, {}}, Script{{reply("421 Too many users\r\n")}, {}},
                 Script{{reply("421 Too many users\r\n")}, {}}, Script{{reply("421 Too many users\r\n")}, {}}},
     .result = 0,
     .boxes = {"421 Too many usersConnect failed to 127.0.0.1"},
     .connections = 4},
    {.name = "HostNobodyListensOnIsTriedFourTimes",
     .line = "work:/x",
     .result = 0,
     .boxes = {"Connect failed to 127.0.0.1"},
     .log = {"Connection to 127.0.0.1 failed", "Connection to 127.0.0.1 failed", "Connection to 127.0.0.1 failed",
             "Connection to 127.0.0.1 failed"},
     .connections = 0},
    {.name = "MissingRemoteFile",
     .line = "work:/nope.txt",
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
                                           on("RETR /nope.txt", "550 No such file or directory.\r\n")})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /nope.txt"},
     .boxes = {"550 No such file or directory.\nTransfer failed for /nope.txt from 127.0.0.1"},
     .expectNoFiles = {"nope.txt"}},
    {.name = "LocalFileThatCannotBeWrittenSaysSo",
     .line = "work:/x.txt local:no/such/dir/x.txt",
     .scripts = {greeted(logon("joe", "abc") + std::vector<Step>{on("TYPE I", "200 ok\r\n")})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I"},
     .boxes = {"FAILED TO OPEN no/such/dir/x.txt FOR WRITE!\nTransfer failed for /x.txt from 127.0.0.1"}},
    {.name = "UnreadableLocalFileIsShownAndNothingStored",
     .line = "local:missing.txt work:/up.txt",
     .scripts = {greeted(logon("joe", "abc"))},
     .result = 0,
     .commands = {"USER joe", "PASS abc"},
     .boxes = {"failed to open file missing.txt (2)",
               "failed to open file missing.txt (2)\nTransfer failed for /up.txt from 127.0.0.1"}},
    {.name = "BrokenDataConnectionIsAFailureDespiteThe226",
     .line = "work:/big.bin",
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
                                           Step{"RETR /big.bin", {reply("150 go\r\n"), dataSend("part"), pause(100), dataReset(),
                                                                   reply("226 Transfer complete.\r\n")}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /big.bin"},
     .boxes = {"Received 4 bytes in *, transfer failed\nTransfer failed for /big.bin from 127.0.0.1"}},
    // What a hostile server cannot do: end an unattended transfer with a
    // short file taken for the whole one, or with the old file lost, or never.
    {.name = "ShortFileFailsAndTheOldFileStays",
     .line = "work:/big.bin",
     .localFiles = {{"big.bin", "old"}},
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
                                           Step{"RETR /big.bin", {reply("150 go (150000 bytes)\r\n"),
                                                                   dataSendPattern(75000), dataClose(),
                                                                   reply("226 Transfer complete.\r\n")}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /big.bin"},
     .boxes = {"size check failed: 75000 bytes received, 150000 announced\nTransfer failed for /big.bin from 127.0.0.1"},
     .expectFiles = {{"big.bin", "old"}}},
    {.name = "StalledDataConnectionEndsAtTheTimeOut",
     .line = "work:/big.bin",
     .localFiles = {{"big.bin", "old"}},
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
                                           Step{"RETR /big.bin", {reply("150 go (150000 bytes)\r\n"), dataSend("part"),
                                                                   dataDiscard(), reply("426 Timed out.\r\n")}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "RETR /big.bin"},
     .boxes = {"426 Timed out.\nTransfer failed for /big.bin from 127.0.0.1"},
     .expectFiles = {{"big.bin", "old"}},
     .log = {"data connection stalled: nothing moved for 65 secs"},
     .clockRuns = true},
    // A server that lets the data connection be made and then reads nothing
    // and says nothing: the send waits on full socket buffers until the
    // time-out, the answer until another, and the box says what failed;
    // the local file stays as it was.
    {.name = "SendToAServerThatNeverReadsEndsAtTheTimeOut",
     .line = "local:big.bin work:/up.bin",
     .localFiles = {{"big.bin", kUnread}},
     .scripts = {greeted(logon("joe", "abc") + std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
                                                                  Step{"STOR /up.bin", {reply("150 go\r\n"), silence()}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV", "STOR /up.bin"},
     .boxes = {"Transmitted * transfer failed\nTransfer failed for /up.bin from 127.0.0.1"},
     .expectFiles = {{"big.bin", kUnread}},
     .log = {"data connection stalled: nothing moved for 65 secs", "send: Blocking call cancelled",
             "Timer cancelled blocking call", "rl-recv: Blocking call cancelled"},
     .clockRuns = true},
    // The accept ends before the time-out and the answer is awaited for the
    // rest of it; none comes, and the box quotes the server's last line.
    {.name = "ServerThatNeverConnectsIsQuotedInTheBox",
     .line = "work:/a.bin",
     .scripts = {greeted(logon("joe", "abc") +
                         std::vector<Step>{on("TYPE I", "200 ok\r\n"), on("PORT *", "200 ok\r\n"),
                                           Step{"RETR /a.bin", {reply("150 go\r\n"), silence()}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PORT *", "RETR /a.bin"},
     .boxes = {"150 go\nTransfer failed for /a.bin from 127.0.0.1"},
     .expectNoFiles = {"a.bin"},
     .log = {"accept: Blocking call cancelled", "no reply within 5 secs"},
     .passive = false,
     .clockRuns = true},
    {.name = "LineBreakInTheRemotePathNeverReachesTheWire",
     .line = "work:/a\r\nDELE x local:out.txt",
     .scripts = {greeted(logon("joe", "abc") + std::vector<Step>{on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}}})},
     .result = 0,
     .commands = {"USER joe", "PASS abc", "TYPE I", "PASV"},
     .boxes = {"command contains a line break, not sent\nTransfer failed for /a\r\nDELE x from 127.0.0.1"}},
};

// An expected text may hold one "*" that stands for any middle part.
bool matches(const std::string& expected, const std::string& actual) {
  std::size_t star = expected.find('*');
  if (star == std::string::npos) return expected == actual;
  std::string head = expected.substr(0, star), tail = expected.substr(star + 1);
  return actual.size() >= head.size() + tail.size() && actual.compare(0, head.size(), head) == 0 &&
         actual.compare(actual.size() - tail.size(), tail.size(), tail) == 0;
}

void expectMatch(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                 const char* what) {
  bool same = expected.size() == actual.size();
  for (std::size_t i = 0; same && i < expected.size(); ++i) same = matches(expected[i], actual[i]);
  if (same) return;
  std::string text;
  for (const auto& a : actual) text += "\n  \"" + a + "\"";
  ADD_FAILURE() << what << " were:" << text;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

class CommandLineTransferTest : public EngineTest, public ::testing::WithParamInterface<CliCase> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetTransferDrivers();
    mailAddress = "me@example.org";
    currentProfile.passive = 1;
    originalDir_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir + "/c:/tmp");
    std::filesystem::create_directories(dir + "/sub");
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(originalDir_);
    EngineTest::TearDown();
  }

  std::filesystem::path originalDir_;
};

TEST_P(CommandLineTransferTest, Runs) {
  const CliCase& c = GetParam();
  std::unique_ptr<ScriptedFtpServer> server;
  if (!c.scripts.empty()) server = std::make_unique<ScriptedFtpServer>(c.scripts);
  std::string port = server ? std::to_string(server->port()) : "1";
  std::string iniText = replaceAll(replaceAll(c.ini, "{port}", port), "{dir}", dir);
  // These transcripts are of plain FTP: no AUTH TLS before the logon.
  if (iniText.find("[_config_]\n") != std::string::npos)
    iniText = replaceAll(iniText, "[_config_]\n", "[_config_]\nTLS=0\n");
  else
    iniText = "[_config_]\nTLS=0\n" + iniText;
  writeIni(iniText);
  for (const auto& [path, bytes] : c.localFiles) std::ofstream(dir + "/" + path, std::ios::binary) << bytes;
  for (const auto& a : c.answers) fake.answers.push_back(a);
  currentProfile.passive = c.passive;
  if (c.clockRuns) onEachWait([this] { clock.advance(5000); });

  EXPECT_EQ(CommandLineTransfer(replaceAll(c.line, "{port}", port)), c.result);

  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(readFile(iniPath), iniText) << "the INI file is left as it was";
  std::vector<std::string> boxes;
  for (const auto& b : fake.boxes) {
    boxes.push_back(b.text);
    EXPECT_EQ(b.caption, "Ferrix");
    EXPECT_EQ(b.flags, MB_OK);
  }
  expectMatch(c.boxes, boxes, "boxes");
  for (const auto& [path, bytes] : c.expectFiles) EXPECT_EQ(readFile(dir + "/" + path), bytes) << path;
  for (const auto& path : c.expectNoFiles) EXPECT_FALSE(std::filesystem::exists(dir + "/" + path)) << path;

  std::vector<std::string> log = logLines();
  auto from = log.begin();
  for (const auto& line : c.log) {
    from = std::find(from, log.end(), line);
    EXPECT_NE(from, log.end()) << "missing or out of order: " << line;
  }
  for (const auto& line : log) EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
  for (const auto& box : boxes) EXPECT_EQ(box.find(c.secret), std::string::npos) << box;

  if (server) {
    EXPECT_TRUE(server->waitDone(5000));
    expectMatch(c.commands, server->received(), "commands");
    EXPECT_EQ(server->errors(), std::vector<std::string>{});
    EXPECT_EQ(server->dataReceived(), c.serverData);
    EXPECT_EQ(server->connections(), c.connections);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTransferTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// An IPv6 address in the URL and in a profile's HOST: the transfer goes over
// IPv6, its data connection by EPSV.
TEST_F(CommandLineTransferTest, ReceivesFromAnIpv6Address) {
  if (std::string why = Ipv6LoopbackUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<Step> epsvRetr = {
      on("TYPE I", "200 ok\r\n"), Step{"EPSV", {pasv("229 Entering Extended Passive Mode (|||{port}|)\r\n")}},
      Step{"RETR f", {reply("150 Opening data connection\r\n"), dataSend("v6"), dataClose(),
                      reply("226 Transfer complete.\r\n")}}};
  for (const char* host : {"[::1]", "::1"}) {
    SCOPED_TRACE(host);
    ScriptedFtpServer server(greeted(logon("joe", "abc") + epsvRetr), Options{.ipv6 = true});
    writeIni("[_config_]\nTLS=0\n[v6]\nHOST=" + std::string(host) + "\nPORT=" + std::to_string(server.port()) +
             "\nUID=joe\nPWD=616365\n");
    EXPECT_EQ(CommandLineTransfer(std::string("v6:f local:from-profile")), 1);
    EXPECT_EQ(readFile(dir + "/from-profile"), "v6");
    EXPECT_TRUE(server.waitDone(5000));
    EXPECT_EQ(server.received(), (std::vector<std::string>{"USER joe", "PASS abc", "TYPE I", "EPSV", "RETR f"}));
  }
  ScriptedFtpServer server(greeted(logon("anonymous", "me@example.org") + epsvRetr), Options{.ipv6 = true});
  writeIni("[_config_]\nTLS=0\n");
  EXPECT_EQ(CommandLineTransfer("ftp://[::1]:" + std::to_string(server.port()) + "/f local:from-url"), 1);
  EXPECT_EQ(readFile(dir + "/from-url"), "v6");
  EXPECT_TRUE(server.waitDone(5000));
  EXPECT_EQ(server.errors(), std::vector<std::string>{});
}

// The "-ask" prompt, and what the transfer leaves set for the rest of the run.
// The program's arguments stay words: a quote or a blank inside one is part
// of the path, never a place to split.
TEST(TransferLineWords, APathKeepsItsQuotesAndBlanks) {
  TransferRequest r;
  ASSERT_EQ(ParseTransferLine(CommandWords{"local:/tmp/a\"b c.txt", "host:/in/x.txt"}, r), TransferLineResult::Ok);
  EXPECT_TRUE(r.sending);
  EXPECT_EQ(r.localPath, "/tmp/a\"b c.txt");
  EXPECT_EQ(r.name, "host");
  EXPECT_EQ(r.remotePath, "/in/x.txt");
  ASSERT_EQ(ParseTransferLine(CommandWords{"host:/in/my local:file.txt", "-ascii"}, r), TransferLineResult::Ok);
  EXPECT_FALSE(r.sending);
  EXPECT_TRUE(r.ascii);
  EXPECT_EQ(r.remotePath, "/in/my local:file.txt");
  EXPECT_EQ(r.localPath, "");
}

// The URL forms, read apart from any connection.
TEST(TransferLineUrls, AuthorityAndPath) {
  struct Case {
    const char* line;
    TransferLineResult result;
    const char* name = "";
    const char* user = "";
    const char* password = "";
    uint16_t port = 0;
    const char* path = "";
    bool hasUser = false, hasPassword = false;
  } cases[] = {
      {"ftp://host/pub/x", TransferLineResult::Ok, "host", "", "", 0, "pub/x"},
      {"ftp://host:2121/pub/x", TransferLineResult::Ok, "host", "", "", 2121, "pub/x"},
      {"ftp://host:/x", TransferLineResult::Ok, "host", "", "", 0, "x"},
      {"ftp://u@host/x", TransferLineResult::Ok, "host", "u", "", 0, "x", true},
      {"ftp://u:@host/x", TransferLineResult::Ok, "host", "u", "", 0, "x", true, true},
      {"ftp://us%65r:p%2Fw%40@host:21/d%2Fe/f%25", TransferLineResult::Ok, "host", "user", "p/w@", 21, "d/e/f%", true, true},
      {"ftp://a@b@host/x", TransferLineResult::Ok, "host", "a@b", "", 0, "x", true},
      {"ftp://[::1]/x", TransferLineResult::Ok, "::1", "", "", 0, "x"},
      {"ftp://u:p@[2001:db8::7]:990/x", TransferLineResult::Ok, "2001:db8::7", "u", "p", 990, "x", true, true},
      {"//host:21/x", TransferLineResult::Ok, "host", "", "", 21, "x"},
      {"//host/x", TransferLineResult::Ok, "host", "", "", 0, "x"},
      {"file://host/x", TransferLineResult::Ok, "host", "", "", 0, "x"},
      {"host:/pub/x", TransferLineResult::Ok, "host", "", "", 0, "/pub/x"},
      {"[::1]:/pub/x", TransferLineResult::Ok, "::1", "", "", 0, "/pub/x"},
      {"[2001:db8::7]:a:b", TransferLineResult::Ok, "2001:db8::7", "", "", 0, "a:b"},
      {"file://[::1]/x", TransferLineResult::Ok, "::1", "", "", 0, "x"},
      {"[::1]/x", TransferLineResult::Syntax},
      {"[::1:/x", TransferLineResult::Syntax},
      {"ftp://host", TransferLineResult::Syntax},
      {"ftp:///x", TransferLineResult::Syntax},
      {"ftp://u:p@/x", TransferLineResult::Syntax},
      {"ftp://host:65536/x", TransferLineResult::Syntax},
      {"ftp://host:0/x", TransferLineResult::Syntax},
      {"ftp://host:21a/x", TransferLineResult::Syntax},
      {"ftp://[::1/x", TransferLineResult::Syntax},
      {"ftp://[::1]x/x", TransferLineResult::Syntax},
      {"ftp://host/a%2", TransferLineResult::Syntax},
      {"ftp://host/a%zz", TransferLineResult::Syntax},
      {"ftp://u:%00@host/x", TransferLineResult::Syntax},
      {"ftp://host/a%0Ab", TransferLineResult::Syntax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TransferRequest r;
    ASSERT_EQ(ParseTransferLine(CommandWords{c.line}, r), c.result);
    if (c.result != TransferLineResult::Ok) continue;
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.user, c.user);
    EXPECT_EQ(r.password, c.password);
    EXPECT_EQ(r.hasUser, c.hasUser);
    EXPECT_EQ(r.hasPassword, c.hasPassword);
    EXPECT_EQ(r.port, c.port);
    EXPECT_EQ(r.remotePath, c.path);
  }
}

TEST(TransferLineUrls, TlsSchemesChooseTheSecurity) {
  const struct {
    const char* line;
    int tls;
  } cases[] = {{"ftps://host/x", kTlsImplicit}, {"ftpes://u@host:2121/x", kTlsRequired},
               {"ftp://host/x", -1}, {"//host/x", -1}, {"host:x", -1}};
  for (const auto& c : cases) {
    TransferRequest r;
    ASSERT_EQ(ParseTransferLine(CommandWords{c.line}, r), TransferLineResult::Ok) << c.line;
    EXPECT_EQ(r.tls, c.tls) << c.line;
    EXPECT_EQ(r.remotePath, "x") << c.line;
  }
}

TEST_F(CommandLineTransferTest, AskPromptAndSessionSettings) {
  settings.VERBOSE = 1;
  settings.HASH = 0;
  settings.RECU = 1;
  settings.STOU = 1;
  currentProfile.userId = "old";
  currentProfile.port = 2100;
  fake.answers.push_back(std::nullopt);

  EXPECT_EQ(CommandLineTransfer("-ask"), 0);

  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].question, "Enter command line:");
  EXPECT_EQ(fake.prompts[0].helpTopic, kHelpCommandLine);
  EXPECT_EQ(settings.VERBOSE, 0);
  EXPECT_EQ(settings.HASH, 1);
  EXPECT_EQ(settings.RECU, 0);
  EXPECT_EQ(settings.STOU, 0);
  EXPECT_EQ(showErrorBoxes, 1);
  EXPECT_EQ(currentProfile.userId, "");
  EXPECT_EQ(currentProfile.port, 21);
  EXPECT_EQ(currentProfile.retries, kCommandLineRetries);
}

struct CountingView : NullProgressPort {
  int opened = 0;
  void openDialog(int, const DialogRect&) override { ++opened; }
};

// Nobody watches the log, so the progress dialog shows whatever HASH said.
TEST_F(CommandLineTransferTest, ProgressDialogShowsEvenWithHashOff) {
  ScriptedFtpServer server(greeted(logon("joe", "abc") + retr("/d.bin", "data")));
  writeIni(replaceAll(kWork, "{port}", std::to_string(server.port())));
  settings.HASH = 0;
  CountingView view;
  InstallProgressPort(&view);
  EXPECT_EQ(CommandLineTransfer("work:/d.bin"), 1);
  InstallProgressPort(nullptr);
  EXPECT_EQ(view.opened, 1);
  EXPECT_TRUE(server.waitDone(5000));
}

struct UnattendedScreen : FakeScreen {
  bool canAsk() const override { return false; }
};

// Every box also goes to standard error; where nobody can answer, only there.
TEST_F(CommandLineTransferTest, BoxesGoToStandardErrorAndOnlyThereWhenNobodyCanAnswer) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CommandLineTransfer("server"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ferrix: " + kSyntax + "\n");
  EXPECT_EQ(fake.boxes.size(), 1u);

  UnattendedScreen unattended;
  unattended.install();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CommandLineTransfer("local: host:/x"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ferrix: Can't send file with no name\n" + kSyntax + "\n");
  EXPECT_TRUE(unattended.boxes.empty());
  EXPECT_EQ(&promptPort(), &unattended);
}

}  // namespace
