// Sizes and resuming on the wire: SIZE before a binary receive, a broken
// receive kept as NAME.part, the next receive continuing it with REST, and
// the servers that refuse REST, ignore it, or hold a shorter file than the
// part. Each case is a server script, the files before, the commands the
// server must receive and the files after.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "transfer/transfer_progress.h"

namespace {

using namespace ftptest;

const std::string kWhole = "0123456789";
const Step kPasvOk{"PASV", {pasv()}};
const Step kSize10 = on("SIZE f.bin", "213 10\r\n");

// RETR answered without a size (as pyftpdlib answers), the data sent whole.
Step RetrSending(std::string data, std::string done = "226 Transfer complete.\r\n") {
  return Step{"RETR f.bin", {reply("125 Data connection already open. Transfer starting.\r\n"),
                             dataSend(std::move(data)), dataClose(), reply(std::move(done))}};
}

struct ResumeCase {
  const char* name;
  std::vector<Step> steps;
  std::optional<std::string> partBefore = std::nullopt;  // f.bin.part before the call; the target holds "old"
  bool succeeds;
  std::string target;                     // f.bin afterwards
  std::optional<std::string> partAfter;   // f.bin.part afterwards (nullopt: none)
  std::vector<std::string> log = {};
  Feature rest = Feature::Yes;
  Feature size = Feature::Yes;
  ResumeRule rule = ResumeRule::FromPart;
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumeCases : public TransferWireTest, public ::testing::WithParamInterface<ResumeCase> {
 protected:
  std::optional<std::string> Contents(const std::string& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return readFile(path);
  }
};

TEST_P(ResumeCases, Receive) {
  const ResumeCase& c = GetParam();
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  serverCaps.restStream = c.rest;
  serverCaps.size = c.size;
  const std::string target = dir + "/f.bin", part = target + ".part";
  std::ofstream(target, std::ios::binary) << "old";
  if (c.partBefore) std::ofstream(part, std::ios::binary) << *c.partBefore;
  Serve(c.steps);

  DataTransferRequest request(TransferDirection::Receive, "RETR f.bin", target, 'I');
  request.resume = c.rule;
  DataTransferResult result = ReceiveToFile(control.controlSocket, request);
  EXPECT_EQ(result.succeeded(), c.succeeds) << result.words;
  EXPECT_EQ(control.busyCount, 0);
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  ASSERT_TRUE(server->waitDone(5000));
  ExpectTranscript(CommandsOf(c.steps));
  EXPECT_EQ(Contents(target), c.target);
  EXPECT_EQ(Contents(part), c.partAfter);
  ExpectLogInOrder(c.log);
}

const ResumeCase kResumeCases[] = {
    // The reply announces no size: SIZE gives it, for the bar and the check.
    {.name = "SizeGivesTheExpectedSize",
     .steps = {kSize10, kPasvOk, RetrSending(kWhole)},
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt},
    {.name = "SizeCheckCatchesAShortFile",
     .steps = {kSize10, kPasvOk, RetrSending("01234")},
     .succeeds = false,
     .target = "old",
     .partAfter = std::nullopt,
     .log = {"size check failed: 5 bytes received, 10 announced"}},
    {.name = "SizeRefusedChangesNothing",
     .steps = {on("SIZE f.bin", "550 Could not get file size.\r\n"), kPasvOk, RetrSending("01234")},
     .succeeds = true,
     .target = "01234",
     .partAfter = std::nullopt},
    // Without the whole size nothing can check a continued file: the part
    // goes once the whole file has come.
    {.name = "NoSizeAskedWhereFeatDoesNotListIt",
     .steps = {kPasvOk, RetrSending(kWhole)},
     .partBefore = "0123",
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt,
     .size = Feature::No},
    // A break after data: what came is kept as the part; the target stays.
    {.name = "A426AfterDataKeepsThePart",
     .steps = {kSize10, kPasvOk, RetrSending("01234", "426 Connection closed; transfer aborted.\r\n")},
     .succeeds = false,
     .target = "old",
     .partAfter = "01234",
     .log = {".*/f\\.bin left as it was; the data received were kept in f\\.bin\\.part"}},
    {.name = "WithoutRestStreamTheDataGo",
     .steps = {kSize10, kPasvOk, RetrSending("01234", "426 Connection closed; transfer aborted.\r\n")},
     .succeeds = false,
     .target = "old",
     .partAfter = std::nullopt,
     .log = {".*/f\\.bin left as it was; the data received were removed"},
     .rest = Feature::No},
    {.name = "RestAcceptedContinuesThePart",
     .steps = {kSize10, kPasvOk, on("REST 4", "350 Restarting at 4.\r\n"), RetrSending("456789")},
     .partBefore = "0123",
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt,
     .log = {"resuming .*/f\\.bin at 4 of 10 bytes", "Received 6 bytes .* transfer succeeded"}},
    {.name = "RestRefusedReceivesTheWholeFile",
     .steps = {kSize10, kPasvOk, on("REST 4", "502 Command not implemented.\r\n"), RetrSending(kWhole)},
     .partBefore = "0123",
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt,
     .log = {"REST refused: .*/f\\.bin received whole", "Received 10 bytes .* transfer succeeded"}},
    // A known fault: 350, then the whole file all the same. The check
    // catches it and both files stay as they were.
    {.name = "RestAcceptedAndIgnoredDamagesNothing",
     .steps = {kSize10, kPasvOk, on("REST 4", "350 Restarting at 4.\r\n"), RetrSending(kWhole)},
     .partBefore = "0123",
     .succeeds = false,
     .target = "old",
     .partAfter = "0123",
     .log = {"size check failed: 10 bytes received after 4, the file has 10", ".*/f\\.bin\\.part cut back to the 4 bytes it had"}},
    {.name = "APartLongerThanTheFileStartsAgain",
     .steps = {kSize10, kPasvOk, RetrSending(kWhole)},
     .partBefore = "0123456789AB",
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt,
     .log = {".*/f\\.bin\\.part is longer than the remote file: received again from the start"}},
    {.name = "ABreakWhileContinuingKeepsWhatCame",
     .steps = {kSize10, kPasvOk, on("REST 4", "350 Restarting at 4.\r\n"),
               RetrSending("45", "451 Transfer aborted.\r\n")},
     .partBefore = "0123",
     .succeeds = false,
     .target = "old",
     .partAfter = "012345"},
    // The command line without "-continue" keeps a part but starts afresh.
    {.name = "KeepPartAloneDoesNotContinue",
     .steps = {kSize10, kPasvOk, RetrSending(kWhole)},
     .partBefore = "0123",
     .succeeds = true,
     .target = kWhole,
     .partAfter = std::nullopt,
     .rule = ResumeRule::KeepPart},
    // "-continue" with no part continues the shorter target itself.
    {.name = "ContinueAppendsToAShorterTarget",
     .steps = {kSize10, kPasvOk, on("REST 3", "350 Restarting at 3.\r\n"), RetrSending("3456789")},
     .succeeds = true,
     .target = "old3456789",
     .partAfter = std::nullopt,
     .rule = ResumeRule::Continue},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResumeCases, ::testing::ValuesIn(kResumeCases),
                         [](const auto& p) { return std::string(p.param.name); });

class ResumeWire : public TransferWireTest {};

// The progress counts from the offset: the bar opens at the share the part
// holds of the whole file, not at 0.
TEST_F(ResumeWire, ProgressCountsFromTheOffset) {
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  serverCaps.restStream = serverCaps.size = Feature::Yes;
  const std::string target = dir + "/f.bin";
  std::ofstream(target + ".part", std::ios::binary) << "01234567";
  Serve({kSize10, kPasvOk, on("REST 8", "350 Restarting at 8.\r\n"), RetrSending("89")});
  DataTransferRequest request(TransferDirection::Receive, "RETR f.bin", target, 'I');
  request.resume = ResumeRule::FromPart;
  ASSERT_TRUE(ReceiveToFile(control.controlSocket, request).succeeded());
  EXPECT_EQ(request.startOffset, 8u);
  EXPECT_EQ(transferProgress.barText, "80%");
  EndServer();
  EXPECT_EQ(readFile(target), kWhole);
}

struct SendCase {
  const char* name;
  std::vector<Step> steps;
  std::string received;  // what the server's data connection got
};

void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

class ContinueSend : public TransferWireTest, public ::testing::WithParamInterface<SendCase> {};

// A send continues a shorter remote file: REST and STOR, or APPE where REST
// is refused; the data begin at the remote size.
TEST_P(ContinueSend, FromTheRemoteSize) {
  const SendCase& c = GetParam();
  currentProfile.passive = 1;
  control.lastTypeSent = 'I';
  serverCaps.restStream = serverCaps.size = Feature::Yes;
  const std::string local = dir + "/f.bin";
  std::ofstream(local, std::ios::binary) << kWhole;
  Serve(c.steps);
  DataTransferRequest request(TransferDirection::Send, "STOR f.bin", local, 'I');
  request.resume = ResumeRule::Continue;
  DataTransferResult result = SendFromFile(control.controlSocket, request);
  EXPECT_TRUE(result.succeeded()) << result.words;
  EXPECT_EQ(result.bytes, c.received.size());
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  ASSERT_TRUE(server->waitDone(5000));
  ExpectTranscript(CommandsOf(c.steps));
  EXPECT_EQ(server->dataReceived(), c.received);
}

Step Store(const std::string& command) {
  return Step{command, {reply("150 Ok to send data.\r\n"), dataReceive(), reply("226 Transfer complete.\r\n")}};
}

const Step kSize6 = on("SIZE f.bin", "213 6\r\n");
const SendCase kSendCases[] = {
    {"RestAndStor", {kSize6, kPasvOk, on("REST 6", "350 Restarting at 6.\r\n"), Store("STOR f.bin")}, "6789"},
    {"AppeWhenRestIsRefused",
     {kSize6, kPasvOk, on("REST 6", "502 Command not implemented.\r\n"), Store("APPE f.bin")},
     "6789"},
    // Nothing there yet, or a remote file as long as the local one: all of it.
    {"NoRemoteFileSendsAll", {on("SIZE f.bin", "550 No such file.\r\n"), kPasvOk, Store("STOR f.bin")}, kWhole},
    {"ARemoteFileAsLongSendsAll", {kSize10, kPasvOk, Store("STOR f.bin")}, kWhole},
};

INSTANTIATE_TEST_SUITE_P(Cases, ContinueSend, ::testing::ValuesIn(kSendCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
