// The other parsers of server text: the control connection's reply reader
// (bytes arriving over a socket pair in chunks of every size), the PASV
// address parser, and the expected-size reader of the progress display.
//
// Input: byte 0 picks the chunk size (1 to 256) and bit 0 of byte 1 turns
// VERBOSE on; the rest is what the server sends.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "platform/blocking_wait.h"
#include "transfer/data_connection.h"
#include "transfer/transfer_progress.h"

namespace {

// Feeds the next chunk whenever the reader would wait, and closes the
// server's end when everything was sent, so no read waits on the clock.
struct ChunkFeeder {
  int serverEnd = -1;
  const char* data = nullptr;
  size_t left = 0;
  size_t chunk = 1;

  void feed() {
    if (serverEnd < 0) return;
    if (left == 0) {
      ::close(serverEnd);
      serverEnd = -1;
      return;
    }
    size_t n = std::min(left, chunk);
    ssize_t sent = ::send(serverEnd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) {
      ::close(serverEnd);
      serverEnd = -1;
      return;
    }
    data += sent;
    left -= static_cast<size_t>(sent);
  }
};

ChunkFeeder feeder;
winsock::PollBlockingWait feedingWait([] { feeder.feed(); }, 0);

void ReadEveryReply(const char* text, size_t length, size_t chunk) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
  feeder = ChunkFeeder{fds[1], text, length, chunk};
  winsock::InstallBlockingWait(&feedingWait);
  ResetControlConnection();
  // Every reply read ends in one of the ways the reader allows.
  for (int replies = 0; replies < 100000; ++replies) {
    control.lastReplyCode = 0;
    int replyClass = ReadReply(fds[0]);
    if (replyClass < 0 || replyClass > 5) __builtin_trap();
    if (control.busyCount != 0) __builtin_trap();
    if (std::strlen(control.replyLine) > 1023) __builtin_trap();
    if (control.cancelFlag) break;  // the server's end closed: 421
  }
  winsock::InstallBlockingWait(nullptr);
  if (feeder.serverEnd >= 0) ::close(feeder.serverEnd);
  ::close(fds[0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t chunk = static_cast<size_t>(data[0]) + 1;
  settings.VERBOSE = data[1] & 1;
  const char* text = reinterpret_cast<const char*>(data + 2);
  const size_t length = size - 2;

  ReadEveryReply(text, length, chunk);

  std::string_view line(text, length);
  PasvAddress pasv = ParsePasvReply(line);
  if (pasv.count < 0 || pasv.count > 6) __builtin_trap();
  if (pasv.result == PasvAddress::Ok && pasv.count != 6) __builtin_trap();

  // A size is never past what a signed 64-bit file offset holds.
  ByteCount expected = ExpectedSizeFromInfo(line);
  if (expected > static_cast<ByteCount>(INT64_MAX)) __builtin_trap();
  return 0;
}
