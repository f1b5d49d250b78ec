/*
 * Puts TLS on the control connection and then on the data connections, with the context, host,
 * certificate fingerprint and last failure shared in tlsSession. StartControlTls, called directly
 * or after AUTH TLS, shakes hands and settles trust; ProtectDataConnections needs that layer in
 * place and installs dataLayer as the factory for data channels. A wrapped data channel puts off
 * its handshake to the first send or recv, hands over the control channel for session reuse, and
 * is accepted only with the control connection's certificate.
 */
#include "ftp/tls_session.h"

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "platform/profile_file.h"
#include "ports/certificate_port.h"

using winsock::SOCKET;
using winsock::TlsChannel;
using winsock::TlsConnectResult;
using winsock::TlsStep;

TlsSessionState tlsSession;

namespace {

// An IPv6 address has colons of its own, so brackets keep the port apart: ::1 with port 990 gives
// [::1]:990, while example.org with port 21 gives example.org:21.
std::string certificateKey(const std::string& host, uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// The result is false in every case, so a caller can log the reason, keep it for the message box
// and give up in one return statement.
bool fail(const std::string& text) {
  LogLine(text.c_str());
  tlsSession.failure = text;
  return false;
}

// The context is made on first need and kept, so the data connections share the one the control
// connection was made with until ResetTlsSession drops it.
bool ensureContext() {
  if (tlsSession.context) return true;
  std::string error;
  tlsSession.context = winsock::TlsContext::Create(&error);
  if (!tlsSession.context) return fail("TLS handshake failed: " + error);
  return true;
}

std::string handshakeFailure(const TlsConnectResult& r) {
  std::string why = r.socketError ? WinsockErrorText(r.socketError) : r.error;
  return "TLS handshake failed: " + why;
}

// The decision about a certificate that does not verify: its fingerprint
// kept for this host and port, or the user's answer.
bool decideTrust(const TlsChannel& tls, const std::string& host, uint16_t port) {
  const winsock::TlsCertificate& cert = tls.peerCertificate();
  const std::string kept = KeptFingerprint(host, port);
  // An empty value means nothing was kept, so it must not count as a match; such a host goes on to
  // the question.
  if (!kept.empty() && kept == cert.sha256) {
    LogPrintf("TLS certificate of %s not verified (%s), trusted by its kept fingerprint", host.c_str(),
              tls.verifyError().c_str());
    return true;
  }
  std::string why = "TLS certificate verification failed for " + host + ": " + tls.verifyError();
  if (!kept.empty())
    why += "; the certificate has changed since it was trusted (kept fingerprint " + kept + ", now " +
           cert.sha256 + ")";
  LogLine(why.c_str());
  CertificateQuestion q{host, port, tls.verifyError(), cert.subject, cert.issuer, cert.notBefore,
                        cert.notAfter, cert.sha256, kept};
  switch (certificatePort().askTrust(q)) {
    case CertificateTrust::Always:
      // Stored under host and port, so the next logon there passes the comparison above without a
      // question as long as the certificate stays the same.
      KeepFingerprint(host, port, cert.sha256);
      LogPrintf("TLS certificate of %s trusted; fingerprint kept", host.c_str());
      return true;
    // Nothing is written, so a later logon with this certificate asks again.
    case CertificateTrust::Once:
      LogPrintf("TLS certificate of %s trusted for this session", host.c_str());
      return true;
    case CertificateTrust::Refuse:
      break;
  }
  // Set directly and not through fail(), because the text was already logged before the question.
  tlsSession.failure = why;
  return false;
}

// The TLS layer of a data connection. Its handshake waits for the first
// byte to move, since a server starts TLS on a data connection only once the
// transfer command has come (and, in the active way, accepted).
class DataTlsChannel final : public winsock::Channel {
 public:
  explicit DataTlsChannel(std::unique_ptr<winsock::Channel> plain) : plain_(std::move(plain)) {}
  int send(const void* data, int length) override {
    winsock::Channel* c = layer();
    return c ? c->send(data, length) : failed();
  }
  int recv(void* buffer, int length) override {
    winsock::Channel* c = layer();
    return c ? c->recv(buffer, length) : failed();
  }
  int close() override {
    if (tls_) return tls_->close();
    return plain_ ? plain_->close() : 0;
  }
  SOCKET socket() const override {
    if (tls_) return tls_->socket();
    return plain_ ? plain_->socket() : winsock::INVALID_SOCKET;
  }
  bool hasBuffered() const override { return tls_ && tls_->hasBuffered(); }

 private:
  static int failed() {
    // Callers see an ordinary socket failure, with an error code set for them to read after
    // SOCKET_ERROR.
    winsock::WSASetLastError(winsock::WSAECONNABORTED);
    return winsock::SOCKET_ERROR;
  }
  winsock::Channel* layer() {
    if (tls_) return tls_.get();
    if (tried_) return nullptr;
    // Marked before the attempt, so a failed handshake is final: later calls to send or recv fail
    // at once and do not start another on the same connection.
    tried_ = true;
    TlsChannel* control = ControlTls();
    if (!control || !tlsSession.context || !plain_) return nullptr;
    TlsConnectResult r;
    // The control channel is passed along so that its TLS session can be resumed; some servers
    // insist on this for data connections.
    tls_ = TlsChannel::Connect(plain_, *tlsSession.context, tlsSession.host, control, &r);
    if (!tls_) {
      fail(handshakeFailure(r) + " (data connection)");
      return nullptr;
    }
    // The data connection must come from the server the control connection trusts.
    if (tls_->peerCertificate().sha256 != tlsSession.controlSha256) {
      fail("TLS verification failed: the data connection's certificate is not the control connection's");
      tls_->close();
      return nullptr;
    }
    // A session that was not resumed is only logged; the channel is up and the transfer goes on.
    if (r.failedStep == TlsStep::SessionReuse)
      LogLine("TLS data-connection reuse failed: the server did not resume the control connection's session");
    LogPrintf("TLS data connection: %s, %s%s", tls_->protocol().c_str(),
              tls_->cipher().c_str(), tls_->sessionReused() ? ", session reused" : "");
    return tls_.get();
  }

  std::unique_ptr<winsock::Channel> plain_;
  std::unique_ptr<TlsChannel> tls_;
  bool tried_ = false;
};

std::unique_ptr<winsock::Channel> dataLayer(std::unique_ptr<winsock::Channel> plain) {
  if (!tlsSession.protectedData || !ControlTls()) return plain;
  return std::make_unique<DataTlsChannel>(std::move(plain));
}

}  // namespace

// The factory is cleared with the state, so data channels stay plain until PROT P is accepted
// again. Fingerprints kept in the ini file survive.
void ResetTlsSession() {
  tlsSession = TlsSessionState{};
  control.dataChannelFactory = {};
}

// The cast gives nullptr both for a plain channel and when there is no control channel at all.
TlsChannel* ControlTls() { return dynamic_cast<TlsChannel*>(control.controlChannel.get()); }

bool StartControlTls(SOCKET s, const std::string& host, uint16_t port) {
  if (!ensureContext()) return false;
  tlsSession.host = host;
  tlsSession.port = port;
  TlsConnectResult r;
  bool started = false;
  WrapControlChannel(s, [&](std::unique_ptr<winsock::Channel> inner) -> std::unique_ptr<winsock::Channel> {
    auto tls = TlsChannel::Connect(inner, *tlsSession.context, host, nullptr, &r);
    // Handing the inner channel back leaves the control connection with its plain layer after a
    // failed handshake; `started` then tells the caller that no TLS came up.
    if (!tls) return inner;
    started = true;
    return tls;
  });
  TlsChannel* tls = ControlTls();
  if (!started || !tls) return fail(handshakeFailure(r));
  LogPrintf("TLS connection: %s, %s", tls->protocol().c_str(), tls->cipher().c_str());
  // The handshake completes even when the certificate does not verify, so this decision must come
  // before anything else is sent over the channel.
  if (!tls->verified() && !decideTrust(*tls, host, port)) return false;
  // Recorded only once the certificate is verified or accepted; DataTlsChannel compares each data
  // connection's certificate with it.
  tlsSession.controlSha256 = tls->peerCertificate().sha256;
  return true;
}

bool NegotiateExplicitTls(SOCKET s, uint16_t choice, const std::string& host, uint16_t port) {
  if (choice != kTlsWhenOffered && choice != kTlsRequired) return true;
  FtpCommand(s, "AUTH TLS");
  // 234 is the reply that accepts AUTH, and the handshake must follow it directly. With any other
  // reply the choice decides between plain FTP and ending the logon.
  if (control.lastReplyCode != 234) {
    if (choice == kTlsRequired)
      return fail("The server refused TLS (AUTH TLS), and this profile requires it: not logging on");
    LogLine("The server does not offer TLS; going on in plain FTP");
    return true;
  }
  return StartControlTls(s, host, port);
}

bool ProtectDataConnections(SOCKET s, uint16_t choice) {
  if (!ControlTls()) return true;
  // The protocol wants PBSZ before PROT, and 0 is the size for TLS, which does its own framing.
  // Only the reply to PROT decides what follows.
  FtpCommand(s, "PBSZ 0");
  int cls = FtpCommand(s, "PROT P");
  if (cls != 2) {
    // Only the when-offered choice may go on with plain data connections; every other choice on a
    // TLS control connection ends the logon.
    if (choice == kTlsWhenOffered) {
      LogLine("The server refused PROT P: data connections stay unprotected (PROT C)");
      return true;
    }
    return fail("The server refused PROT P, and this profile requires TLS: not logging on");
  }
  tlsSession.protectedData = true;
  control.dataChannelFactory = dataLayer;
  return true;
}

std::string KeptFingerprint(const std::string& host, uint16_t port) {
  return platform::GetPrivateProfileString(kCertificateSection, certificateKey(host, port), "", 200, iniPath);
}

void KeepFingerprint(const std::string& host, uint16_t port, const std::string& sha256) {
  platform::WritePrivateProfileString(kCertificateSection, certificateKey(host, port).c_str(), sha256.c_str(),
                                      iniPath);
}
