// Receiving: the wire sequence of ReceiveToFile in both ways, its refusals
// and failures, the file it leaves, and its log lines. Each case is a server
// script, the call, the commands the server must receive and what follows.
#include "transfer/receive.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "core/prompts.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "tests/transfer/stepping_clock.h"
#include "transfer/send.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

namespace {

using namespace ftptest;

class WireTest : public TransferWireTest {
 protected:
  // These transcripts are the active way's unless a test asks for passive.
  void SetUp() override {
    TransferWireTest::SetUp();
    currentProfile.passive = 0;
  }
  // One transfer of the command; the command as the transfer left it and
  // the info text it showed stay in `command` and `info`.
  DataTransferResult Run(winsock::SOCKET s, std::string& command, const std::string& path, char type) {
    DataTransferRequest request(TransferDirection::Receive, command, path, type);
    DataTransferResult result = ReceiveToFile(s, request);
    command = request.command;
    info = request.info;
    return result;
  }
  std::string info;
  // The file's bytes, or nullopt when there is no file.
  std::optional<std::string> FileText(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return readFile(path);
  }
  void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // What a receive may have left of its temporary files in the directory.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind(".ferrix-", 0) == 0) names.push_back(e.path().filename());
    return names;
  }
};

const Step kPortOk{"PORT *", {reply("200 PORT command successful.\r\n")}};
const Step kPasvOk{"PASV", {pasv()}};

// The transfer command answered and the data sent, for either way: the
// active way needs the server to connect back first.
Step Retr(std::string command, std::string data, bool active, std::string done = "226 Transfer complete.\r\n") {
  std::vector<Action> actions{reply("150 Opening BINARY mode data connection for x (" + std::to_string(data.size()) +
                                    " bytes).\r\n")};
  if (active) actions.push_back(connectActive());
  actions.push_back(dataSend(std::move(data)));
  actions.push_back(dataClose());
  actions.push_back(reply(std::move(done)));
  return Step{std::move(command), std::move(actions)};
}

struct ReceiveCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> transcript;
  int result;
  // How it ended, where a case says (a short file fails with a 226).
  std::optional<TransferOutcome> outcome = std::nullopt;
  // The local file afterwards; nullopt: no file. Before the call it holds
  // "old" when `existing` is set.
  std::optional<std::string> file;
  std::vector<std::string> log;
  uint16_t passive = 0;
  char type = 'I';
  char lastType = 'A';
  uint16_t amode = 0;
  uint16_t hostType = kHostAuto;
  uint16_t rbp = 4096;
  std::string command = "RETR x";
  bool existing = false;
  bool warningBeep = false;
  bool clockRuns = false;  // time passes while the program waits (5 s each slice)
  std::string path = "local.file";  // in the test's directory
};

void PrintTo(const ReceiveCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Lines with CR LF ends and lone CRs, longer than the file buffer, read in
// odd-sized blocks so that CR LF pairs and the buffer's end fall everywhere.
const std::string kLongText = Repeat("ab\r\nc\rd\r\n", 12000);
const std::string kLongTextOnDisk = Repeat("ab\nc\rd\n", 12000);

class ReceiveCases : public WireTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveCases, Transfer) {
  const ReceiveCase& c = GetParam();
  currentProfile.passive = c.passive;
  currentProfile.hostType = c.hostType;
  settings.AMODE = c.amode;
  settings.RBP = c.rbp;
  control.lastTypeSent = c.lastType;
  std::string path = dir + "/" + c.path;
  if (c.existing) WriteFile(path, "old");
  Serve(c.steps);
  if (c.clockRuns) onEachWait([this] { clock.advance(5000); });

  std::string command = c.command;
  DataTransferResult result = Run(control.controlSocket, command, path, c.type);
  EXPECT_EQ(result.asClass(), c.result);
  if (c.outcome) {
    EXPECT_EQ(result.outcome, *c.outcome);
  }
  // The server has answered everything; whatever it still has to send would
  // belong to the next command.
  EXPECT_EQ(control.pending, nullptr);
  EXPECT_EQ(control.dataSocket, -1);
  EXPECT_EQ(control.listenSocket, -1);
  EXPECT_EQ(control.busyCount, 0);
  EXPECT_FALSE(transferProgress.transferDialog);
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  ASSERT_TRUE(server->waitDone(5000));
  ExpectTranscript(c.transcript);
  EXPECT_EQ(FileText(path), c.file);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  ExpectLogInOrder(c.log);
  bool warned = std::find(fake.beeps.begin(), fake.beeps.end(), MB_ICONEXCLAMATION) != fake.beeps.end();
  EXPECT_EQ(warned, c.warningBeep);
}

