// Opening and closing the session: the logon that makes the control
// connection, the window's connect button and title that follow it, and the
// one place where a session's sockets are closed for the window.
#pragma once

#include <string>

#include "platform/winsock.h"

struct SessionProfile;

// Logs on with the profile (retried as the profile says when `withRetries`),
// shows the connect button as "&Close" and changes to `remoteDir` when one is
// given; the control socket, -1 when the logon failed.
winsock::SOCKET OpenSession(SessionProfile& profile, bool withRetries, const std::string& remoteDir);

// The part of closing that the abort path shares: unless a close is already
// running (false), the data sockets closed, QUIT sent and the control socket
// closed, and the caption and the connect button back to unconnected.
bool CloseConnectionOnce();
