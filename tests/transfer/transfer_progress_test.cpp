/*
 * Checks how a transfer's progress is worked out and shown. Pure functions read the expected size
 * from the server's reply and turn byte counts into a percentage, a bar width and a closing
 * report; tables cover their limits. The display tests install a recording view and compare its
 * calls in order. ShowTransferDialog sets up the shared transferProgress state,
 * UpdateTransferProgress draws from it, and closing keeps the dialog's place for the next opening.
 * settings.HASH and the quiet flag decide between the dialog and the main window's field, and a
 * close by the user reaches the engine through control.cancelFlag.
 */
#include "transfer/transfer_progress.h"

#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "platform/winsock.h"
#include "tests/support/engine_fixture.h"
#include "core/prompts.h"

namespace {

// Records what the engine asked the view to show, one line per call.
struct RecordingView : NullProgressPort {
  std::vector<std::string> calls;
  // The place the view claims to have. Closing saves it, and it differs from the zeros passed at a
  // first opening, so a test can tell a remembered place from none.
  DialogRect at{300, 200, 585, 293};
  bool open = false;

  static std::string rectText(const DialogRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
  }
  void openDialog(int direction, const DialogRect& where) override {
    open = true;
    calls.push_back("open " + std::to_string(direction) + " at " + rectText(where));
  }
  void closeDialog() override {
    open = false;
    calls.push_back("close");
  }
  bool isOpen() const override { return open; }
  DialogRect dialogRect() const override { return at; }
  void setInfoText(std::string_view t) override { calls.push_back("info " + std::string(t)); }
  void setByteCount(std::string_view t) override { calls.push_back("count " + std::string(t)); }
  void setBarShown(bool shown) override { calls.push_back(shown ? "bar shown" : "bar static"); }
  void setBar(uint16_t percent, std::string_view t) override {
    calls.push_back("bar " + std::to_string(percent) + " " + std::string(t));
  }
  // Kept apart from calls, so a test can show that the main window's field was used and the dialog
  // left alone.
  std::vector<std::pair<int, std::string>> fields;
  void setProgressField(int direction, std::string_view text) override {
    fields.emplace_back(direction, std::string(text));
  }
};


class TransferProgressTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallProgressPort(&view);
  }
  void TearDown() override {
    // The engine points at the view member, so the pointer is withdrawn before the fixture goes.
    InstallProgressPort(nullptr);
    EngineTest::TearDown();
  }
  // Hands over the calls so far and leaves the list empty, so the next comparison sees only what
  // came after.
  std::vector<std::string> takeCalls() { return std::exchange(view.calls, {}); }

  RecordingView view;
};

using Calls = std::vector<std::string>;
constexpr const char* kBigZip = "150 Opening BINARY mode data connection for big.zip (123456 bytes).";

TEST(ExpectedSize, ReadFromTheInfoText) {
  // 0 stands for an unknown size. "k" and "KB" multiply by 1024, so 12 gives 12288, while "Kbytes"
  // leaves the number as it is. The largest result is 2^63 - 1: 9007199254740991 k is 2^63 - 1024
  // and still fits, one more k reaches 2^63 and gives 0. In "a(1).zip (500 bytes)" the bracket in
  // the file name is passed over.
  const std::pair<const char*, ByteCount> cases[] = {
      {kBigZip, 123456},
      {"150 Opening data connection (12 KB)", 12288},
      {"150 Opening ASCII mode data connection for /bin/ls.", 0},
      {"150 Opening data connection for x (12 Kbytes)", 12},
      {"150 x (12k)", 12288},
      {"150 x (1234 BYTES)", 1234},
      {"150 Opening data connection for a(1).zip (500 bytes)", 500},
      {"150 Opening data connection for x (7 bytes) now", 7},
      {"150 Opening data connection for (no size)", 0},
      {"150 Sending (bytes", 0},
      {"Sending BINARY file /home/u/a.bin (1000 bytes)", 1000},
      {"150 x (-5 bytes)", 0},
      {"150 x (2147483647 bytes)", 2147483647},
      {"150 x (2147483648 bytes)", 2147483648u},
      {"150 Opening BINARY mode data connection for big.iso (4831838208 bytes).", 4831838208u},
      {"150 x (9223372036854775807 bytes)", 9223372036854775807u},
      {"150 x (9223372036854775808 bytes)", 0},  // past what any count holds
      {"150 x (2097152 k)", 2147483648u},
      {"150 x (9007199254740991 k)", 9223372036854774784u},
      {"150 x (9007199254740992 k)", 0},
      {"", 0},
  };
  for (auto [text, size] : cases) EXPECT_EQ(ExpectedSizeFromInfo(text), size) << text;
}

