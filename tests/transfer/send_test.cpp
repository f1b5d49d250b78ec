// Sending: the wire sequence of SendFromFile in both ways, STOU and its STOR
// retry, the type and the info text, the local file checked before anything
// is sent, and the failures that must not count as success.
#include "transfer/send.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "core/session_profile.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "tests/transfer/stepping_clock.h"
#include "transfer/receive.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"
#include "core/prompts.h"

namespace {

using namespace ftptest;

class WireTest : public TransferWireTest {
 protected:
  // One transfer of the command; the command as the transfer left it and
  // the info text it showed stay in `command` and `info`.
  DataTransferResult Run(winsock::SOCKET s, std::string& command, const std::string& path, char type) {
    DataTransferRequest request(TransferDirection::Send, command, path, type);
    DataTransferResult result = SendFromFile(s, request);
    command = request.command;
    info = request.info;
    return result;
  }
  std::string info;
  std::string Local(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

const Step kPortOk{"PORT *", {reply("200 PORT command successful.\r\n")}};
const Step kPasvOk{"PASV", {pasv()}};

Step Stor(std::string command, bool active, std::string done = "226 Transfer complete.\r\n") {
  std::vector<Action> actions{reply("150 Ok to send data.\r\n")};
  if (active) actions.push_back(connectActive());
  actions.push_back(dataReceive());
  actions.push_back(reply(std::move(done)));
  return Step{std::move(command), std::move(actions)};
}

struct SendCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> transcript;
  int result;
  std::string file = "";  // the local file's bytes
  std::string wire = "";  // what the server must receive
  std::vector<std::string> log = {};
  std::string info = "";  // the transfer info text; "{path}" is the local path
  uint16_t passive = 0;
  char type = 'I';
  char lastType = 'I';
  uint16_t amode = 0;
  uint16_t stou = 0;
  uint16_t sbp = 512;
  std::string command = "STOR a.bin";
  std::string fileName = "a.bin";
  bool warningBeep = false;
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

const std::string kThousand = patternBytes(0, 1000);

class SendCases : public WireTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendCases, Transfer) {
  const SendCase& c = GetParam();
  currentProfile.passive = c.passive;
  settings.AMODE = c.amode;
  settings.STOU = c.stou;
  settings.SBP = c.sbp;
  control.lastTypeSent = c.lastType;
  std::string path = Local(c.fileName, c.file);
  Serve(c.steps);

