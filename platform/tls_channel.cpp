#include "platform/tls_channel.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include "platform/timer_service.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace winsock {
namespace {

std::string opensslError() {
  unsigned long code = ERR_get_error();
  std::string text;
  while (code != 0) {
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    // Only the reason ("certificate verify failed"), not the library's
    // numbering before it, reads well in a log line or a box.
    const char* reason = ERR_reason_error_string(code);
    if (!text.empty()) text += "; ";
    text += reason ? reason : buf;
    code = ERR_get_error();
  }
  return text;
}

std::string nameText(const X509_NAME* name) {
  if (!name) return {};
  BIO* bio = BIO_new(BIO_s_mem());
  X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(n > 0 ? n : 0));
  BIO_free(bio);
  return text;
}

std::string timeText(const ASN1_TIME* t) {
  std::tm tm{};
  if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

TlsCertificate describe(X509* cert) {
  TlsCertificate c;
  if (!cert) return c;
  c.subject = nameText(X509_get_subject_name(cert));
  c.issuer = nameText(X509_get_issuer_name(cert));
  c.notBefore = timeText(X509_get0_notBefore(cert));
  c.notAfter = timeText(X509_get0_notAfter(cert));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (X509_digest(cert, EVP_sha256(), md, &len) == 1) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned i = 0; i < len; ++i) {
      if (i) c.sha256 += ':';
      c.sha256 += kHex[md[i] >> 4];
      c.sha256 += kHex[md[i] & 15];
    }
  }
  return c;
}