TEST(Percentage, WithoutOverflowForAnySize) {
  struct Case {
    ByteCount bytes;
    ByteCount expected;
    uint16_t percent;
  };
  // The result is rounded down, so one byte short of 2147483647 is still 99. An unknown size of 0
  // gives 0 and avoids the division. More bytes than expected go past 100, up to the 65535 that
  // sixteen bits hold.
  const Case cases[] = {
      {61728, 123456, 50},
      {0, 100, 0},
      {5, 0, 0},
      {150, 100, 150},
      {21474837, 21474837, 100},  // n times 100 is past 2^31 here
      {1073741824, 2147483647, 50},
      {2147483646, 2147483647, 99},
      {2147483647, 2147483647, 100},
      {4294967295u, 2147483647, 200},
      {4294967295u, 1, 65535},
      {2415919104u, 4831838208u, 50},  // above 4 GiB
      {4831838208u, 4831838208u, 100},
      {18446744073709551615u, 18446744073709551615u, 100},  // n times 100 wraps here
  };
  for (const Case& c : cases)
    EXPECT_EQ(PercentDone(c.bytes, c.expected), c.percent) << c.bytes << " of " << c.expected;
}

TEST(Bar, FillsInWholeHundredthsOfItsWidth) {
  // A hundredth is the width divided by 100 without remainder: 273 gives 2 pixels per percent, so
  // 50 % fills 100 and a full bar 200. Above 100 % the fill stops there. A width of 99 has no
  // whole pixel per percent and stays empty.
  const std::tuple<int, uint16_t, int> cases[] = {
      {273, 0, 0},   {273, 1, 2},     {273, 50, 100}, {273, 99, 198},
      {273, 100, 200}, {273, 150, 200}, {99, 50, 0},   {0, 100, 0},
  };
  for (auto [width, percent, filled] : cases)
    EXPECT_EQ(BarFillWidth(width, percent), filled) << width << " at " << percent;
  EXPECT_EQ(BarWidth(273), 200);
  EXPECT_EQ(BarWidth(-4), 0);
}

