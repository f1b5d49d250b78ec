// Receiving and sending against real servers (pyftpdlib and vsftpd on
// 127.0.0.1), passive and active, checked on both disks. pyftpdlib turns LF
// into CR LF on the wire in type A and back on storing; vsftpd by default
// moves the bytes unchanged both ways.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "core/session_profile.h"
#include "ftp/server_types.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/real_server_test.h"
#include "tests/support/scripted_ftp_server.h"
#include "transfer/receive.h"
#include "transfer/send.h"
#include "transfer/transfer_progress.h"

namespace {

using ftptest::RealFtpServer;
using Kind = RealFtpServer::Kind;

uint64_t Checksum(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

constexpr size_t kBigSize = 50u << 20;
const std::string& Big() {
  static const std::string big = ftptest::patternBytes(0, kBigSize);
  return big;
}

class RealServerTransfer : public RealServerTest, public ::testing::WithParamInterface<std::tuple<Kind, bool>> {
 protected:
  void SetUp() override {
    RealServerTest::SetUp();
    if (!StartServer(kind())) return;
    currentProfile.passive = std::get<1>(GetParam()) ? 1 : 0;
    control.controlSocket = LogonWithRetries(currentProfile);
    ASSERT_NE(control.controlSocket, -1) << server->log();
  }

  Kind kind() const { return std::get<0>(GetParam()); }
  int Receive(const std::string& remote, const std::string& local, char type) {
    DataTransferRequest request(TransferDirection::Receive, "RETR " + remote, local, type);
    return ReceiveToFile(control.controlSocket, request).asClass();
  }
  int Send(const std::string& local, const std::string& remote, char type) {
    DataTransferRequest request(TransferDirection::Send, "STOR " + remote, local, type);
    return SendFromFile(control.controlSocket, request).asClass();
  }
  std::string Local(const std::string& name) const { return dir + "/" + name; }
  bool LocalExists(const std::string& name) const {
    struct stat st;
    return ::stat(Local(name).c_str(), &st) == 0;
  }
  // Bytes a receive has written so far: its temporary file beside the target.
  off_t PartialSize() const {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().rfind(".ferrix-", 0) == 0) return static_cast<off_t>(e.file_size());
    return -1;
  }
  // Real time for the data loops, so they let events run (and a test act)
  // while the data flow without a wait.
  void UseRealTime() { platform::InstallTimerService(&realTime); }

  platform::ClockTimerService realTime{platform::ClockTimerService::Clock::Steady};
};

TEST_P(RealServerTransfer, FiftyMegabytesThereAndBackKeepTheirChecksum) {
  ASSERT_TRUE(server->putFile("big.bin", Big()));
  ASSERT_EQ(Receive("big.bin", Local("big.bin"), 'I'), 2) << server->log();
  std::string got = readFile(Local("big.bin"));
  EXPECT_EQ(got.size(), kBigSize);
  EXPECT_EQ(Checksum(got), Checksum(Big()));
  EXPECT_TRUE(LogHas("Received 52428800 bytes .* transfer succeeded"));

  ASSERT_EQ(Send(Local("big.bin"), "back.bin", 'I'), 2) << server->log();
  std::optional<std::string> back = server->readFile("back.bin");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), kBigSize);
  EXPECT_EQ(Checksum(*back), Checksum(Big()));
  EXPECT_TRUE(LogHas("Transmitted 52428800 bytes .* transfer succeeded"));
}