const ReceiveCase kReceiveCases[] = {
    {.name = "ActiveBinary",
     .steps = {{"TYPE I", {reply("200 Type set to I.\r\n")}}, kPortOk, Retr("RETR x", "hel\r\nlo", true)},
     .transcript = {"TYPE I", "PORT 127,0,0,1,*", "RETR x"},
     .result = 2,
     .file = "hel\r\nlo",
     .log = {"TYPE I", "200 Type set to I.", R"(\[\d+\] going to listen 127\.0\.0\.1 port \d+)", "PORT .*",
             R"(\[\d+\] listener 0\.0\.0\.0 port \d+)", "RETR x", "150 Opening .*",
             R"(\[\d+\] accept from 127\.0\.0\.1 port \d+)",
             R"(Received 7 bytes in [0-9.]+ secs, \([0-9.]+ bits/sec\), transfer succeeded)",
             R"(\[\d+\] closing socket)", R"(\[\d+\] Socket closed\.)", R"(\[\d+\] looking for completion line)",
             "226 Transfer complete."}},
    {.name = "PassiveBinary",
     .steps = {kPasvOk, Retr("RETR x", "data", false)},
     .transcript = {"PASV", "RETR x"},
     .result = 2,
     .file = "data",
     .log = {"PASV", R"(connecting to 127\.0\.0\.1:\d+)", R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)", "RETR x",
             "Received 4 bytes .* transfer succeeded", R"(\[\d+\] Socket closed\.)", "226 Transfer complete."},
     .passive = 1,
     .lastType = 'I'},
    {.name = "PassiveRefusedFallsBackToPort",
     .steps = {{"PASV", {reply("500 PASV not understood\r\n")}},
               {"XPSV", {reply("500 XPSV not understood\r\n")}},
               {"EPSV", {reply("500 EPSV not understood\r\n")}},
               kPortOk,
               Retr("RETR x", "data", true)},
     .transcript = {"PASV", "XPSV", "EPSV", "PORT *", "RETR x"},
     .result = 2,
     .file = "data",
     .log = {"500 XPSV not understood", "500 EPSV not understood", "PORT .*", "Received 4 bytes .* succeeded"},
     .passive = 1,
     .lastType = 'I'},
    // A server that cannot name its address in PASV (behind a translating
    // router, say) may still take EPSV, which names a port only.
    {.name = "RefusedPasvFallsBackToEpsv",
     .steps = {{"PASV", {reply("500 PASV not understood\r\n")}},
               {"XPSV", {reply("500 XPSV not understood\r\n")}},
               {"EPSV", {pasv("229 Entering Extended Passive Mode (|||{port}|)\r\n")}},
               Retr("RETR x", "data", false)},
     .transcript = {"PASV", "XPSV", "EPSV", "RETR x"},
     .result = 2,
     .file = "data",
     .log = {"500 XPSV not understood", "EPSV", R"(229 Entering Extended Passive Mode \(\|\|\|\d+\|\))",
             R"(connecting to 127\.0\.0\.1:\d+)", R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)", "RETR x",
             "Received 4 bytes .* succeeded"},
     .passive = 1,
     .lastType = 'I'},
    {.name = "UnreadablePasvFallsBackToPort",
     .steps = {{"PASV", {reply("227 ok (1,2,3)\r\n")}}, {"EPSV", {reply("229 ok (|||0|)\r\n")}}, kPortOk,
               Retr("RETR x", "data", true)},
     .transcript = {"PASV", "EPSV", "PORT *", "RETR x"},
     .result = 2,
     .file = "data",
     .log = {"bad address in 1,2,3", R"(no port in EPSV reply 229 ok \(\|\|\|0\|\))", "PORT .*",
             "Received 4 bytes .* succeeded"},
     .passive = 1,
     .lastType = 'I'},
    {.name = "MissingFileActive",
     .steps = {kPortOk, {"RETR x", {reply("550 x: No such file\r\n")}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 0,
     .file = "old",
     .log = {"550 x: No such file", R"(\[\d+\] Socket closed\.)"},
     .lastType = 'I',
     .existing = true,
     .warningBeep = true},
    {.name = "MissingFilePassive",
     .steps = {kPasvOk, {"RETR x", {reply("550 x: No such file\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 0,
     .file = "old",
     .log = {"550 x: No such file", R"(\[\d+\] Socket closed\.)"},
     .passive = 1,
     .lastType = 'I',
     .existing = true,
     .warningBeep = true},
    // A refused PORT does not stop the way: the server's answer to the
    // command decides.
    {.name = "RefusedPortStillSendsTheCommand",
     .steps = {{"PORT *", {reply("500 Illegal PORT command.\r\n")}},
               {"RETR x", {reply("425 Use PORT or PASV first.\r\n")}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 0,
     .file = std::nullopt,
     .log = {"500 Illegal PORT command.", R"(\[\d+\] port cmd failed\.)", "RETR x", "425 Use PORT or PASV first."},
     .lastType = 'I',
     .warningBeep = true},
    {.name = "MvsKnetQuotesTheNameAfter550",
     .steps = {kPortOk, {"RETR DATA.SET", {reply("550 not found\r\n")}}, Retr("RETR 'DATA.SET'", "rec", true)},
     .transcript = {"PORT *", "RETR DATA.SET", "RETR 'DATA.SET'"},
     .result = 2,
     .file = "rec",
     .log = {"550 not found", "RETR 'DATA.SET'", "Received 3 bytes .* succeeded"},
     .lastType = 'I',
     .hostType = kHostMvsKnet,
     .command = "RETR DATA.SET"},
    {.name = "AutomaticModeChoosesAsciiAndLineEndsBecomeLf",
     .steps = {{"TYPE A", {reply("200 ok\r\n")}}, kPortOk, Retr("RETR notes.txt", "one\r\ntwo\r\n", true)},
     .transcript = {"TYPE A", "PORT *", "RETR notes.txt"},
     .result = 2,
     .file = "one\ntwo\n",
     .log = {"TYPE A", "Received 10 bytes .* succeeded"},
     .lastType = 'I',
     .amode = 1,
     .command = "RETR notes.txt"},
    {.name = "TypeL8RefusedStillCountsAndMovesBytesUnchanged",
     .steps = {{"TYPE L 8", {reply("504 not implemented for that parameter\r\n")}},
               kPortOk,
               Retr("RETR x", "a\r\nb", true)},
     .transcript = {"TYPE L 8", "PORT *", "RETR x"},
     .result = 2,
     .file = "a\r\nb",
     .log = {"504 .*", "Received 4 bytes .* succeeded"},
     .type = 'L'},
    {.name = "AsciiLongerThanTheFileBufferInOddBlocks",
     .steps = {kPortOk, Retr("RETR x", kLongText, true)},
     .transcript = {"PORT *", "RETR x"},
     .result = 2,
     .file = kLongTextOnDisk,
     .log = {"Received 108000 bytes .* succeeded"},
     .type = 'A',
     .rbp = 81},
    // Lone CRs, each but the first after a kept byte: a read that ends on a
    // CR holds it, and the next one, filling all the room it asked for, ends
    // the file buffer on its last byte. The data wait in the socket before
    // the loop starts, so the reads get all the room they ask for.
    {.name = "AsciiWithLoneCrsFillsTheFileBufferToItsLastByte",
     .steps = {kPasvOk, {"RETR x", {dataSend(Repeat("\rx", 300000)), reply("150 ok\r\n"),
                                    dataSend(Repeat("\rx", 300000)), dataClose(),
                                    reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 2,
     .file = Repeat("\rx", 600000),
     .log = {"Received 1200000 bytes .* succeeded"},
     .passive = 1,
     .type = 'A'},
    {.name = "ZeroLengthFile",
     .steps = {kPasvOk, Retr("RETR x", "", false)},
     .transcript = {"PASV", "RETR x"},
     .result = 2,
     .file = "",
     .log = {R"(Received 0 bytes in [0-9.]+ secs, \(0\.00 bits/sec\), transfer succeeded)"},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    {.name = "LocalFileCannotBeCreated",
     .steps = {{"TYPE I", {reply("200 ok\r\n")}}},
     .transcript = {"TYPE I"},
     .result = 0,
     .file = std::nullopt,
     .log = {R"(FAILED TO OPEN .*/missing/local\.file FOR WRITE!)"},
     .path = "missing/local.file"},
    // The server gives up on the data connection early; its reply says so,
    // and the part that came is not left behind as if it were the file.
    {.name = "ServerClosesTheDataConnectionEarly",
     .steps = {kPasvOk,
               {"RETR x", {reply("150 ok\r\n"), dataSend("par"), dataClose(),
                           reply("426 Connection closed; transfer aborted.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = std::nullopt,
     .log = {"Received 3 bytes .*", "426 Connection closed; transfer aborted.",
             ".*/local\\.file left as it was; the data received were removed"},
     .passive = 1,
     .lastType = 'I'},
    // The server never connects and says so: the accept step ends at the
    // time-out and the refusal is read, so the next command gets its own reply.
    {.name = "ServerNeverConnects",
     .steps = {kPortOk, {"RETR x", {reply("150 ok\r\n425 Can't open data connection.\r\n")}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 0,
     .file = "old",
     .log = {"150 ok", "Timer cancelled blocking call", "accept: Blocking call cancelled",
             "425 Can't open data connection."},
     .lastType = 'I',
     .existing = true,
     .clockRuns = true},
    // A hostile or broken server: whatever it does, the old file stays as
    // it was unless the whole file came and the server said so.
    {.name = "StallAfterThePreliminaryReply",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok (10 bytes)\r\n"), dataDiscard(), reply("426 Timed out.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"data connection stalled: nothing moved for 65 secs", "recv: Blocking call cancelled",
             R"(\[\d+\] Socket closed\.)", "426 Timed out."},
     .passive = 1,
     .lastType = 'I',
     .existing = true,
     .warningBeep = true,
     .clockRuns = true},
    {.name = "StallAfterPartOfTheFile",
     .steps = {kPasvOk,
               {"RETR x", {reply("150 ok (10 bytes)\r\n"), dataSend("part"), dataDiscard(), reply("426 Timed out.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"data connection stalled: nothing moved for 65 secs", "recv: Blocking call cancelled",
             "Received 4 bytes .* transfer failed", "426 Timed out.", ".*local\\.file left as it was; .*"},
     .passive = 1,
     .lastType = 'I',
     .existing = true,
     .clockRuns = true},
    // The server's 426 waits on the control connection until the stall
    // time-out has closed the data connection.
    {.name = "AbortOnTheControlConnectionDuringAStall",
     .steps = {kPortOk,
               {"RETR x", {reply("150 ok (10 bytes)\r\n"), connectActive(), dataSend("part"),
                           reply("426 Connection closed; transfer aborted.\r\n"), dataDiscard()}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"data connection stalled: nothing moved for 65 secs", "Received 4 bytes .* transfer failed",
             R"(\[\d+\] looking for completion line)", "426 Connection closed; transfer aborted."},
     .lastType = 'I',
     .existing = true,
     .clockRuns = true},
    {.name = "ShorterThanAnnounced",
     .steps = {kPasvOk,
               {"RETR x", {reply("150 Opening BINARY mode data connection for x (150000 bytes).\r\n"),
                           dataSendPattern(75000), dataClose(), reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 0,
     .outcome = TransferOutcome::Short,
     .file = "old",
     .log = {"size check failed: 75000 bytes received, 150000 announced", "Received 75000 bytes .* transfer failed",
             "226 Transfer complete.", ".*local\\.file left as it was; .*"},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    {.name = "StrayBytesBeforeTheFile",
     .steps = {kPasvOk,
               {"RETR x", {reply("150 Opening BINARY mode data connection for x (150000 bytes).\r\n"),
                           dataSend("junk"), dataSendPattern(150000), dataClose(),
                           reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 0,
     .outcome = TransferOutcome::Short,
     .file = std::nullopt,
     .log = {"size check failed: 150004 bytes received, 150000 announced", "Received 150004 bytes .* transfer failed"},
     .passive = 1,
     .lastType = 'I'},
    // 4 GiB and 100 bytes announced: in 32 bits that is 100, and 100 bytes
    // would pass for the whole file.
    {.name = "ShortOfAnAnnouncedSizeAbove4GiB",
     .steps = {kPasvOk,
               {"RETR x", {reply("150 Opening BINARY mode data connection for x (4294967396 bytes).\r\n"),
                           dataSendPattern(100), dataClose(), reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 0,
     .outcome = TransferOutcome::Short,
     .file = "old",
     .log = {"size check failed: 100 bytes received, 4294967396 announced", "Received 100 bytes .* transfer failed"},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    // A size in K is rounded: no count can be held against it.
    {.name = "SizeInKilobytesIsNotChecked",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok (1 Kbytes)\r\n"), dataSend("abc"), dataClose(),
                                    reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 2,
     .file = "abc",
     .log = {"Received 3 bytes .* transfer succeeded"},
     .passive = 1,
     .lastType = 'I'},
    // A text file may have its line ends counted either way.
    {.name = "TypeACountIsNotChecked",
     .steps = {kPortOk, {"RETR x", {reply("150 ok (8 bytes)\r\n"), connectActive(), dataSend("one\r\ntwo\r\n"),
                                    dataClose(), reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 2,
     .file = "one\ntwo\n",
     .log = {"Received 10 bytes .* transfer succeeded"},
     .type = 'A'},
    {.name = "FailureAfterPartOfTheFile",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok (150000 bytes)\r\n"), dataSendPattern(75000), dataClose(),
                                    reply("451 Local error in processing.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"Received 75000 bytes .*", "451 Local error in processing.", ".*local\\.file left as it was; .*"},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    {.name = "RefusalAfterTheWholeFile",
     .steps = {kPortOk, {"RETR x", {reply("150 ok\r\n"), connectActive(), dataSendPattern(5000), dataClose(),
                                    reply("550 Read error.\r\n")}}},
     .transcript = {"PORT *", "RETR x"},
     .result = 5,
     .file = "old",
     .log = {"Received 5000 bytes .* transfer succeeded", "550 Read error.", ".*local\\.file left as it was; .*"},
     .lastType = 'I',
     .existing = true},
    {.name = "FailureBeforeAnyByte",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataClose(), reply("426 Transfer aborted.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"Received 0 bytes .*", "426 Transfer aborted."},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    // Every byte came, but what follows is no reply: not a success.
    {.name = "GarbledCompletionReply",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok (5000 bytes)\r\n"), dataSendPattern(5000), dataClose(),
                                    reply("xyz nonsense\r\n"), closeControl()}}},
     .transcript = {"PASV", "RETR x"},
     .result = 4,
     .file = "old",
     .log = {"Received 5000 bytes .* transfer succeeded", "xyz nonsense", ".*local\\.file left as it was; .*"},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
    {.name = "WholeFileReplacesTheOldOne",
     .steps = {kPasvOk, {"RETR x", {reply("150 ok (150000 bytes)\r\n"), dataSendPattern(150000), dataClose(),
                                    reply("226 Transfer complete.\r\n")}}},
     .transcript = {"PASV", "RETR x"},
     .result = 2,
     .file = patternBytes(0, 150000),
     .log = {"Received 150000 bytes .* transfer succeeded", "226 Transfer complete."},
     .passive = 1,
     .lastType = 'I',
     .existing = true},
};

INSTANTIATE_TEST_SUITE_P(Receive, ReceiveCases, ::testing::ValuesIn(kReceiveCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WireTest, AutomaticModeSetsTheModeAndTheButtonsFollow) {
  settings.AMODE = 1;
  transferMode() = 'I';
  control.lastTypeSent = 'I';
  Serve({{"TYPE A", {reply("200 ok\r\n")}}, kPortOk, Retr("RETR notes.txt", "x", true)});
  std::string command = "RETR notes.txt";
  Run(control.controlSocket, command, (dir + "/n"), 'I').asClass();
  EXPECT_EQ(transferMode(), 'A');
  EXPECT_EQ(fake.commands, std::vector<int>{kShowModeCommand});
}

TEST_F(WireTest, TypeIsSentOnlyWhenItChanges) {
  Serve({{"TYPE I", {reply("200 ok\r\n")}}, kPortOk, Retr("RETR a", "1", true), kPortOk, Retr("RETR b", "2", true),
         {"TYPE A", {reply("200 ok\r\n")}}, kPortOk, Retr("RETR c", "3", true)});
  for (auto [name, type] : {std::pair{"a", 'I'}, {"b", 'I'}, {"c", 'A'}}) {
    std::string command = std::string("RETR ") + name;
    EXPECT_EQ(Run(control.controlSocket, command, (dir + "/" + name), type).asClass(), 2);
  }
  EXPECT_EQ(control.lastTypeSent, 'A');
}

TEST_F(WireTest, RefusesWithoutAConnectionOrWhileBusy) {
  std::string command = "RETR x";
  std::string path = dir + "/x";
  EXPECT_EQ(Run(-1, command, path, 'I').asClass(), 0);
  Serve({});
  control.busyCount = 1;
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').asClass(), 0);
  control.busyCount = 0;
  ExpectLogInOrder({"no ctrl_skt, ignored", "command in process, ignored"});
  EXPECT_FALSE(FileText(path));
}

// The progress dialog's button during the data flow: the loop stops, says
// "failed", and the transfer does not count as done even when the server,
// having sent everything already, answers 226.
TEST_F(WireTest, CancelDuringTheDataFlowFailsTheTransfer) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  // The data reach the client before the 150, so they are there when the
  // loop starts, and the loop's next wait is the one the cancel ends.
  Serve({kPasvOk, {"RETR x", {dataSend("abc"), reply("150 ok\r\n"), dataDiscard(), reply("226 Transfer complete.\r\n")}}});
  onEachWait([] {
    if (transferProgress.transferDialog) TransferDialogClosing(kAbortDialogButton);
  });
  std::string command = "RETR x";
  std::string path = dir + "/x";
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').outcome, TransferOutcome::Cancelled);
  EXPECT_FALSE(FileText(path));
  ExpectLogInOrder({"recv: Blocking call cancelled", "Received 3 bytes .* transfer failed",
                    "You may have to press Cancel and/or Close this connection.", R"(\[\d+\] Socket closed\.)",
                    "226 Transfer complete.", ".*/x left as it was; the data received were removed"});
}

// Cancelled before any byte came: the existing local file is not touched.
TEST_F(WireTest, CancelBeforeAnyDataLeavesTheLocalFile) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  Serve({kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataDiscard(), reply("426 Transfer aborted.\r\n")}}});
  std::string path = dir + "/x";
  WriteFile(path, "keep me");
  onEachWait([] {
    if (transferProgress.transferDialog) CancelTransfer();
  });
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').asClass(), 4);
  EXPECT_EQ(readFile(path), "keep me");
  EXPECT_FALSE(LogHas("Received .*"));
  EXPECT_EQ(fake.beeps, std::vector<unsigned>{MB_ICONEXCLAMATION});
}

// A reset data connection may have lost bytes in flight: never a success.
TEST_F(WireTest, AResetDataConnectionFailsTheTransfer) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  Serve({kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataSend("abc"), dataReset(), reply("226 Transfer complete.\r\n")}}});
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').outcome, TransferOutcome::ConnectionFailed);
  EXPECT_TRUE(LogHas("recv: connection reset"));
  EXPECT_FALSE(LogHas(".*transfer succeeded"));
}

// A disk that fills up: the rest is drained so the server can finish, and
// the 226 that follows does not make the transfer a success.
TEST_F(WireTest, AFileThatCannotBeWrittenFailsTheTransfer) {
  control.lastTypeSent = 'I';
  Serve({kPortOk, Retr("RETR x", std::string(200000, 'd'), true)});
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, "/dev/full", 'I').outcome, TransferOutcome::LocalFileError);
  ExpectLogInOrder({R"(failed to write file /dev/full \(28\))", "Received 200000 bytes .* transfer failed",
                    "226 Transfer complete."});
}

// The file a symbolic link names is the one replaced, keeping its mode; a
// new file gets the mode any new file gets.
TEST_F(WireTest, ReplacingFollowsASymbolicLinkAndKeepsTheMode) {
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  std::filesystem::create_directory(dir + "/other");
  std::string real = dir + "/other/real.bin";
  WriteFile(real, "old");
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  std::string link = dir + "/x";
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  Serve({kPasvOk, Retr("RETR x", "new", false), kPasvOk, Retr("RETR y", "fresh", false)});

  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, link, 'I').asClass(), 2);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(real), "new");
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  mode_t mask = ::umask(0);
  ::umask(mask);
  command = "RETR y";
  std::string fresh = dir + "/y";
  EXPECT_EQ(Run(control.controlSocket, command, fresh, 'I').asClass(), 2);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(TemporaryFiles(), std::vector<std::string>{});
  for (const auto& e : std::filesystem::directory_iterator(dir + "/other"))
    EXPECT_EQ(e.path().filename(), "real.bin");
}

// The stall watch may fire while the loop lets the window's events run
// rather than while it waits in recv(): there is no call to cancel then, and
// the loop must end on its own instead of waiting again on a silent server.
TEST_F(WireTest, AStallSeenWhileTheLoopYieldsEndsTheTransfer) {
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  settings.RBP = 80;
  // Parts of 8 chunks, apart in time, so that the loop lets events run
  // after one of them.
  const std::string part(640, 'p');
  Serve({kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataSend(part), pause(30), dataSend(part), pause(30),
                              dataSend(part), dataDiscard(), reply("426 Timed out.\r\n")}}});
  bool firedInYield = false;
  int slicesAfter = 0;
  onEachWait([&] {
    if (!winsock::WSAIsBlocking() && transferProgress.transferDialog && !firedInYield) {
      // The events run for longer than the time-out: the server said
      // nothing meanwhile.
      clock.advance(70000);
      firedInYield = LogHas("data connection stalled: nothing moved for 65 secs");
      ASSERT_TRUE(firedInYield);
    }
    // A loop that waits on regardless would wait for ever: the user ends it.
    if (firedInYield && ++slicesAfter == 1000) CancelTransfer();
    clock.advance(10);
  });
  std::string command = "RETR x";
  DataTransferResult result = Run(control.controlSocket, command, (dir + "/x"), 'I');
  EXPECT_TRUE(firedInYield);
  EXPECT_EQ(result.outcome, TransferOutcome::Stalled);
  EXPECT_EQ(result.asClass(), 4);
  // No second wait on the data connection, nor a cancel of one.
  EXPECT_FALSE(LogHas("recv: .*"));
  ExpectLogInOrder({"data connection stalled: nothing moved for 65 secs", "Received \\d+ bytes .* transfer failed",
                    R"(\[\d+\] Socket closed\.)", "426 Timed out."});
}

// TIMEOUT 0 is no time-out: a stalled data connection waits for the user.
TEST_F(WireTest, WithoutATimeOutAStallLastsUntilTheCancel) {
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  currentProfile.timeout = 0;
  Serve({kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataSend("part"), dataDiscard(), reply("426 Aborted.\r\n")}}});
  int slices = 0;
  onEachWait([&] {
    if (!transferProgress.transferDialog) return;
    clock.advance(5000);
    if (++slices == 200) CancelTransfer();  // after 1000 s
  });
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 4);
  EXPECT_EQ(slices, 200);
  EXPECT_FALSE(LogHas("data connection stalled.*"));
  ExpectLogInOrder({"recv: Blocking call cancelled", "Received 4 bytes .* transfer failed", "426 Aborted."});
}

// A connection that goes quiet shows the bytes that came before it, which
// the count by time had not shown yet: with the time-out and without one.
TEST_F(WireTest, AQuietDataConnectionShowsTheBytesThatCameBeforeIt) {
  for (const uint16_t timeout : {uint16_t{65}, uint16_t{0}}) {
    SCOPED_TRACE(timeout);
    control.lastTypeSent = 'I';
    currentProfile.passive = 1;
    currentProfile.timeout = timeout;
    Serve({kPasvOk, {"RETR x", {reply("150 ok\r\n"), dataSend("part"), dataDiscard(), reply("426 Aborted.\r\n")}}});
    std::string shownWhileQuiet;
    int slices = 0;
    onEachWait([&] {
      if (!transferProgress.transferDialog) return;
      clock.advance(1000);
      // Ten quiet seconds on, well inside the time-out, the user gives up.
      if (++slices == 10) {
        shownWhileQuiet = transferProgress.shownCount;
        CancelTransfer();
      }
    });
    std::string command = "RETR x";
    EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 4);
    EXPECT_EQ(shownWhileQuiet, "4");
    EXPECT_FALSE(LogHas("data connection stalled.*"));
    onEachWait(nullptr);
    EndServer();
  }
}

// A data port whose queue is full never completes the connection: the wait
// ends at the time-out and the transfer goes on in the active way.
TEST_F(WireTest, APassiveConnectionThatNeverCompletesEndsAtTheTimeOut) {
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  int full = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(full, 0), 0);
  ASSERT_EQ(::getsockname(full, reinterpret_cast<sockaddr*>(&at), &length), 0);
  int filler = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  unsigned port = ntohs(at.sin_port);
  std::string pasvReply = "227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) + "," +
                          std::to_string(port & 0xFF) + ").\r\n";
  Serve({{"PASV", {pasv(pasvReply)}}, {"EPSV", {reply("500 no\r\n")}}, kPortOk, Retr("RETR x", "data", true)});
  onEachWait([this] { clock.advance(5000); });
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 2);
  EXPECT_EQ(readFile(dir + "/x"), "data");
  ExpectLogInOrder({"no data connection within 65 secs", "connect: Blocking call cancelled", "PORT .*",
                    "Received 4 bytes .* transfer succeeded"});
  ::close(filler);
  ::close(full);
}

// Where the directory takes no new file but the file itself may be
// written, the receive writes it in place, as it always did, and says so.
// Root may create files anywhere, so as root the receive runs in a child
// process that is nobody.
TEST_F(WireTest, ADirectoryWithoutRoomForANewFileIsWrittenInPlace) {
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  std::string locked = dir + "/locked";
  std::string path = locked + "/x";
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  Serve({kPasvOk, Retr("RETR x", "new", false)});
  auto receive = [&] {
    std::string command = "RETR x";
    return Run(control.controlSocket, command, path, 'I').asClass() == 2 &&
           LogHas("writing .*/locked/x in place: no new file in its directory \\(13\\)");
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(receive());
  } else {
    pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && receive();
      if (!ok)
        for (const std::string& line : logLines()) std::fprintf(stderr, "child: %s\n", line.c_str());
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(readFile(path), "new");
  ::chmod(locked.c_str(), 0755);
}

// However much one recv() brought, a cancel ends the loop after the chunk
// it came in: the count logged is the one shown when it came.
TEST_F(WireTest, ACancelDuringABufferedReceiveEndsWithinOneChunk) {
  SteppingClock stepping;
  platform::InstallTimerService(&stepping);
  control.lastTypeSent = 'I';
  currentProfile.passive = 1;
  settings.RBP = 4096;
  Serve({kPasvOk, {"RETR x", {dataSendPattern(200000), reply("150 ok\r\n"), dataDiscard(),
                              reply("426 Transfer aborted.\r\n")}}});
  std::string shownAtCancel;
  onEachWait([&] {
    if (shownAtCancel.empty() && !transferProgress.shownCount.empty()) {
      shownAtCancel = transferProgress.shownCount;
      CancelTransfer();
    }
  });
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 4);
  EXPECT_EQ(shownAtCancel, "32768");
  EXPECT_TRUE(LogHas("Received " + shownAtCancel + " bytes .* transfer failed"));
  EndServer();
  platform::InstallTimerService(&clock);
}

// A server that answers the transfer command and never connects: the
// accept and the read of its answer end within one time-out between them,
// not one each.
TEST_F(WireTest, AServerThatNeverConnectsHoldsTheTransferForOneTimeOut) {
  control.lastTypeSent = 'I';
  Serve({kPortOk, {"RETR x", {reply("150 go\r\n"), silence()}}});
  uint32_t started = 0;
  onEachWait([&] {
    if (!started && std::string(control.replyLine) == "150 go") started = clock.tickCount();
    clock.advance(1000);
  });
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 0);
  EXPECT_LE(clock.tickCount() - started, 65000u + 1000u);
  ExpectLogInOrder({"Timer cancelled blocking call", "accept: Blocking call cancelled", "no reply within 5 secs"});
  // The server's last words stay the line to quote; its answer, should it
  // still come, would be taken for the next command's.
  EXPECT_STREQ(control.replyLine, "150 go");
  EXPECT_EQ(control.lostSocket, control.controlSocket);
  EXPECT_EQ(control.busyCount, 0);
}

// The user's cancel during the accept: the server's answer to the transfer
// command is still read, so the next command gets its own reply; a server
// that gives none within the time-out (or a second cancel of that wait)
// leaves the connection dead, and nothing more is sent on it.
TEST_F(WireTest, ACancelDuringTheAcceptStillReadsTheServersAnswer) {
  struct Case {
    const char* name;
    std::vector<Action> after;  // what the server does behind its 150
    bool cancelAgain;
    const char* answer;         // the answer logged; nullptr when none came
    const char* lost;           // the reason the connection is dead, or nullptr
  };
  const Case cases[] = {
      {"RefusedOnceTheListenerIsGone", {pause(50), reply("425 Can't open data connection.\r\n")}, false,
       "425 Can't open data connection.", nullptr},
      {"AbortedTransfer", {pause(50), reply("426 Connection closed; transfer aborted.\r\n")}, false,
       "426 Connection closed; transfer aborted.", nullptr},
      {"ALateCompletion", {pause(50), reply("226 Transfer complete.\r\n")}, false, "226 Transfer complete.",
       nullptr},
      {"SilentServer", {silence()}, false, nullptr, "no reply within 65 secs"},
      {"SecondCancel", {silence()}, true, nullptr, "cancelled"},
  };
  control.lastTypeSent = 'I';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Action> retr{reply("150 go\r\n")};
    retr.insert(retr.end(), c.after.begin(), c.after.end());
    std::vector<Step> steps{kPortOk, {"RETR x", retr}};
    if (c.answer) steps.push_back(on("NOOP", "200 NOOP ok.\r\n"));
    Serve(steps);
    int cancels = 0;
    onEachWait([&] {
      // The first cancel in the accept, the second in the wait for the answer.
      if (cancels == 0 ? std::string(control.replyLine) == "150 go"
                       : c.cancelAgain && cancels == 1 && control.listenSocket == -1) {
        ++cancels;
        CancelTransfer();
      }
      // Slow enough that the server's real pause ends well within the
      // time-out; a silent server meets it in well under a second.
      clock.advance(c.answer ? 100 : 1000);
    });
    std::string command = "RETR x";
    DataTransferResult result = Run(control.controlSocket, command, (dir + "/x"), 'I');
    EXPECT_EQ(result.asClass(), 0);
    EXPECT_EQ(result.outcome, TransferOutcome::Cancelled);
    EXPECT_TRUE(LogHas("accept: Blocking call cancelled"));
    EXPECT_EQ(control.busyCount, 0);
    if (c.answer) {
      EXPECT_TRUE(LogHas(c.answer));
      EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2);
      EXPECT_STREQ(control.replyLine, "200 NOOP ok.");
      EXPECT_EQ(control.lostSocket, -1);
      ExpectTranscript({"PORT *", "RETR x", "NOOP"});
    } else {
      EXPECT_EQ(control.lostSocket, control.controlSocket);
      EXPECT_EQ(control.lostReason, c.lost);
      // The server's last words stay the line to quote.
      EXPECT_STREQ(control.replyLine, "150 go");
      EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 0);
      ExpectTranscript({"PORT *", "RETR x"});
    }
    EndServer();
    ResetMessageLog();
  }
}

// A preliminary reply longer than the info text holds is cut, not overrun.
TEST_F(WireTest, ALongPreliminaryReplyIsCutForTheInfoText) {
  control.lastTypeSent = 'I';
  std::string longReply = "150 " + std::string(900, 'w');
  Serve({kPortOk, {"RETR x", {reply(longReply + "\r\n"), connectActive(), dataSend("z"), dataClose(),
                              reply("226 ok\r\n")}}});
  std::string command = "RETR x";
  EXPECT_EQ(Run(control.controlSocket, command, (dir + "/x"), 'I').asClass(), 2);
  EXPECT_EQ(info, longReply.substr(0, kPromptTextSize - 1));
}

TEST(QuoteCommandArgument, QuotesTheArgument) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"RETR ABC.DATA", "RETR 'ABC.DATA'"},
      {"RETR   ABC", "RETR   'ABC'"},
      {"RETR", "RETR"},
      {"RETR ", "RETR "},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string command = c.in;
    QuoteCommandArgument(command);
    EXPECT_EQ(command, c.out);
  }
  std::string longName = "RETR " + std::string(120, 'N');
  QuoteCommandArgument(longName);
  EXPECT_EQ(longName, "RETR '" + std::string(93, 'N'));
}

TEST(BlockSize, IsHeldToTheDialogsRange) {
  EXPECT_EQ(BlockSize(0), kMinBlockSize);
  EXPECT_EQ(BlockSize(79), kMinBlockSize);
  EXPECT_EQ(BlockSize(512), 512);
  EXPECT_EQ(BlockSize(4097), kMaxBlockSize);
  EXPECT_EQ(BlockSize(65535), kMaxBlockSize);
}

// On an IPv6 control connection PASV and PORT cannot name an address: the
// passive way is EPSV, the active one EPRT, in the order PASVMODE gives.
TEST_F(WireTest, AnIpv6ConnectionUsesEpsvAndEprtInTheirOrder) {
  if (std::string why = Ipv6LoopbackUnavailable(); !why.empty()) GTEST_SKIP() << why;
  const Step epsvOk{"EPSV", {pasv("229 Entering Extended Passive Mode (|||{port}|)\r\n")}};
  const Step eprtOk{"EPRT |2|::1|*", {reply("200 EPRT command successful.\r\n")}};
  struct Case {
    const char* name;
    uint16_t passive;
    std::vector<Step> steps;
    std::vector<std::string> transcript;
  } cases[] = {
      {"passive", 1, {epsvOk, Retr("RETR x", "data", false)}, {"EPSV", "RETR x"}},
      {"EPSV refused",
       1,
       {{"EPSV", {reply("500 EPSV not understood\r\n")}}, eprtOk, Retr("RETR x", "data", true)},
       {"EPSV", "EPRT |2|::1|*", "RETR x"}},
      {"active", 0, {eprtOk, Retr("RETR x", "data", true)}, {"EPRT |2|::1|*", "RETR x"}},
  };
  control.lastTypeSent = 'I';
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    currentProfile.passive = c.passive;
    Serve(c.steps, Options{.ipv6 = true});
    std::string command = "RETR x";
    EXPECT_EQ(Run(control.controlSocket, command, dir + "/x", 'I').asClass(), 2);
    EXPECT_EQ(readFile(dir + "/x"), "data");
    ExpectTranscript(c.transcript);
    EndServer();
  }
}

}  // namespace
