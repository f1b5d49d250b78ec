// Fixtures for TLS tests: certificates made with Debian's openssl program,
// and a small TLS peer (tls_echo_server.py) for the channel's own tests.
//
// The certificates are made once per test process in a directory under /tmp:
// a test CA and server certificates signed by it for 127.0.0.1 and
// localhost, for another host, and already expired, and one signed by a CA
// the tests never trust. Each PEM file holds the certificate and its key, as
// vsftpd and pyftpdlib take them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ftptest {

class TestCertificates {
 public:
  enum class Kind { Trusted, UnknownCa, WrongHost, Expired };
  // Made on first use; an empty caFile() means the openssl program failed
  // (error() says why).
  static const TestCertificates& Get();

  const std::string& caFile() const { return caFile_; }  // for SSL_CERT_FILE
  std::string pemFile(Kind kind) const;                   // certificate and key
  // "AB:CD:..." as openssl prints it, computed by openssl itself.
  std::string sha256(Kind kind) const;
  const std::string& error() const { return error_; }

 private:
  TestCertificates();
  ~TestCertificates();
  std::string dir_, caFile_, error_;
};

// Points OpenSSL's default trust store (of contexts made from now on) at the
// test CA alone, and restores the environment afterwards.
class TrustTestCa {
 public:
  TrustTestCa();
  ~TrustTestCa();
  TrustTestCa(const TrustTestCa&) = delete;
  TrustTestCa& operator=(const TrustTestCa&) = delete;

 private:
  std::string oldFile_, oldDir_;
  bool hadFile_ = false, hadDir_ = false;
};

// tls_echo_server.py on 127.0.0.1, killed when this goes.
class TlsEchoServer {
 public:
  TlsEchoServer(TestCertificates::Kind certificate, const std::string& mode = "echo");
  ~TlsEchoServer();
  TlsEchoServer(const TlsEchoServer&) = delete;
  TlsEchoServer& operator=(const TlsEchoServer&) = delete;
  bool running() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  const std::string& error() const { return error_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

// Runs a program (no shell) with its output thrown away; its exit status, or
// -1 when it could not be run.
int RunQuietly(const std::vector<std::string>& args, std::string* output = nullptr);

}  // namespace ftptest