// The local text file has LF line ends whichever form the server puts on
// the wire; what reaches the server's disk is the server's choice.
TEST_P(RealServerTransfer, TextInTypeAHasLfLineEndsOnDisk) {
  ASSERT_TRUE(server->putFile("notes.txt", "one\ntwo\n\nend\n"));
  ASSERT_EQ(Receive("notes.txt", Local("notes.txt"), 'A'), 2) << server->log();
  EXPECT_EQ(readFile(Local("notes.txt")), "one\ntwo\n\nend\n");
  // Bytes on the wire: pyftpdlib sent CR LF, vsftpd the file as it is.
  EXPECT_TRUE(LogHas(kind() == Kind::Pyftpdlib ? "Received 17 bytes .* succeeded" : "Received 13 bytes .* succeeded"));

  std::ofstream(Local("up.txt"), std::ios::binary) << "a\nb\r\nc\n";
  ASSERT_EQ(Send(Local("up.txt"), "up.txt", 'A'), 2) << server->log();
  // The wire carried "a\r\nb\r\nc\r\n": pyftpdlib stores it with LF, vsftpd as it came.
  EXPECT_EQ(server->readFile("up.txt"), kind() == Kind::Pyftpdlib ? "a\nb\nc\n" : "a\r\nb\r\nc\r\n");
}

// The loops take the data in RBP and SBP chunks out of much bigger buffers:
// the bytes are the same at the smallest and the largest chunk, in both
// types, whether the server converts line ends or not.
TEST_P(RealServerTransfer, EveryBlockSizeMovesTheSameBytes) {
  std::string text;
  for (int i = 0; text.size() < (3u << 20); ++i) text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') + "\n";
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string binary = ftptest::patternBytes(7, 3u << 20);
  ASSERT_TRUE(server->putFile("text.txt", text));
  ASSERT_TRUE(server->putFile("bin.bin", binary));
  for (uint16_t block : {uint16_t{80}, uint16_t{4096}}) {
    SCOPED_TRACE(block);
    settings.RBP = settings.SBP = block;
    ASSERT_EQ(Receive("text.txt", Local("text.txt"), 'A'), 2) << server->log();
    EXPECT_TRUE(readFile(Local("text.txt")) == text);
    ASSERT_EQ(Send(Local("text.txt"), "text-back.txt", 'A'), 2) << server->log();
    EXPECT_TRUE(server->readFile("text-back.txt") == (kind() == Kind::Pyftpdlib ? text : crlf));
    ASSERT_EQ(Receive("bin.bin", Local("bin.bin"), 'I'), 2) << server->log();
    EXPECT_TRUE(readFile(Local("bin.bin")) == binary);
    ASSERT_EQ(Send(Local("bin.bin"), "bin-back.bin", 'I'), 2) << server->log();
    EXPECT_TRUE(server->readFile("bin-back.bin") == binary);
  }
}

TEST_P(RealServerTransfer, BinaryLeavesLineEndsAlone) {
  const std::string bytes = "x\r\ny\nz\r";
  ASSERT_TRUE(server->putFile("raw.bin", bytes));
  ASSERT_EQ(Receive("raw.bin", Local("raw.bin"), 'I'), 2) << server->log();
  EXPECT_EQ(readFile(Local("raw.bin")), bytes);
  ASSERT_EQ(Send(Local("raw.bin"), "raw2.bin", 'I'), 2) << server->log();
  EXPECT_EQ(server->readFile("raw2.bin"), bytes);
}

TEST_P(RealServerTransfer, AMissingRemoteFileIsRefusedAndTheSessionGoesOn) {
  EXPECT_EQ(Receive("nothing.here", Local("nothing.here"), 'I'), 0);
  EXPECT_FALSE(LocalExists("nothing.here"));
  EXPECT_TRUE(LogHas("550 .*"));
  EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2);
}

TEST_P(RealServerTransfer, AZeroLengthFileArrivesEmpty) {
  ASSERT_TRUE(server->putFile("empty.bin", ""));
  EXPECT_EQ(Receive("empty.bin", Local("empty.bin"), 'I'), 2) << server->log();
  EXPECT_TRUE(LocalExists("empty.bin"));
  EXPECT_EQ(readFile(Local("empty.bin")), "");
  EXPECT_TRUE(LogHas(R"(Received 0 bytes in [0-9.]+ secs, \(0\.00 bits/sec\), transfer succeeded)"));
}

