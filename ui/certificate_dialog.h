// The question about a server certificate that did not verify: what it is,
// why it did not verify (or that it changed since it was trusted), and the
// three answers. Not trusting it is the default, and Escape says so too.
#pragma once

#include "ports/certificate_port.h"
#include "ui/dialog_base.h"

class QPushButton;

class CertificateDialog : public DialogBase {
 public:
  CertificateDialog(const CertificateQuestion& question, QWidget* owner);
  CertificateTrust answer() const { return answer_; }

  QPushButton* onceButton() const { return once_; }
  QPushButton* alwaysButton() const { return always_; }
  QPushButton* refuseButton() const { return refuse_; }

 private:
  CertificateTrust answer_ = CertificateTrust::Refuse;
  QPushButton* once_;
  QPushButton* always_;
  QPushButton* refuse_;
};

// The certificate port on Qt: the dialog over the active window, or refused
// when nobody can answer.
class QtCertificatePort : public CertificatePort {
 public:
  CertificateTrust askTrust(const CertificateQuestion& question) override;
};