TEST(Statistics, LineAsWorded) {
  struct Case {
    const char* verb;
    ByteCount bytes;
    // Tick counts in milliseconds. Unsigned subtraction carries across the wrap: 900 - 4294967196
    // is 1000 in 32 bits. A span that is zero or under a tenth of a second is reported as 0.1
    // secs, which also keeps the rate from dividing by zero.
    uint32_t start, end;
    int failed;
    const char* line;
  };
  // Up to 10000 bits per second the rate is given in bits, above that in Kbytes of 1024: 1250
  // bytes in a second are exactly 10000 bits, while 1251 bytes make 10008 and appear as 1251 /
  // 1024 = 1.22 Kbytes. A failed transfer still gets its full count and rate.
  const Case cases[] = {
      {"Received", 102400, 0, 2000, 0,
       "Received 102400 bytes in 2.0 secs, (50.00 Kbytes/sec), transfer succeeded"},
      {"Received", 500, 0, 1000, 0,
       "Received 500 bytes in 1.0 secs, (4000.00 bits/sec), transfer succeeded"},
      {"Received", 0, 5, 5, 0, "Received 0 bytes in 0.1 secs, (0.00 bits/sec), transfer succeeded"},
      {"Received", 100, 1000, 1050, 0,
       "Received 100 bytes in 0.1 secs, (8000.00 bits/sec), transfer succeeded"},
      {"Transmitted", 1000, 0, 1000, 1,
       "Transmitted 1000 bytes in 1.0 secs, (8000.00 bits/sec), transfer failed"},
      {"Received", 1250, 0, 1000, 0,
       "Received 1250 bytes in 1.0 secs, (10000.00 bits/sec), transfer succeeded"},
      {"Received", 1251, 0, 1000, 0,
       "Received 1251 bytes in 1.0 secs, (1.22 Kbytes/sec), transfer succeeded"},
      // Kilobytes with their fraction: whole ones would give 0.00 here.
      {"Received", 191, 0, 100, 0,
       "Received 191 bytes in 0.1 secs, (1.87 Kbytes/sec), transfer succeeded"},
      // The tick count wraps at 32 bits.
      {"Received", 500, 4294967196u, 900, 0,
       "Received 500 bytes in 1.0 secs, (4000.00 bits/sec), transfer succeeded"},
      // Eight times 512 MB is 2^32: the rate must not wrap to zero.
      {"Received", 536870912, 0, 1000, 0,
       "Received 536870912 bytes in 1.0 secs, (524288.00 Kbytes/sec), transfer succeeded"},
      {"Received", 4194304000u, 0, 8000, 0,
       "Received 4194304000 bytes in 8.0 secs, (512000.00 Kbytes/sec), transfer succeeded"},
      // The whole count above 4 GiB, not what is left of it in 32 bits.
      {"Received", 4831838208u, 0, 9000, 0,
       "Received 4831838208 bytes in 9.0 secs, (524288.00 Kbytes/sec), transfer succeeded"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatTransferReport(c.verb, c.bytes, c.start, c.end, c.failed), c.line);
}

TEST_F(TransferProgressTest, ReportLogsTheLineAndForgetsTheSize) {
  transferProgress.expectedSize = 123456;
  ReportTransfer("Received", 500, 0, 1000, 0);
  EXPECT_EQ(logLines().back(), "Received 500 bytes in 1.0 secs, (4000.00 bits/sec), transfer succeeded");
  // The report ends the transfer, so the size is cleared; otherwise a next transfer without a
  // stated size would be measured against this one.
  EXPECT_EQ(transferProgress.expectedSize, 0);
}

TEST_F(TransferProgressTest, DialogShowsCountAndBar) {
  ShowTransferDialog(kReceiving, kBigZip);
  // Direction 2 is receiving and 1 sending. The rectangle is all zeros because no dialog has been
  // closed yet, so there is no place to return to.
  EXPECT_EQ(takeCalls(), (Calls{"open 2 at 0,0,0,0", std::string("info ") + kBigZip, "bar shown"}));
  EXPECT_TRUE(transferProgress.transferDialog);
  EXPECT_EQ(transferProgress.expectedSize, 123456);

  UpdateTransferProgress(0);
  // Half of 123456, hence 50 %. The call before it passed 0, which shows as an empty count and
  // draws no bar, since the percentage has not moved from 0.
  UpdateTransferProgress(61728);
  UpdateTransferProgress(61729);  // still 50 %: the bar is not drawn again
  UpdateTransferProgress(123456);
  UpdateTransferProgress(246912);
  // The count is written on every call here, but the bar only when the whole percentage changes.
  // Twice the expected size gives 200 %: the figure is not capped, although the fill is.
  EXPECT_EQ(takeCalls(), (Calls{"count ", "count 61728", "bar 50 50%", "count 61729", "count 123456",
                                "bar 100 100%", "count 246912", "bar 200 200%"}));
  EXPECT_EQ(transferProgress.percentDone, 200);
  EXPECT_EQ(transferProgress.barText, "200%");
  EXPECT_EQ(transferProgress.shownCount, "246912");
}

TEST_F(TransferProgressTest, NoSizeNoBar) {
  const std::string info = "150 Opening ASCII mode data connection for /bin/ls.";
  ShowTransferDialog(kReceiving, info);
  UpdateTransferProgress(4096);
  // Without a size there is nothing to take a percentage of, so the bar stays static and only the
  // count moves.
  EXPECT_EQ(takeCalls(), (Calls{"open 2 at 0,0,0,0", "info " + info, "bar static", "count 4096"}));
  EXPECT_EQ(transferProgress.expectedSize, 0);
}

TEST_F(TransferProgressTest, ReopensWhereItWasClosedWithoutCancelling) {
  ShowTransferDialog(kReceiving, kBigZip);
  CloseTransferDialog();
  EXPECT_FALSE(transferProgress.transferDialog);
  // This is what turns the later update into a no-op. The engine's own close must also leave
  // cancelFlag at 0, as only a close by the user cancels.
  EXPECT_EQ(transferProgress.progressText, ProgressTarget::None);
  EXPECT_EQ(control.cancelFlag, 0);

  takeCalls();
  UpdateTransferProgress(100);  // nothing shows a count any more
  CloseTransferDialog();        // and closing twice is harmless
  ShowTransferDialog(kSending, kBigZip);
  EXPECT_EQ(takeCalls().front(), "open 1 at 300,200,585,293");
  view.at = {10, 20, 295, 113};  // the user moved it
  CloseTransferDialog();
  ShowTransferDialog(kSending, kBigZip);
  // Index 0 is the "close" from the call before, since the list was emptied above; the opening
  // comes second and uses the place to which the dialog had been moved.
  EXPECT_EQ(takeCalls().at(1), "open 1 at 10,20,295,113");
}

TEST_F(TransferProgressTest, EveryUserCloseCancels) {
  for (int button : {0, 1, 2}) {
    // The flag stays set after a cancel, so it is cleared first; otherwise the later rounds would
    // pass without testing anything.
    control.cancelFlag = 0;
      ShowTransferDialog(kReceiving, kBigZip);
    TransferDialogClosing(button);
    EXPECT_EQ(control.cancelFlag, 1) << button;
    EXPECT_FALSE(transferProgress.transferDialog);
    EXPECT_FALSE(view.open);
    // 200 is the top edge of the view's rectangle: a close by the user saves the place as well.
    EXPECT_EQ(transferProgress.savedDialogRect.top, 200);
  }
}

TEST_F(TransferProgressTest, CloseDuringABlockingCallCancelsIt) {
  // The dialog opens only with HASH on, and there must be one to close.
  settings.HASH = 1;
  ShowTransferDialog(kReceiving, kBigZip);
  winsock::SOCKET listener = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 0);
  // Port 0 lets the system pick a free one. Nobody connects to it, so the accept below can end
  // only by being cancelled.
  winsock::SockAddrIn local{winsock::AF_INET_, 0, winsock::inet_addr("127.0.0.1")};
  ASSERT_EQ(winsock::bind(listener, local), 0);
  ASSERT_EQ(winsock::listen(listener, 1), 0);
  bool blocking = false;
  // Runs inside the wait of the blocking call, where a click on the dialog would be handled. The
  // lambda captures by reference, so blocking has to outlive the accept.
  onEachWait([&] {
    blocking = winsock::WSAIsBlocking();
    TransferDialogClosing(kAbortDialogButton);
  });
  EXPECT_EQ(winsock::accept(listener, nullptr), -1);
  // WSAEINTR is Winsock's code for a blocking call that was cancelled, so the caller can tell this
  // from a network error.
  EXPECT_EQ(winsock::WSAGetLastError(), winsock::WSAEINTR);
  EXPECT_TRUE(blocking);
  EXPECT_EQ(control.cancelFlag, 1);
  winsock::closesocket(listener);
}

