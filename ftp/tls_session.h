// FTP over TLS for one session: the profile's choice, AUTH TLS or TLS from
// the first byte on the control connection, the certificate decision, PBSZ
// and PROT, and the TLS layer on each data connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/session_profile.h"
#include "platform/tls_channel.h"
#include "platform/winsock.h"

struct SessionProfile;

struct TlsSessionState {
  std::unique_ptr<winsock::TlsContext> context;
  std::string host;         // as given, for the certificate checks of the data connections
  uint16_t port = 0;
  bool protectedData = false;  // PROT P was accepted: data connections in TLS
  std::string controlSha256;   // the control connection's certificate
  // The last TLS failure in words, for the message box; empty when none.
  std::string failure;
};
extern TlsSessionState tlsSession;
void ResetTlsSession();

// The control connection's TLS layer, or nullptr in plain FTP.
winsock::TlsChannel* ControlTls();

// TLS on the control connection of socket s, now: the handshake and the
// certificate decision. False when the logon must end (the reason logged and
// kept in tlsSession.failure).
bool StartControlTls(winsock::SOCKET s, const std::string& host, uint16_t port);
// After the greeting, by the profile's choice: AUTH TLS and the handshake.
// False when the logon must end.
bool NegotiateExplicitTls(winsock::SOCKET s, uint16_t choice, const std::string& host, uint16_t port);
// After logon on a TLS control connection: PBSZ 0 and PROT P, and from then
// on every data connection in TLS. False when the server refused and the
// profile requires TLS.
bool ProtectDataConnections(winsock::SOCKET s, uint16_t choice);

// The fingerprint kept for host and port ("AB:CD:..."), empty when none.
std::string KeptFingerprint(const std::string& host, uint16_t port);
void KeepFingerprint(const std::string& host, uint16_t port, const std::string& sha256);
