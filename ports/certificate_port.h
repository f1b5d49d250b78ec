// The question about a server certificate that did not verify: the user sees
// what it is and says whether to trust it.
#pragma once

#include <cstdint>
#include <string>

struct CertificateQuestion {
  std::string host;
  uint16_t port = 0;
  std::string reason;  // why it did not verify ("certificate has expired")
  std::string subject, issuer, notBefore, notAfter;
  std::string sha256;
  // The fingerprint kept for this host and port when it is another one: the
  // certificate has changed since the user trusted it.
  std::string keptSha256;
};

enum class CertificateTrust { Refuse, Once, Always };

class CertificatePort {
 public:
  virtual ~CertificatePort() = default;
  virtual CertificateTrust askTrust(const CertificateQuestion& question) = 0;
};

// Nobody to ask (the command-line transfer, tests): refused.
class NullCertificatePort : public CertificatePort {
 public:
  CertificateTrust askTrust(const CertificateQuestion&) override { return CertificateTrust::Refuse; }
};

CertificatePort& certificatePort();
void InstallCertificatePort(CertificatePort* port);  // nullptr puts the null one back
