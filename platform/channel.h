// A connection's byte stream: every byte of the control connection and of a
// data connection goes through one of these, so a layer such as TLS can sit on
// the socket without the reply reader, the logon or the data loops knowing.
// Calls block as winsock's calls do: a channel that cannot go on waits on its
// socket through the installed blocking wait, and a cancelled wait fails the
// call with WSAEINTR. Failures return SOCKET_ERROR with WSAGetLastError set.
// Channels stack: a layer such as TLS holds the channel beneath it and moves
// its bytes through that one, so the blocking and the socket stay below.
#pragma once

#include <memory>

#include "platform/winsock.h"

namespace winsock {

class Channel {
 public:
  virtual ~Channel() = default;
  // Bytes accepted (at least 1 of a non-empty request), or SOCKET_ERROR.
  virtual int send(const void* data, int length) = 0;
  // Bytes read, 0 at the peer's orderly end, or SOCKET_ERROR.
  virtual int recv(void* buffer, int length) = 0;
  // Ends the stream (a TLS channel sends its close notice first) and closes
  // the socket; the channel is then closed and socket() is INVALID_SOCKET.
  // The abort path closes while another call waits, when nothing may block:
  // what cannot be said then is left unsaid, and the socket is closed anyway.
  virtual int close() = 0;
  // The socket beneath, for waits, addresses and socket options.
  virtual SOCKET socket() const = 0;
  // True when bytes already read from the socket wait inside the channel (a
  // TLS record read whole), so a wait on the socket would not see them.
  virtual bool hasBuffered() const { return false; }
};

// The channel of a socket with nothing between: winsock's send and recv. It
// owns its socket and closes it when destroyed, unless it was Borrowed: then
// whoever made the socket closes it.
class PlainChannel final : public Channel {
 public:
  explicit PlainChannel(SOCKET s) : socket_(s) {}
  static PlainChannel Borrowed(SOCKET s) { return PlainChannel(s, false); }
  ~PlainChannel() override;
  PlainChannel(const PlainChannel&) = delete;
  PlainChannel& operator=(const PlainChannel&) = delete;
  int send(const void* data, int length) override;
  int recv(void* buffer, int length) override;
  int close() override;
  SOCKET socket() const override { return socket_; }

 private:
  PlainChannel(SOCKET s, bool owns) : socket_(s), owns_(owns) {}
  SOCKET socket_;
  bool owns_ = true;
};

}  // namespace winsock
