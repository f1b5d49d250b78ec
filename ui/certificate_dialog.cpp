/*
 * Shows a server certificate that could not be verified and returns the user's decision.
 * QtCertificatePort::askTrust is the way in: it builds the dialog from the question, runs it and
 * reads answer(). The decision travels in answer_ and not in the result of exec, because both
 * trusting buttons accept the dialog. answer_ starts as Refuse, so a dialog closed without a
 * button gives that answer.
 */
#include "ui/certificate_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ports/prompt_port.h"

namespace {

constexpr uint16_t kCertificateHelpTopic = 30;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Makes a label for text from the certificate, which the server supplies. Plain text is forced
// because QLabel otherwise detects markup and would render a subject containing tags. The text can
// be selected, so a fingerprint can be copied and compared.
QLabel* value(const QString& shown, QWidget* parent, bool fixedPitch = false) {
  auto* label = new QLabel(shown, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  if (fixedPitch) label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return label;
}

// A fingerprint on two lines of 16 bytes, so it reads in one glance.
QString fingerprintLines(const std::string& sha256) {
  // Sixteen two-digit bytes with 15 separators take 16 * 2 + 15 = 47 characters. The first line is
  // characters 0 to 46, the separator at 47 gives way to the line break, and the second line
  // starts at 48. A text of 48 characters or fewer stays on one line.
  QString f = text(sha256);
  return f.size() > 48 ? f.left(47) + "\n" + f.mid(48) : f;
}

}  // namespace

CertificateDialog::CertificateDialog(const CertificateQuestion& q, QWidget* owner)
    : DialogBase(owner, kFixedDialogFrame, kCertificateHelpTopic) {
  setWindowTitle(QStringLiteral("Server Certificate"));
  auto* layout = new QVBoxLayout(this);
  const QString where = text(q.host) + " port " + QString::number(q.port);
  QString heading;
  // A kept fingerprint means this server was trusted before, so the user is told of a change and
  // not of a first meeting. The same test adds the "Kept SHA-256:" row below, for comparing the
  // two.
  if (!q.keptSha256.empty())
    heading = "The certificate of " + where +
              " has changed since you trusted it. Someone may be posing as the server. It is not the "
              "certificate whose fingerprint you kept, and it could not be verified: " +
              text(q.reason) + ".";
  else
    heading = "The certificate of " + where + " could not be verified: " + text(q.reason) +
              ". Trust it only if you know it is the server's.";
  auto* intro = value(heading, this);
  nameControl(intro, QStringLiteral("Why"));
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  // Names the field after its caption, without the colon, so a screen reader says "Issuer" before
  // the value.
  auto addRow = [&](const QString& caption, QLabel* field) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    nameControl(field, WithoutMnemonic(caption).remove(':'));
    form->addRow(label, field);
  };
  addRow(QStringLiteral("Subject:"), value(text(q.subject), this));
  addRow(QStringLiteral("Issuer:"), value(text(q.issuer), this));
  addRow(QStringLiteral("Valid from:"), value(text(q.notBefore), this));
  addRow(QStringLiteral("Valid until:"), value(text(q.notAfter), this));
  addRow(QStringLiteral("SHA-256:"), value(fingerprintLines(q.sha256), this, true));
  if (!q.keptSha256.empty()) addRow(QStringLiteral("Kept SHA-256:"), value(fingerprintLines(q.keptSha256), this, true));
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  once_ = buttons->addButton(QStringLiteral("Trust &Once"), QDialogButtonBox::AcceptRole);
  always_ = buttons->addButton(QStringLiteral("Trust &Always"), QDialogButtonBox::AcceptRole);
  refuse_ = buttons->addButton(QStringLiteral("&Don't Trust"), QDialogButtonBox::RejectRole);
  // With auto-default left on, moving the focus to a trusting button would make it the one that
  // Enter presses.
  for (QPushButton* b : {once_, always_, refuse_}) {
    b->setAutoDefault(false);
    nameControl(b);
  }
  // A button box that finds no default when shown picks its first accepting button, which here
  // would be "Trust Once". Setting one explicitly prevents that.
  refuse_->setDefault(true);
  layout->addWidget(buttons);
  // answer_ is set before accept closes the dialog, as askTrust reads it as soon as exec returns.
  connect(once_, &QPushButton::clicked, this, [this] {
    answer_ = CertificateTrust::Once;
    accept();
  });
  connect(always_, &QPushButton::clicked, this, [this] {
    answer_ = CertificateTrust::Always;
    accept();
  });
  connect(refuse_, &QPushButton::clicked, this, [this] {
    answer_ = CertificateTrust::Refuse;
    reject();
  });
  setMinimumWidth(unitSize(280, 0).width());
  refuse_->setFocus();
}

CertificateTrust QtCertificatePort::askTrust(const CertificateQuestion& question) {
  // Tested before the dialog is built, since exec would wait for an answer that cannot come.
  if (!promptPort().canAsk()) return CertificateTrust::Refuse;
  CertificateDialog dialog(question, QApplication::activeWindow());
  dialog.exec();
  return dialog.answer();
}
