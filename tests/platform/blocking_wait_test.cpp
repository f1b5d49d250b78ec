// Blocking calls hand their wait to the installed blocking wait, which runs
// the program's events (here: a hook and timers on a manual clock) and can be
// cancelled from inside them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "ftp/control_connection.h"
#include "platform/blocking_wait.h"
#include "platform/timer_service.h"
#include "platform/winsock.h"

using namespace winsock;

namespace {

// Two connected ends, both non-blocking, so an empty read returns at once and the waiting is left
// to the installed wait. The destructor closes both descriptors; a copy would close them a second
// time.
struct SocketPair {
  int a = -1, b = -1;
  SocketPair() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds);
    a = fds[0];
    b = fds[1];
  }
  ~SocketPair() {
    ::close(a);
    ::close(b);
  }
};

// Installs the wait and timers for one scope. Declare it after the objects it points to: it is
// then destroyed first, and the globals are cleared before those objects die.
struct Installed {
  Installed(BlockingWait* w, platform::TimerService* t) {
    InstallBlockingWait(w);
    platform::InstallTimerService(t);
  }
  ~Installed() {
    InstallBlockingWait(nullptr);
    platform::InstallTimerService(nullptr);
  }
};

}  // namespace

// The data is sent only on the third run of the hook, so the recv can succeed only if the hook
// keeps running while it waits.
TEST(BlockingWait, RunsTheHookWhileARecvWaitsAndDeliversTheData) {
  SocketPair pair;
  int hookRuns = 0;
  PollBlockingWait wait([&] {
    if (++hookRuns == 3) ::send(pair.b, "hi", 2, 0);
  }, 1);
  Installed installed(&wait, nullptr);
  // Zeroed so that the two bytes received end in a terminator for the string comparison.
  char buf[8] = {};
  EXPECT_EQ(recv(pair.a, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "hi");
  EXPECT_GE(hookRuns, 3);
  EXPECT_FALSE(WSAIsBlocking());
}

TEST(BlockingWait, CancelFromInsideTheHookEndsTheCallWith10004) {
  SocketPair pair;
  bool sawBlocking = false;
  PollBlockingWait wait([&] {
    sawBlocking = WSAIsBlocking();
    EXPECT_EQ(WSACancelBlockingCall(), 0);
  }, 1);
  Installed installed(&wait, nullptr);
  char buf[8];
  EXPECT_EQ(recv(pair.a, buf, sizeof buf), SOCKET_ERROR);
  // Read before the next cancel, which sets its own error.
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  EXPECT_TRUE(sawBlocking);
  EXPECT_EQ(WSACancelBlockingCall(), SOCKET_ERROR) << "nothing waits any more";
  EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
}

// The hook runs inside the outer recv and tries another on a second pair. The refusal makes inner
// SOCKET_ERROR, which is not 0, so later runs skip the block; the byte sent then ends the outer
// call.
TEST(BlockingWait, ASecondBlockingCallInsideTheWaitIsRefused) {
  SocketPair pair, other;
  int inner = 0;
  PollBlockingWait wait([&] {
    char c;
    if (inner == 0) {
      inner = recv(other.a, &c, 1);
      EXPECT_EQ(WSAGetLastError(), WSAEINPROGRESS);
      ::send(pair.b, "x", 1, 0);
    }
  }, 1);
  Installed installed(&wait, nullptr);
  char c;
  EXPECT_EQ(recv(pair.a, &c, 1), 1);
  EXPECT_EQ(inner, SOCKET_ERROR);
}

// Each slice moves the clock by 5000, exactly one timer period, so ticks and slices stay in step:
// the 13th tick cancels the recv with the clock at 65000.
TEST(BlockingWait, TimersOfTheManualClockFireBetweenSlices) {
  SocketPair pair;
  platform::ClockTimerService clock(platform::ClockTimerService::Clock::Manual);
  int ticks = 0;
  PollBlockingWait wait([&] { clock.advance(5000); }, 1);
  Installed installed(&wait, &clock);
  clock.setTimer(20, 5000, [&] {
    if (++ticks == 13) WSACancelBlockingCall();
  });
  char c;
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  EXPECT_EQ(ticks, 13);
  EXPECT_EQ(clock.tickCount(), 13u * 5000u);
}

TEST(TimerService, KilledTimerStopsAndRestartCountsFromNow) {
  platform::ClockTimerService clock(platform::ClockTimerService::Clock::Manual);
  int a = 0;
  clock.setTimer(1, 100, [&] { ++a; });
  // Ticks fall at 100 and 200; the remaining 50 are lost on the restart. Had they been kept, a
  // tick would come at 300 and the step to 349 would show it.
  clock.advance(250);
  EXPECT_EQ(a, 2);
  clock.setTimer(1, 100, [&] { ++a; });  // restarted at 250: next tick at 350
  clock.advance(99);
  EXPECT_EQ(a, 2);
  clock.advance(1);
  EXPECT_EQ(a, 3);
  clock.killTimer(1);
  clock.advance(1000);
  EXPECT_EQ(a, 3);
  EXPECT_FALSE(clock.isRunning(1));
}

TEST(Winsock, ErrnoMapsToWinsockNumbers) {
  SOCKET s = winsock::socket(AF_INET_, SOCK_STREAM_, 0);
  ASSERT_GE(s, 0);
  SockAddrIn to{AF_INET_, htons(1), winsock::inet_addr("127.0.0.1")};  // nothing listens on port 1
  EXPECT_EQ(connect(s, to), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
  closesocket(s);
  // The second close must follow directly, since a socket opened in between could take over the
  // same number.
  EXPECT_EQ(closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  EXPECT_EQ(winsock::inet_addr("1.2.3.4"), winsock::inet_addr("1.2.3.4"));
  EXPECT_EQ(winsock::inet_addr("no.such"), INADDR_NONE_);
  EXPECT_EQ(winsock::inet_ntoa(winsock::inet_addr("10.0.0.1")), "10.0.0.1");
}

// A command that finds the connection busy waits for events; on the polling
// wait each one is a slice of sleep and a run of the hook, until the call in
// progress ends (the command goes out) or a cancel comes (it does not).
TEST(BlockingWait, ACommandWaitsForTheConnectionUntilItIsFreeOrCancelled) {
  struct Case {
    const char* name;
    bool cancel;
    // A command that goes out returns its length with the line end: 4 for NOOP plus 2 for CR LF.
    int result;
  };
  for (const Case& c : {Case{"freed", false, 6}, Case{"cancelled", true, -1}}) {
    SCOPED_TRACE(c.name);
    SocketPair pair;
    ResetControlConnection();
    control.busyCount = 1;
    int hookRuns = 0;
    PollBlockingWait wait([&] {
      // Two runs leave the connection busy and the third ends the wait, so exactly 3 runs show
      // that the command neither gave up early nor waited on.
      if (++hookRuns < 3) return;
      if (c.cancel)
        control.cancelFlag = 1;
      else
        control.busyCount = 0;
    }, 1);
    Installed installed(&wait, nullptr);
    std::string command = "NOOP";
    EXPECT_EQ(SendCommandLine(pair.a, command), c.result);
    EXPECT_EQ(hookRuns, 3);
    char sent[8] = {};
    // This end is non-blocking too, so when nothing was sent the read gives -1 instead of hanging.
    EXPECT_EQ(::recv(pair.b, sent, sizeof sent, 0), c.cancel ? -1 : 6);
    // The control state is global and would carry over into the next case.
    ResetControlConnection();
  }
}
