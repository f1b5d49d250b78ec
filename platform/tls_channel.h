// TLS (RFC 4217's FTP over TLS) as a channel over a connected socket: the
// client side of the handshake, certificate verification against the system
// store, and the data connections' reuse of the control connection's session.
// The socket stays non-blocking; whenever OpenSSL wants to read or write more,
// the channel waits on the socket through the installed blocking wait, so it
// blocks (and is cancelled) exactly as winsock's own calls do.
#pragma once

#include <memory>
#include <string>

#include "platform/channel.h"

// OpenSSL's types, kept out of the headers of everything that uses a channel.
struct ssl_ctx_st;
struct ssl_st;
struct ssl_session_st;

namespace winsock {

// What the certificate question shows of the server's certificate.
struct TlsCertificate {
  std::string subject;
  std::string issuer;
  std::string notBefore;  // "2026-12-20 15:57:50 UTC"
  std::string notAfter;
  std::string sha256;     // "AB:CD:..." (32 bytes in upper-case hexadecimal)
};

// Which step of setting up a TLS connection went wrong.
enum class TlsStep { None, Handshake, Verification, SessionReuse };
const char* TlsStepName(TlsStep step);  // "handshake", "verification", "data-connection reuse"

// The settings every TLS connection of one session shares: TLS 1.2 at the
// least, the system's trust store (OpenSSL's default paths, so SSL_CERT_FILE
// and SSL_CERT_DIR apply; they are read when the context is made).
class TlsContext {
 public:
  // Nothing (with OpenSSL's words in `error`) when OpenSSL cannot make one.
  static std::unique_ptr<TlsContext> Create(std::string* error);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;
  ssl_ctx_st* get() const { return ctx_; }

 private:
  explicit TlsContext(ssl_ctx_st* ctx) : ctx_(ctx) {}
  ssl_ctx_st* ctx_;
};

// The outcome of TlsChannel::Connect, with the words for the log and the box.
struct TlsConnectResult {
  TlsStep failedStep = TlsStep::None;
  std::string error;    // OpenSSL's or the socket's words when the handshake failed
  int socketError = 0;  // the WinSock error when the socket failed or the wait was cancelled
};

class TlsChannel final : public Channel {
 public:
  // The timer that bounds the wait for the peer's end when closing.
  static constexpr int kTlsCloseTimer = 22;
  static constexpr unsigned kTlsCloseLimitMs = 5000;
  // Runs the client handshake on the socket of `inner` (a connected plain
  // channel), which the TLS channel takes over and closes when it closes; when
  // the handshake fails, `inner` is left to the caller.
  // `host` is the name or address the user gave: a name goes out as SNI and
  // is what the certificate must name, an address is checked as an address.
  // A data connection passes its control connection as `resumeFrom`, whose
  // session it offers to resume. A certificate that does not verify does not
  // fail the handshake: verified() says so and the caller decides.
  static std::unique_ptr<TlsChannel> Connect(std::unique_ptr<Channel>& inner, TlsContext& context, const std::string& host,
                                             const TlsChannel* resumeFrom, TlsConnectResult* result);
  ~TlsChannel() override;

  int send(const void* data, int length) override;
  int recv(void* buffer, int length) override;
  int close() override;
  SOCKET socket() const override { return inner_ ? inner_->socket() : INVALID_SOCKET; }
  bool hasBuffered() const override;

  // The chain reached a trusted root and the certificate names the host.
  bool verified() const { return verifyError_.empty(); }
  // Why it did not verify ("certificate has expired", ...), empty when it did.
  const std::string& verifyError() const { return verifyError_; }
  const TlsCertificate& peerCertificate() const { return certificate_; }
  std::string protocol() const;  // "TLSv1.3"
  std::string cipher() const;    // "TLS_AES_256_GCM_SHA384"
  // A data connection resumed the session it was offered.
  bool sessionReused() const;

 private:
  TlsChannel(SOCKET s, ssl_st* ssl) : socket_(s), ssl_(ssl) {}
  // Repeats one OpenSSL call while it wants the socket: 1 done, 0 the peer's
  // end, SOCKET_ERROR with WSAGetLastError set.
  template <class Call>
  int retry(Call call);

  SOCKET socket_;  // the descriptor OpenSSL works on
  ssl_st* ssl_;
  std::unique_ptr<Channel> inner_;
  std::string verifyError_;
  TlsCertificate certificate_;
  std::string lastError_;
  // Sent since we last read: the peer may not have read our last bytes yet.
  bool unreadByPeer_ = false;
};

}  // namespace winsock
