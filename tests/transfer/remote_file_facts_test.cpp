// Times of files beside a transfer: the FTP time form read and written, and
// "Keep file times" on the wire (MDTM after a receive, MFMT after a send).
#include "transfer/remote_file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/config_store.h"
#include "ftp/server_types.h"
#include "core/session_profile.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "transfer/receive.h"
#include "transfer/send.h"

namespace {

using namespace ftptest;

// Each accepted row is also formatted back and compared with its own first 14 characters, so a
// fraction may be read but is not written: "19700101000000.123" gives 0 and comes back as
// "19700101000000".
TEST(FtpTime, ReadAsUtcAndWrittenBack) {
  struct {
    const char* text;
    bool ok;
    int64_t seconds;
  } cases[] = {
      {"20240229123456", true, 1709210096},
      {"19700101000000.123", true, 0},
      {"20240230000000", false, 0},  // no 30th of February
      {"2024022912345", false, 0},
      {"2024022912345x", false, 0},
      {"20240229123456.", true, 1709210096},
      {"20241301000000", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1 because 0 is a real answer here: a parser that returned true without storing a
    // time would still fail the 1970 row.
    int64_t seconds = -1;
    EXPECT_EQ(ParseFtpTime(c.text, seconds), c.ok);
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds);
      EXPECT_EQ(FormatFtpTime(seconds), std::string(c.text).substr(0, 14));
    }
  }
}

class KeepFileTimes : public TransferWireTest {
 protected:
  void SetUp() override {
    TransferWireTest::SetUp();
    currentProfile.passive = 1;
    // Matches the 'I' of the requests below, so no TYPE command goes out and the scripts need no
    // step for it.
    control.lastTypeSent = 'I';
    serverCaps.mdtm = serverCaps.mfmt = Feature::Yes;
    path = dir + "/f.bin";
  }
  // Whole seconds since 1970, or -1 when the file cannot be read, which fails each comparison made
  // below.
  time_t ModifiedAt() {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
  }
  std::string path;
};

const Step kPasvOk{"PASV", {pasv()}};
const Step kRetr{"RETR f.bin", {reply("150 ok\r\n"), dataSend("abc"), dataClose(), reply("226 done\r\n")}};

TEST_F(KeepFileTimes, AReceivedFileTakesTheServersTime) {
  settings.KEEPTIME = 1;
  Serve({kPasvOk, kRetr, on("MDTM f.bin", "213 20240229123456\r\n")});
  DataTransferRequest request(TransferDirection::Receive, "RETR f.bin", path, 'I');
  ASSERT_TRUE(ReceiveToFile(control.controlSocket, request).succeeded());
  EXPECT_EQ(ModifiedAt(), 1709210096);
  EndServer();
}

// Off, or where MDTM answers no time: nothing is asked, or the time stays.
TEST_F(KeepFileTimes, OffOrNoTimeLeavesTheFileAlone) {
  // KEEPTIME is not set for this first receive, and the script has no MDTM step.
  Serve({kPasvOk, kRetr});
  DataTransferRequest request(TransferDirection::Receive, "RETR f.bin", path, 'I');
  ASSERT_TRUE(ReceiveToFile(control.controlSocket, request).succeeded());
  const time_t now = ModifiedAt();
  EXPECT_GT(now, 1709210096);
  EndServer();

  settings.KEEPTIME = 1;
  Serve({kPasvOk, kRetr, on("MDTM f.bin", "550 Could not get time.\r\n")});
  // Built anew because a transfer writes its results into the request.
  request = DataTransferRequest(TransferDirection::Receive, "RETR f.bin", path, 'I');
  ASSERT_TRUE(ReceiveToFile(control.controlSocket, request).succeeded());
  // Not EXPECT_GT: both receives can end within the same second.
  EXPECT_GE(ModifiedAt(), now);
  EXPECT_TRUE(LogHas(".*/f\\.bin: no time from the server, its time is left as it is"));
  EndServer();
}

TEST_F(KeepFileTimes, ASentFileGivesItsTimeWithMfmt) {
  settings.KEEPTIME = 1;
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // time is set; a later flush would move it to the present.
  std::ofstream(path, std::ios::binary) << "abc";
  // Access time first, then modification time; the second is the one MFMT must carry, as
  // 20240229123456.
  struct timespec times[2] = {{1709210096, 0}, {1709210096, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  Serve({kPasvOk,
         {"STOR f.bin", {reply("150 ok\r\n"), dataReceive(), reply("226 done\r\n")}},
         on("MFMT 20240229123456 f.bin", "213 Modify=20240229123456; f.bin\r\n")});
  DataTransferRequest request(TransferDirection::Send, "STOR f.bin", path, 'I');
  ASSERT_TRUE(SendFromFile(control.controlSocket, request).succeeded());
  EndServer();
}

}  // namespace