TEST_P(RealServerTransfer, CancelStopsTheTransferAndTheSessionGoesOn) {
  ASSERT_TRUE(server->putFile("big.bin", Big()));
  UseRealTime();
  // The dialog's button, pressed once data have reached the disk.
  onEachWait([this] {
    if (transferProgress.transferDialog && PartialSize() > 0) TransferDialogClosing(kAbortDialogButton);
  });
  EXPECT_NE(Receive("big.bin", Local("big.bin"), 'I'), 2);
  EXPECT_TRUE(LogHas("Received .* transfer failed"));
  EXPECT_TRUE(LogHas("You may have to press Cancel and/or Close this connection."));
  EXPECT_FALSE(LocalExists("big.bin"));
  EXPECT_EQ(PartialSize(), -1);
  onEachWait({});
  EXPECT_EQ(FtpCommand(control.controlSocket, "NOOP"), 2) << server->log();
}

// The server goes away in the middle of the data: the transfer fails, and
// the file it had begun to replace is still the old one.
TEST_P(RealServerTransfer, AServerThatStopsMidTransferFailsIt) {
  ASSERT_TRUE(server->putFile("big.bin", Big()));
  std::ofstream(Local("big.bin"), std::ios::binary) << "old";
  UseRealTime();
  onEachWait([this] {
    if (server->running() && PartialSize() > 0) server->stop();
  });
  EXPECT_NE(Receive("big.bin", Local("big.bin"), 'I'), 2);
  EXPECT_FALSE(server->running());
  EXPECT_EQ(readFile(Local("big.bin")), "old");
  EXPECT_EQ(PartialSize(), -1);
  control.controlSocket = CloseSocketLogged(control.controlSocket);
}

// A receive the user breaks off once data have reached the disk keeps what
// came as NAME.part, and the next one continues it with REST: the file is
// whole, byte for byte, and the second run moved only the rest. The break comes at the
// test's first look: pyftpdlib and vsftpd send with sendfile(), which can
// move the rest of the file between two looks.
TEST_P(RealServerTransfer, ABrokenReceiveIsResumed) {
  ASSERT_TRUE(server->putFile("big.bin", Big()));
  // Both servers list them in the FEAT the logon sent.
  ASSERT_EQ(serverCaps.size, Feature::Yes);
  ASSERT_EQ(serverCaps.restStream, Feature::Yes);
  UseRealTime();
  onEachWait([this] {
    if (transferProgress.transferDialog && PartialSize() > 0) TransferDialogClosing(kAbortDialogButton);
  });
  DataTransferRequest first(TransferDirection::Receive, "RETR big.bin", Local("big.bin"), 'I');
  first.resume = ResumeRule::FromPart;
  EXPECT_EQ(ReceiveToFile(control.controlSocket, first).outcome, TransferOutcome::Cancelled);
  onEachWait({});
  EXPECT_FALSE(LocalExists("big.bin"));
  struct stat st;
  ASSERT_EQ(::stat(Local("big.bin.part").c_str(), &st), 0);
  const auto kept = static_cast<uint64_t>(st.st_size);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, kBigSize);

  DataTransferRequest second(TransferDirection::Receive, "RETR big.bin", Local("big.bin"), 'I');
  second.resume = ResumeRule::FromPart;
  DataTransferResult result = ReceiveToFile(control.controlSocket, second);
  ASSERT_TRUE(result.succeeded()) << result.words << server->log();
  EXPECT_EQ(result.bytes, kBigSize - kept);
  EXPECT_TRUE(LogHas("REST " + std::to_string(kept)));
  EXPECT_TRUE(LogHas("Received " + std::to_string(kBigSize - kept) + " bytes .* transfer succeeded"));
  EXPECT_FALSE(LocalExists("big.bin.part"));
  EXPECT_TRUE(readFile(Local("big.bin")) == Big());
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerTransfer,
                         ::testing::Combine(::testing::Values(Kind::Pyftpdlib, Kind::Vsftpd), ::testing::Bool()),
                         [](const auto& p) {
                           std::string name = std::get<0>(p.param) == Kind::Pyftpdlib ? "Pyftpdlib" : "Vsftpd";
                           return name + (std::get<1>(p.param) ? "Passive" : "Active");
                         });

}  // namespace
