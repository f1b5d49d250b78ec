// The data connection of a transfer or a listing: actively, by listening on a
// local port announced with PORT (or EPRT) and accepting the server's
// connection, or passively, by connecting to the port that the PASV (or
// EPSV) reply names. Either way the data connection goes to the control
// connection's server and no other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ftp/control_connection.h"

// The address a PASV reply names. `start` is the text the six numbers were
// read from (the reply cut at its first ")"), for the log.
struct PasvAddress {
  enum Result { Ok, NoNumbers, BadAddress };
  Result result = NoNumbers;
  uint32_t numbers[6] = {};
  int count = 0;          // numbers read
  std::string host;       // "%u.%u.%u.%u" from the first four
  uint16_t port = 0;      // fifth modulo 256, times 256, plus sixth, in 16 bits
  std::string start;
};

// Reads the address from the last line of a PASV reply: behind its first "(",
// or without one from the first digit at or behind the fifth character; six
// decimal numbers separated by commas, blanks allowed before each.
PasvAddress ParsePasvReply(std::string_view line);
// The port of an EPSV reply (RFC 2428): the first line holding the form
// "(|||port|)", any printable delimiter but a digit, and nothing else in the
// parentheses; nothing when no line has it.
std::optional<uint16_t> ParseEpsvReply(const Reply& reply);

// PORT and PASV can name IPv4 addresses only.
bool ControlIsIpv6(SOCKET controlSocket);

// Listens on a new socket, announces it with PORT on the control socket and
// returns it, or -1. localAddress becomes the listener's address. A refused
// PORT is logged and the listener still returned.
SOCKET OpenPortListener(SOCKET controlSocket);
// The same with EPRT, for either family: the listener is bound to the control
// connection's local address, which EPRT announces.
SOCKET OpenExtendedPortListener(SOCKET controlSocket);
// Waits (under the reply timer, one tick short of the session time-out, so
// that reading the server's answer after a failure still ends within it)
// for the server's connection on listenSocket, stores it in dataSocket and
// closes listenSocket. A peer other than the server is closed and logged and
// the wait goes on. 1 connected, 0 failed; *userCancelled tells a failure by
// the user's cancel from the time-out and other errors.
int AcceptDataConnection(bool* userCancelled = nullptr);
// PASV, then a connection to the port it names on the server's address.
// Returns the data socket, or -1.
SOCKET ConnectPassive(SOCKET controlSocket);
// EPSV, then a connection to the port it names on the server's address.
SOCKET ConnectExtendedPassive(SOCKET controlSocket);