TEST_F(TransferProgressTest, WithHashOffTheMainWindowFieldCounts) {
  settings.HASH = 0;
  UpdateTransferProgress(5);  // no display open yet
  ShowTransferDialog(kReceiving, kBigZip);
  UpdateTransferProgress(61728);
  UpdateTransferProgress(0);
  ShowTransferDialog(kSending, kBigZip);
  UpdateTransferProgress(7);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_FALSE(transferProgress.transferDialog);
  using Fields = std::vector<std::pair<int, std::string>>;
  // The 5 is missing because nothing had been opened to show it. A count of 0 clears the field,
  // and the second ShowTransferDialog moves the counting to direction 1.
  EXPECT_EQ(view.fields, (Fields{{2, "61728"}, {2, ""}, {1, "7"}}));
}

// A quiet transfer (a listing) counts in the main window's field with HASH on.
TEST_F(TransferProgressTest, AQuietTransferCountsInTheMainWindowField) {
  settings.HASH = 1;
  ShowTransferDialog(kReceiving, kBigZip, true);
  // More than 32 bits can hold (4294967295), so a count narrowed on its way to the field would
  // show a different number.
  UpdateTransferProgress(4831838208u);
  EXPECT_TRUE(view.calls.empty());
  EXPECT_FALSE(transferProgress.transferDialog);
  using Fields = std::vector<std::pair<int, std::string>>;
  EXPECT_EQ(view.fields, (Fields{{2, "4831838208"}}));
}

TEST_F(TransferProgressTest, SoundsFollowBellUnlessQuiet) {
  settings.BELL = 1;
  SoundTransferDone(true);
  SoundTransferWarning(true);
  SoundTransferDone();
  SoundTransferWarning();
  settings.BELL = 0;
  SoundTransferDone();
  SoundTransferWarning();
  // Of the six calls only the two in the middle sound: the first two are quiet despite BELL, and
  // the last two come with BELL off. A finished transfer beeps with 0, a warning with
  // MB_ICONEXCLAMATION.
  EXPECT_EQ(fake.beeps, (std::vector<unsigned>{0, MB_ICONEXCLAMATION}));
}

}  // namespace