bool isAddress(const std::string& host) {
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

const char* TlsStepName(TlsStep step) {
  switch (step) {
    case TlsStep::None: return "";
    case TlsStep::Handshake: return "handshake";
    case TlsStep::Verification: return "verification";
    case TlsStep::SessionReuse: return "data-connection reuse";
  }
  return "";
}

std::unique_ptr<TlsContext> TlsContext::Create(std::string* error) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (!ctx) {
    if (error) *error = opensslError();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Verification runs in every handshake, but an unverified certificate does
  // not end it: the user is shown the certificate and may trust it.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) ERR_clear_error();
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Sessions are kept by each control channel itself, for its data connections.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  return std::unique_ptr<TlsContext>(new TlsContext(ctx));
}

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

template <class Call>
int TlsChannel::retry(Call call) {
  for (;;) {
    ERR_clear_error();
    errno = 0;
    int rc = call();
    if (rc > 0) return rc;
    int err = SSL_get_error(ssl_, rc);
    switch (err) {
      case SSL_ERROR_WANT_READ:
      case SSL_ERROR_WANT_WRITE:
        if (WaitOnSocket(socket_, err == SSL_ERROR_WANT_WRITE) != 0) return SOCKET_ERROR;
        continue;
      case SSL_ERROR_ZERO_RETURN:
        return 0;
      case SSL_ERROR_SYSCALL:
        if (errno == 0) {
          // The peer closed the socket without a close notice. Servers do
          // that at the end of a data connection; the completion reply on
          // the control connection says whether the transfer was whole.
          lastError_ = "connection closed by the server";
          return 0;
        }
        lastError_ = std::strerror(errno);
        WSASetLastError(WinsockErrorFromErrno(errno));
        return SOCKET_ERROR;
      default: {
        lastError_ = opensslError();
        // OpenSSL 3 reports an end without a close notice as a protocol
        // error; it is the same end as above.
        if (lastError_ == "unexpected eof while reading") return 0;
        WSASetLastError(WSAECONNABORTED);
        return SOCKET_ERROR;
      }
    }
  }
}

std::unique_ptr<TlsChannel> TlsChannel::Connect(std::unique_ptr<Channel>& inner, TlsContext& context,
                                                const std::string& host, const TlsChannel* resumeFrom,
                                                TlsConnectResult* result) {
  TlsConnectResult local;
  TlsConnectResult& r = result ? *result : local;
  r = {};
  const SOCKET s = inner ? inner->socket() : INVALID_SOCKET;
  SSL* ssl = s == INVALID_SOCKET ? nullptr : SSL_new(context.get());
  if (!ssl || SSL_set_fd(ssl, s) != 1) {
    r.failedStep = TlsStep::Handshake;
    r.error = s == INVALID_SOCKET ? "no connection" : opensslError();
    if (ssl) SSL_free(ssl);
    return nullptr;
  }
  std::unique_ptr<TlsChannel> channel(new TlsChannel(s, ssl));
  if (isAddress(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
  } else {
    // OpenSSL's macro for SNI casts in the old style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
    SSL_set_tlsext_host_name(ssl, host.c_str());
#pragma GCC diagnostic pop
    SSL_set1_host(ssl, host.c_str());
  }
  if (resumeFrom) {
    // The newest session of the control connection: under TLS 1.3 the
    // server's tickets come after the handshake, with the first replies.
    if (SSL_SESSION* session = SSL_get1_session(resumeFrom->ssl_)) {
      SSL_set_session(ssl, session);
      SSL_SESSION_free(session);
    }
  }
  WSASetLastError(0);
  int rc = channel->retry([&] { return SSL_connect(ssl); });
  if (rc <= 0) {
    r.failedStep = TlsStep::Handshake;
    r.socketError = rc < 0 ? WSAGetLastError() : 0;
    r.error = channel->lastError_.empty() ? "connection closed by the server" : channel->lastError_;
    return nullptr;
  }
  channel->inner_ = std::move(inner);
  channel->certificate_ = describe(SSL_get0_peer_certificate(ssl));
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) channel->verifyError_ = X509_verify_cert_error_string(verify);
  if (resumeFrom && !SSL_session_reused(ssl)) r.failedStep = TlsStep::SessionReuse;
  return channel;
}

TlsChannel::~TlsChannel() {
  if (ssl_) SSL_free(ssl_);
}

int TlsChannel::send(const void* data, int length) {
  if (length <= 0) return 0;
  int n = retry([&] { return SSL_write(ssl_, data, length); });
  if (n > 0) unreadByPeer_ = true;
  return n;
}

int TlsChannel::recv(void* buffer, int length) {
  if (length <= 0) return 0;
  int n = retry([&] { return SSL_read(ssl_, buffer, length); });
  if (n > 0) unreadByPeer_ = false;
  return n;
}

bool TlsChannel::hasBuffered() const { return ssl_ && SSL_has_pending(ssl_) == 1; }

int TlsChannel::close() {
  if (!inner_ || socket_ == INVALID_SOCKET) return 0;
  if (ssl_ && SSL_is_init_finished(ssl_)) {
    // When our last bytes may still be unread (the end of an upload), close
    // as a lingering close: the close notice whole, then our end, then wait
    // for the peer's. A TLS 1.3 server sends its session tickets only once it
    // has read our handshake, which under load can be after the whole upload
    // sits in the socket buffers; tickets reaching a closed socket draw a
    // reset, and a reset makes the server drop all it has not yet read.
    // The wait is bounded and cancellable, so a peer that has stopped
    // reading holds up the close for one time-out at most.
    const bool linger = unreadByPeer_;
    bool timedOut = false;
    if (linger)
      platform::Timers().setTimer(kTlsCloseTimer, kTlsCloseLimitMs, [&timedOut] {
        timedOut = true;
        platform::Timers().killTimer(kTlsCloseTimer);
        if (WSAIsBlocking()) WSACancelBlockingCall();
      });
    ERR_clear_error();
    int rc = SSL_shutdown(ssl_);
    while (linger && !timedOut && rc < 0 && SSL_get_error(ssl_, rc) == SSL_ERROR_WANT_WRITE &&
           WaitOnSocket(socket_, true) == 0) {
      ERR_clear_error();
      rc = SSL_shutdown(ssl_);
    }
    ERR_clear_error();
    if (linger && rc >= 0) {
      ::shutdown(socket_, SHUT_WR);
      char drain[4096];
      while (!timedOut) {
        ssize_t n = ::recv(socket_, drain, sizeof drain, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || WaitOnSocket(socket_, false) != 0) break;
      }
    }
    if (linger) platform::Timers().killTimer(kTlsCloseTimer);
  }
  // Bytes the peer sent that were never read (TLS 1.3 session tickets on a
  // connection that only sent) would make the close a reset.
  char drain[4096];
  while (::recv(socket_, drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  socket_ = INVALID_SOCKET;
  return inner_->close();
}

std::string TlsChannel::protocol() const { return ssl_ ? SSL_get_version(ssl_) : ""; }

std::string TlsChannel::cipher() const {
  const char* name = ssl_ ? SSL_get_cipher_name(ssl_) : nullptr;
  return name ? name : "";
}

bool TlsChannel::sessionReused() const { return ssl_ && SSL_session_reused(ssl_) == 1; }

}  // namespace winsock
