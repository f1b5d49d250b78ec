/*
 * Passes bytes straight to winsock's calls on one socket.
 */
#include "platform/channel.h"

namespace winsock {

PlainChannel::~PlainChannel() {
  if (owns_ && socket_ != INVALID_SOCKET) closesocket(socket_);
}

int PlainChannel::send(const void* data, int length) { return winsock::send(socket_, data, length); }

int PlainChannel::recv(void* buffer, int length) { return winsock::recv(socket_, buffer, length); }

int PlainChannel::close() {
  if (socket_ == INVALID_SOCKET) return 0;
  int result = closesocket(socket_);
  // Forgotten even when closesocket failed, so neither a second close() nor the destructor closes
  // that number again.
  socket_ = INVALID_SOCKET;
  return result;
}

}  // namespace winsock
