// The certificate question on real widgets: what it shows, each answer, and
// that Enter and Escape never trust a certificate.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/certificate_dialog.h"
#include "ui/qt_screen.h"

namespace {

// Builds a sample certificate question and drives the dialog with it by button, by key and through
// the port. The dialog cases read the outcome from answer() after the click or key, with no modal
// loop involved. Whether an earlier fingerprint is filled in decides if the dialog speaks of a
// change, so one flag here covers both forms. The last case goes through the port, which looks at
// the installed prompt port to learn whether anybody can be asked.
CertificateQuestion Question(bool changed) {
  CertificateQuestion q;
  q.host = "ftp.example.org";
  q.port = 21;
  q.reason = "unable to get local issuer certificate";
  q.subject = "CN=ftp.example.org,O=Example Hosting";
  q.issuer = "CN=Example Internal CA";
  q.notBefore = "2026-01-01 00:00:00 UTC";
  q.notAfter = "2027-01-01 00:00:00 UTC";
  q.sha256 = "3F:A2:19:00:7B:CC:41:9D:0E:55:AB:12:90:8F:6D:24:E1:07:3C:58:9A:BB:CD:02:71:44:5E:F0:13:86:D9:2A";
  if (changed)
    q.keptSha256 = "11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00";
  return q;
}

// Finds the text anywhere inside a label, so callers can pass just the start of a fingerprint.
bool Shows(const QWidget& d, const QString& text) {
  for (const QLabel* label : d.findChildren<QLabel*>())
    if (label->text().contains(text)) return true;
  return false;
}

TEST(CertificateDialog, ShowsTheCertificateAndEachAnswerIsTheUsers) {
  struct Case {
    const char* button;
    CertificateTrust answer;
  };
  for (const Case& c : {Case{"once", CertificateTrust::Once}, Case{"always", CertificateTrust::Always},
                        Case{"refuse", CertificateTrust::Refuse}}) {
    // An answer closes the dialog, so each case needs a fresh one.
    CertificateDialog d(Question(false), nullptr);
    d.show();
    for (const char* text : {"ftp.example.org port 21", "unable to get local issuer certificate",
                             "CN=Example Internal CA", "2027-01-01 00:00:00 UTC", "3F:A2:19"})
      EXPECT_TRUE(Shows(d, text)) << text;
    // With no kept fingerprint the dialog must not speak of a change.
    EXPECT_FALSE(Shows(d, "changed"));
    // Compared as std::string, because == on two char pointers would compare addresses.
    QPushButton* b = std::string(c.button) == "once"     ? d.onceButton()
                     : std::string(c.button) == "always" ? d.alwaysButton()
                                                         : d.refuseButton();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(d.answer(), c.answer) << c.button;
    EXPECT_FALSE(d.isVisible());
  }
}

TEST(CertificateDialog, EnterAndEscapeRefuseAndMnemonicsDoNotClash) {
  // A reflex key press must never end in trust, so both keys have to give the same answer as the
  // refuse button.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    CertificateDialog d(Question(false), nullptr);
    d.show();
    QTest::keyClick(&d, static_cast<Qt::Key>(key));
    EXPECT_EQ(d.answer(), CertificateTrust::Refuse);
  }
  CertificateDialog d(Question(false), nullptr);
  EXPECT_EQ(d.onceButton()->text(), "Trust &Once");
  EXPECT_EQ(d.alwaysButton()->text(), "Trust &Always");
  EXPECT_EQ(d.refuseButton()->text(), "&Don't Trust");
  // The accessible name leaves out the mnemonic's ampersand, which a screen reader should not
  // meet.
  EXPECT_EQ(d.refuseButton()->accessibleName(), "Don't Trust");
}

TEST(CertificateDialog, AChangedCertificateSaysSoAndShowsBothFingerprints) {
  CertificateDialog d(Question(true), nullptr);
  d.show();
  EXPECT_TRUE(Shows(d, "has changed since you trusted it"));
  // Neither prefix occurs in the other fingerprint, so the two checks prove that both are shown.
  EXPECT_TRUE(Shows(d, "11:22:33"));
  EXPECT_TRUE(Shows(d, "3F:A2:19"));
  QDir().mkpath(QStringLiteral(FERRIX_BINARY_DIR "/screenshots"));
  EXPECT_TRUE(d.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/certificate_changed.png")));
  CertificateDialog plain(Question(false), nullptr);
  plain.show();
  EXPECT_TRUE(plain.grab().save(QStringLiteral(FERRIX_BINARY_DIR "/screenshots/certificate.png")));
}

TEST(CertificateDialog, ThePortRefusesWhenNobodyCanAnswer) {
  QtScreen screen;
  // No click is queued in this test, so the refusal has to come without waiting for a user.
  screen.setCanAsk(false);
  InstallPromptPort(&screen);
  QtCertificatePort port;
  EXPECT_EQ(port.askTrust(Question(false)), CertificateTrust::Refuse);
  // The screen is a local object, so it is uninstalled before it goes out of scope.
  InstallPromptPort(nullptr);
}

}  // namespace
