// Filling the remote pane: the directory from PWD, the identification of the
// server, the listing from the cache or from LIST over a data connection, and
// the parse into the remote directory and file lists.
#pragma once

#include <cstddef>
#include <string>

#include "platform/winsock.h"

// currentRemoteDir keeps at most this many characters of the PWD reply.
constexpr std::size_t kMaxRemoteDir = 250;

// The remote file mask, sent after LIST; empty lists everything.

// Shows the current remote directory, from the cache when it was listed
// before in this connection. Returns 0.
int FetchRemoteListing();
// The same, but always lists again and overwrites the cached file. Returns 0.
int RefreshRemoteListing();
// Receives a LIST or NLST command's output into listingFile in type A, as a
// quiet transfer. 2 for a complete listing, the server's class when it
// failed the listing, 0 when no listing came.
int ReceiveListing(winsock::SOCKET s, const std::string& command);

// The directory in a PWD reply: at most kMaxRemoteDir characters after its
// first double quote (or, without one, its first single quote), cut at the
// next double quote (or, without one, the next single quote);
// "undecipherable" when the reply holds no quote.
std::string DirectoryFromPwdReply(const char* reply);