  std::string command = c.command;
  EXPECT_EQ(Run(control.controlSocket, command, path, c.type).asClass(), c.result);
  EXPECT_EQ(control.pending, nullptr);
  EXPECT_EQ(control.dataSocket, -1);
  EXPECT_EQ(control.listenSocket, -1);
  EXPECT_EQ(control.busyCount, 0);
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  ASSERT_TRUE(server->waitDone(5000));
  ExpectTranscript(c.transcript);
  EXPECT_EQ(server->dataReceived(), c.wire);
  ExpectLogInOrder(c.log);
  // The sender leaves these to the receiver.
  EXPECT_EQ(LogCount(R"(\[\d+\] closing socket)"), 0);
  EXPECT_EQ(LogCount(R"(\[\d+\] looking for completion line)"), 0);
  if (!c.info.empty()) {
    EXPECT_EQ(info, std::regex_replace(c.info, std::regex(R"(\{path\})"), path));
  }
  bool warned = std::find(fake.beeps.begin(), fake.beeps.end(), MB_ICONEXCLAMATION) != fake.beeps.end();
  EXPECT_EQ(warned, c.warningBeep);
}

const SendCase kSendCases[] = {
    {.name = "ActiveBinary",
     .steps = {{"TYPE I", {reply("200 Switching to Binary mode.\r\n")}}, kPortOk, Stor("STOR a.bin", true)},
     .transcript = {"TYPE I", "PORT 127,0,0,1,*", "STOR a.bin"},
     .result = 2,
     .file = kThousand,
     .wire = kThousand,
     .log = {"TYPE I", "PORT .*", "STOR a.bin", "150 Ok to send data.", R"(\[\d+\] accept from 127\.0\.0\.1 port \d+)",
             R"(Transmitted 1000 bytes in [0-9.]+ secs, \([0-9.]+ [A-Za-z]+s/sec\), transfer succeeded)",
             R"(\[\d+\] Socket closed\.)", "226 Transfer complete."},
     .info = "Sending BINARY file {path} (1000 bytes)",
     .lastType = 'A'},
    {.name = "PassiveBinary",
     .steps = {kPasvOk, Stor("STOR a.bin", false)},
     .transcript = {"PASV", "STOR a.bin"},
     .result = 2,
     .file = kThousand,
     .wire = kThousand,
     .log = {R"(\[\d+\] connect to 127\.0\.0\.1 port \d+)", "Transmitted 1000 bytes .* succeeded",
             "226 Transfer complete."},
     .passive = 1},
    {.name = "PassiveRefusedFallsBackToPort",
     .steps = {{"PASV", {reply("500 no\r\n")}},
               {"XPSV", {reply("500 no\r\n")}},
               {"EPSV", {reply("500 no\r\n")}},
               kPortOk,
               Stor("STOR a.bin", true)},
     .transcript = {"PASV", "XPSV", "EPSV", "PORT *", "STOR a.bin"},
     .result = 2,
     .file = "x",
     .wire = "x",
     .log = {"Transmitted 1 bytes .* succeeded"},
     .passive = 1},
    {.name = "StouUnknownIsSentAgainAsStor",
     .steps = {kPortOk, {"STOU a.txt", {reply("500 unknown command\r\n")}}, Stor("STOR a.txt", true)},
     .transcript = {"PORT *", "STOU a.txt", "STOR a.txt"},
     .result = 2,
     .file = "t",
     .wire = "t",
     .log = {"STOU a.txt", "500 unknown command", "STOR a.txt", "Transmitted 1 bytes .* succeeded"},
     .stou = 1,
     .command = "STOR a.txt"},
    {.name = "StouDeniedIsNotRetried",
     .steps = {kPortOk, {"STOU a.txt", {reply("550 denied\r\n")}}},
     .transcript = {"PORT *", "STOU a.txt"},
     .result = 0,
     .file = "t",
     .log = {"550 denied", R"(\[\d+\] Socket closed\.)"},
     .stou = 1,
     .command = "STOR a.txt",
     .warningBeep = true},
    {.name = "StoreRefusedPassive",
     .steps = {kPasvOk, {"STOR a.bin", {reply("553 Could not create file.\r\n")}}},
     .transcript = {"PASV", "STOR a.bin"},
     .result = 0,
     .file = "t",
     .log = {"553 Could not create file.", R"(\[\d+\] Socket closed\.)"},
     .passive = 1,
     .warningBeep = true},
    {.name = "TypeL8IsSentAsBinary",
     .steps = {{"TYPE L 8", {reply("200 ok\r\n")}}, kPortOk, Stor("STOR a.bin", true)},
     .transcript = {"TYPE L 8", "PORT *", "STOR a.bin"},
     .result = 2,
     .file = "a\nb",
     .wire = "a\nb",
     .log = {"Transmitted 3 bytes .* succeeded"},
     .info = "Sending BINARY file {path} (3 bytes)",
     .type = 'L'},
    // Line ends go out as CR LF; one that has its CR already keeps one. The
    // count is the file's, so the percentage meets the size announced.
    {.name = "AutomaticModeSendsTextAsAscii",
     .steps = {{"TYPE A", {reply("200 ok\r\n")}}, kPortOk, Stor("STOR readme.txt", true)},
     .transcript = {"TYPE A", "PORT *", "STOR readme.txt"},
     .result = 2,
     .file = "one\ntwo\r\nthree\n",
     .wire = "one\r\ntwo\r\nthree\r\n",
     .log = {"TYPE A", "Transmitted 15 bytes .* succeeded"},
     .info = "Sending ASCII file {path} (15 bytes)",
     .amode = 1,
     .command = "STOR readme.txt",
     .fileName = "readme.txt"},
    {.name = "AsciiInTheSmallestBlocks",
     .steps = {kPortOk, Stor("STOR a.bin", true)},
     .transcript = {"PORT *", "STOR a.bin"},
     .result = 2,
     .file = std::string(79, 'x') + "\n\n" + std::string(100, 'y') + "\r\n",
     .wire = std::string(79, 'x') + "\r\n\r\n" + std::string(100, 'y') + "\r\n",
     .log = {"Transmitted 183 bytes .* succeeded"},
     .type = 'A',
     .lastType = 'A',
     .sbp = 1},  // held to 80: the CR of the second line end falls into the next block
};

INSTANTIATE_TEST_SUITE_P(Send, SendCases, ::testing::ValuesIn(kSendCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Nothing goes to the server for a file that cannot be read: an accepted
// STOR would leave an empty file there, perhaps in place of a good one.
TEST_F(WireTest, AnUnreadableLocalFileSendsNothing) {
  Serve({});
  for (bool boxes : {false, true}) {
    showErrorBoxes = boxes;
    for (auto [path, error] : {std::pair{dir + "/missing.bin", 2}, {dir, 21}}) {
      std::string command = "STOR a.bin";
      EXPECT_EQ(Run(control.controlSocket, command, path, 'I').asClass(), 0);
      std::string text = "failed to open file " + path + " (" + std::to_string(error) + ")";
      EXPECT_EQ(logLines().back(), text);
      if (boxes) {
        ASSERT_FALSE(fake.boxes.empty());
        EXPECT_EQ(fake.boxes.back().text, text);
        EXPECT_EQ(fake.boxes.back().caption, "Ferrix");
      }
    }
  }
  EXPECT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.beeps, std::vector<unsigned>(4, MB_ICONEXCLAMATION));
  EXPECT_EQ(control.lastTypeSent, 'A');
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  ASSERT_TRUE(server->waitDone(5000));
  EXPECT_EQ(server->received(), std::vector<std::string>{});
}

TEST_F(WireTest, RefusesWithoutAConnectionOrWhileBusy) {
  std::string command = "STOR a.bin";
  std::string path = Local("a.bin", "x");
  EXPECT_EQ(Run(-1, command, path, 'I').asClass(), 0);
  Serve({});
  control.busyCount = 1;
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').asClass(), 0);
  control.busyCount = 0;
  ExpectLogInOrder({"no ctrl_skt, ignored", "command in process, ignored"});
}

// Bigger than what the sockets hold, so the sender meets the closed
// connection while it still has data.
const std::string kBig = patternBytes(0, 16 << 20);

// The byte count of the statistics line.
uint64_t TransmittedCount(const std::vector<std::string>& log) {
  std::smatch m;
  for (const std::string& line : log)
    if (std::regex_match(line, m, std::regex(R"(Transmitted (\d+) bytes .*)"))) return std::stoull(m[1]);
  return 0;
}

// The server stops reading and closes: the loop stops at the first failed
// send, a 226 afterwards does not make the transfer a success, and the
// statistics count what the system took, not the blocks read for sending.
TEST_F(WireTest, ADataConnectionClosedUnderTheSenderFailsTheTransfer) {
  currentProfile.passive = 1;
  for (char type : {'I', 'A'}) {
    control.lastTypeSent = type;
    std::string path = Local("big.bin", kBig);
    Serve({kPasvOk, {"STOR big.bin", {reply("150 ok\r\n"), dataReceiveThenClose(1000), reply("226 Transfer complete.\r\n")}}});
    std::string command = "STOR big.bin";
    EXPECT_EQ(Run(control.controlSocket, command, path, type).outcome, TransferOutcome::ConnectionFailed);
    EXPECT_EQ(LogCount("send: .*"), 1);
    EXPECT_EQ(LogCount("Transmitted .* transfer failed"), 1);
    uint64_t count = TransmittedCount(logLines());
    EXPECT_GE(count, 1000u);
    EXPECT_LT(count, kBig.size());
    EXPECT_EQ(server->dataReceived().size(), 1000u);
    EndServer();
    ResetMessageLog();
  }
}

// A server that takes nothing ends the send at the session time-out.
TEST_F(WireTest, AStalledDataConnectionEndsTheSendAtTheTimeOut) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  std::string path = Local("big.bin", kBig);
  Serve({kPasvOk, {"STOR big.bin", {reply("150 ok\r\n"), pause(300), dataDiscard(), reply("426 Timed out.\r\n")}}});
  // Time runs fast only in the data loop: the server, still pausing, takes
  // real time to answer.
  onEachWait([this] {
    if (transferProgress.transferDialog) clock.advance(5000);
  });
  std::string command = "STOR big.bin";
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').asClass(), 4);
  ExpectLogInOrder({"data connection stalled: nothing moved for 65 secs", "send: Blocking call cancelled",
                    "Transmitted .* transfer failed", R"(\[\d+\] Socket closed\.)", "426 Timed out."});
}

struct CountsView : NullProgressPort {
  std::vector<std::string> counts;
  void setByteCount(std::string_view text) override { counts.emplace_back(text); }
};

// The file goes out in big blocks, but the count moves in SBP chunks as
// before: shown every 8 chunks here, file bytes in either type.
TEST_F(WireTest, TheCountMovesInSbpChunks) {
  SteppingClock stepping;
  platform::InstallTimerService(&stepping);
  CountsView view;
  InstallProgressPort(&view);
  currentProfile.passive = 1;
  settings.SBP = 512;
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line\n";  // 10000 bytes
  for (char type : {'I', 'A'}) {
    control.lastTypeSent = type;
    view.counts.clear();
    std::string path = Local("a.txt", text);
    Serve({kPasvOk, Stor("STOR a.txt", false)});
    std::string command = "STOR a.txt";
    EXPECT_EQ(Run(control.controlSocket, command, path, type).asClass(), 2);
    EXPECT_EQ(view.counts, (std::vector<std::string>{"", "4096", "8192", ""}));
    control.controlSocket = CloseSocketLogged(control.controlSocket);
    ASSERT_TRUE(server->waitDone(5000));
    EXPECT_EQ(server->dataReceived().size(), type == 'A' ? 12000u : 10000u);
    EndServer();
  }
  InstallProgressPort(nullptr);
  platform::InstallTimerService(&clock);
}

TEST_F(WireTest, CancelDuringTheDataFlowFailsTheTransfer) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  std::string path = Local("big.bin", kBig);
  // The server reads nothing for a while, so the sender's wait for room is
  // where the dialog's button ends it.
  Serve({kPasvOk, {"STOR big.bin", {reply("150 ok\r\n"), pause(300), dataDiscard(), reply("226 Transfer complete.\r\n")}}});
  onEachWait([] {
    if (transferProgress.transferDialog) TransferDialogClosing(kAbortDialogButton);
  });
  std::string command = "STOR big.bin";
  EXPECT_EQ(Run(control.controlSocket, command, path, 'I').outcome, TransferOutcome::Cancelled);
  ExpectLogInOrder({"send: Blocking call cancelled", "Transmitted .* transfer failed", R"(\[\d+\] Socket closed\.)",
                    "226 Transfer complete."});
  EXPECT_LT(server->dataBytesReceived(), kBig.size());
}

}  // namespace
