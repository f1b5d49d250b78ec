// The program's Qt blocking wait: while a socket call waits, Qt timers fire
// and a cancel arriving from one of them ends the call with 10004.
#include "ui/qt_event_wait.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "ftp/control_connection.h"
#include "platform/winsock.h"

using namespace winsock;

namespace {
struct Pair {
  int a, b;
  Pair() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds);
    a = fds[0];
    b = fds[1];
  }
  ~Pair() {
    ::close(a);
    ::close(b);
  }
};
}  // namespace

class QtBlockingWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBlockingWait(&wait);
    platform::InstallTimerService(&timers);
  }
  void TearDown() override {
    InstallBlockingWait(nullptr);
    platform::InstallTimerService(nullptr);
  }
  QtBlockingWait wait;
  QtTimerService timers;
};

TEST_F(QtBlockingWaitTest, TimerFiresAndCancelEndsTheWaitingRecv) {
  Pair pair;
  int ticks = 0;
  // A tick of the service's timer, as the reply timer's would come.
  timers.setTimer(20, 5, [&] {
    if (++ticks == 3) {
      EXPECT_TRUE(WSAIsBlocking());
      WSACancelBlockingCall();
    }
  });
  char c;
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  EXPECT_EQ(ticks, 3);
  timers.killTimer(20);
}

// The reply timer is set again and killed from inside its own tick.
TEST_F(QtBlockingWaitTest, ATickMaySetItsOwnTimerAgainOrKillIt) {
  Pair pair;
  int first = 0, second = 0;
  timers.setTimer(20, 5, [&] {
    ++first;
    timers.setTimer(20, 5, [&] {
      ++second;
      timers.killTimer(20);
      EXPECT_FALSE(timers.isRunning(20));
      WSACancelBlockingCall();
    });
    EXPECT_TRUE(timers.isRunning(20));
  });
  char c;
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(timers.isRunning(20));
  // Killed, it stays quiet; set again, it ticks.
  QTimer::singleShot(40, [] { WSACancelBlockingCall(); });
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(second, 1);
  timers.setTimer(20, 5, [&] {
    ++second;
    WSACancelBlockingCall();
  });
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(second, 2);
  timers.killTimer(20);
}

TEST_F(QtBlockingWaitTest, DataArrivingWakesTheWaitAndOtherEventsRun) {
  Pair pair;
  bool otherRan = false;
  QTimer::singleShot(1, [&] { otherRan = true; });
  QTimer::singleShot(20, [&] { ::send(pair.b, "ok", 2, 0); });
  char buf[4] = {};
  EXPECT_EQ(recv(pair.a, buf, sizeof buf), 2);
  EXPECT_STREQ(buf, "ok");
  EXPECT_TRUE(otherRan);
}

TEST_F(QtBlockingWaitTest, AfterQuitEveryWaitCountsAsCancelled) {
  Pair pair;
  QTimer::singleShot(1, [] { QCoreApplication::exit(0); });
  char c;
  EXPECT_EQ(recv(pair.a, &c, 1), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEINTR);
  // The quit holds until the application's own loop has run and ended; end
  // it here, or every wait of the tests after this one is cancelled too.
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  QTimer::singleShot(20, [&] { ::send(pair.b, "x", 1, 0); });
  EXPECT_EQ(recv(pair.a, &c, 1), 1);
}

namespace {
std::chrono::microseconds ThreadCpuTime() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}
}  // namespace

// A command that finds the connection busy waits in the event loop for the
// call holding it to end; a wait that polls burns a processor all the while.
TEST_F(QtBlockingWaitTest, CommandWaitingForTheConnectionSleepsUntilItIsFree) {
  using namespace std::chrono;
  Pair pair;
  ResetControlConnection();
  control.busyCount = 1;  // the call in progress, ended by a later event
  QTimer::singleShot(300, [] { control.busyCount = 0; });
  std::string command = "NOOP";
  auto cpuBefore = ThreadCpuTime();
  auto start = steady_clock::now();
  EXPECT_EQ(SendCommandLine(pair.a, command), 6);
  auto waited = duration_cast<microseconds>(steady_clock::now() - start);
  auto cpu = ThreadCpuTime() - cpuBefore;
  char sent[8] = {};
  EXPECT_EQ(::recv(pair.b, sent, sizeof sent, 0), 6);
  EXPECT_STREQ(sent, "NOOP\r\n");
  EXPECT_GE(waited, milliseconds(250));
  EXPECT_LT(cpu, waited / 4) << "CPU " << cpu.count() << " us in a wait of " << waited.count() << " us";
  ResetControlConnection();
}
