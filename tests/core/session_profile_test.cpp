// Session profiles: the stored password form, what loading reads and what
// saving writes or leaves out, and the e-mail address for anonymous logons.
#include "core/session_profile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/config_store.h"
#include "platform/profile_file.h"
#include "tests/support/engine_fixture.h"
#include "core/prompts.h"

namespace {

// The key lines of one section of the file, in file order.
std::vector<std::string> sectionLines(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.front() == '[') {
      // The header must match the whole line, case included. Any other header ends the section.
      inside = line == "[" + section + "]";
      continue;
    }
    // Blank lines are dropped, so the comparisons depend on the keys and their order, not on
    // spacing.
    if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

class SessionProfileTest : public EngineTest {
 protected:
  // Looks at the raw lines rather than loading them back, so a default that was left out can be
  // told from one that was written.
  std::vector<std::string> saved(const SessionProfile& p) {
    SaveSessionProfile(p);
    return sectionLines(readFile(iniPath), p.profileName);
  }
  // Only the name is set beforehand; loading fills in the rest. It also changes the global
  // settings and may ask for the mail address, so the order of calls within a test matters.
  SessionProfile loaded(const std::string& name) {
    SessionProfile p;
    p.profileName = name;
    EXPECT_EQ(LoadSessionProfile(p), 1);
    return p;
  }
};

TEST(PasswordForm, StoredFormsOfKnownPasswords) {
  // Each character is stored as its value plus its position, in two hexadecimal digits: "abc" is
  // 61, 62 + 1 = 63 and 63 + 2 = 65, giving 616365. The user name exactly "anonymous" keeps the
  // text plain.
  struct Case {
    const char* user;
    const char* password;
    const char* stored;
  } cases[] = {
      {"ftpuser", "abc", "616365"},
      {"ftpuser", "", ""},
      {"anonymous", "me@example.org", "me@example.org"},
      {"Anonymous", "abc", "616365"},  // only the exact lower-case name is kept plain
      {"ftpuser", "jkl", "6A6C6E"},    // upper-case hexadecimal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user + std::string(" / ") + c.password);
    EXPECT_EQ(EncodePassword(c.user, c.password), c.stored);
    EXPECT_EQ(DecodePassword(c.user, c.stored), c.password);
  }
}

TEST(PasswordForm, SevenBitPasswordsKeepTheHistoricFormAtEveryPosition) {
  // The historic rule: signed character value plus position, "%02X".
  for (int position = 0; position < static_cast<int>(kMaxProfileText); ++position) {
    // Zero is left out, since it would end the password.
    for (int c = 1; c < 128; ++c) {
      // The filler only moves the tested character to its position. Its digits, two for each
      // character, are skipped by the substr below.
      std::string password(static_cast<std::size_t>(position), 'x');
      password += static_cast<char>(c);
      char expected[16];
      // For example, 127 at position 1 gives 128, written as 80.
      std::snprintf(expected, sizeof expected, "%02X", static_cast<signed char>(c) + position);
      std::string stored = EncodePassword("ftpuser", password);
      ASSERT_EQ(stored.substr(2 * static_cast<std::size_t>(position)), expected)
          << "character " << c << " at " << position;
    }
  }
}

TEST(PasswordForm, EveryByteReadsBackAtEveryPosition) {
  for (int position = 0; position < static_cast<int>(kMaxProfileText); ++position) {
    std::string password;
    for (int b = 1; b < 256; ++b) {
      password.assign(static_cast<std::size_t>(position), 'y');
      password += static_cast<char>(b);
      std::string stored = EncodePassword("user", password);
      // Every byte must take exactly two digits, even where the sum passes 255, as byte 255 at
      // position 1 does. A third digit would shift all the pairs after it.
      ASSERT_EQ(stored.size(), 2 * password.size());
      ASSERT_EQ(DecodePassword("user", stored), password) << "byte " << b << " at " << position;
    }
  }
  // Characters of two and three bytes: the form works byte by byte, so each byte of a character
  // gets its own position.
  const std::string utf8 = "p\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC";
  EXPECT_EQ(DecodePassword("user", EncodePassword("user", utf8)), utf8);
}

TEST(PasswordForm, DamagedStoredFormsDoNotDecodeToThePassword) {
  EXPECT_NE(DecodePassword("ftpuser", "6a6c6e"), "jkl");  // lower-case hexadecimal
  // An odd last digit pairs with the terminating zero, as it always has.
  EXPECT_EQ(DecodePassword("ftpuser", "61636"), "ab.");
  // The second pair is 01, less its position 1 is zero, so the 63 after it is not used.
  EXPECT_EQ(DecodePassword("ftpuser", "610163"), "a");  // stops at a zero byte
}

TEST_F(SessionProfileTest, SavingLeavesOutDefaultsAndLoadingRestoresThem) {
  SessionProfile p;
  p.profileName = "plain";
  p.host = "ftp.example.org";
  p.tls = kTlsWhenOffered;  // a direct logon's default
  p.passive = 0;
  // PASVMODE is left out because the profile's 0 equals the one in _config_. Without this line
  // passive would differ from the built-in 1 and be written.
  WriteConfigString("PASVMODE", "0");
  // HOST and UID are written even when they hold a default or nothing, so UID= stands here empty.
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=ftp.example.org", "UID="}));

  SessionProfile back = loaded("plain");
  EXPECT_EQ(back.host, "ftp.example.org");
  EXPECT_EQ(back.timeout, 65);
  EXPECT_EQ(back.hostType, 6000);
  EXPECT_EQ(back.port, 21);
  EXPECT_EQ(back.retries, 0);
  EXPECT_EQ(back.savePassword, 0);
  EXPECT_EQ(back.password, "");
}

TEST_F(SessionProfileTest, EveryFieldIsWrittenAndReadBack) {
  // The numbers are chosen away from their defaults, because a default would be left out and its
  // key not tested.
  SessionProfile p;
  p.profileName = "work";
  p.host = "ftp.work.example";
  p.userId = "ftpuser";
  p.password = "abc";
  p.savePassword = 1;
  p.account = "acct";
  p.remoteDir = "/pub";
  p.localDir = "/home/me/in";
  p.initCommand = "SITE UMASK 022";
  p.timeout = 120;
  p.hostType = 6010;
  p.port = 2121;
  p.fireType = 2;
  p.retries = 3;
  p.passive = 1;
  p.useFirewall = 1;
  // The comparison also fixes the order in which the keys are written.
  EXPECT_EQ(saved(p), (std::vector<std::string>{
                          "HOST=ftp.work.example", "UID=ftpuser", "PWD=616365", "ACT=acct",
                          "TYPE=6010", "TIMEOUT=120", "LOCDIR=/home/me/in", "DIR=/pub",
                          "FIREWALL=1", "FIRETYPE=2", "RETRIES=3", "PORT=2121",
                          "INITCMD=SITE UMASK 022", "PASVMODE=1"}));

  SessionProfile back = loaded("work");
  back.fireType = p.fireType;  // never loaded: the logon reads the FIREWALL section's
  EXPECT_EQ(back.host, p.host);
  EXPECT_EQ(back.userId, p.userId);
  EXPECT_EQ(back.password, "abc");
  EXPECT_EQ(back.savePassword, 1);
  EXPECT_EQ(back.account, p.account);
  EXPECT_EQ(back.remoteDir, p.remoteDir);
  EXPECT_EQ(back.localDir, p.localDir);
  EXPECT_EQ(back.initCommand, p.initCommand);
  EXPECT_EQ(back.timeout, 120);
  EXPECT_EQ(back.hostType, 6010);
  EXPECT_EQ(back.port, 2121);
  EXPECT_EQ(back.retries, 3);
  EXPECT_EQ(back.passive, 1);
  EXPECT_EQ(back.useFirewall, 1);
}

TEST_F(SessionProfileTest, FireTypeZeroOr99IsNotWritten) {
  for (uint16_t fireType : {uint16_t{0}, uint16_t{99}}) {
    SessionProfile p;
    p.profileName = "fw";
    p.fireType = fireType;
    // rfind with start 0 gives 0 only when the line begins with FIRETYPE.
    for (const std::string& line : saved(p)) EXPECT_NE(line.rfind("FIRETYPE", 0), 0u) << line;
  }
}

TEST_F(SessionProfileTest, SavingStartsTheSectionAfresh) {
  // BELL, STOU and PWD of the old section must be gone after the save, not merged with the new
  // keys. PASVMODE=0 appears because _config_ has no such key and the built-in value is 1.
  writeIni("[_config_]\nBELL=1\n[work]\nHOST=old\nBELL=0\nSTOU=1\nPWD=616365\n");
  SessionProfile p;
  p.profileName = "work";
  p.host = "new";
  p.tls = kTlsWhenOffered;
  p.passive = 0;
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=new", "UID=", "PASVMODE=0"}));
}

// Passive unless the profile or _config_ says 0; a profile's key wins.
TEST_F(SessionProfileTest, PassiveWhenNoKeySaysOtherwise) {
  // The profile's key is looked at first, then _config_, then the built-in 1. The last row shows a
  // profile's 1 winning over a 0 in _config_.
  const struct {
    const char* ini;
    uint16_t passive;
  } cases[] = {
      {"[work]\nHOST=h\n", 1},
      {"[_config_]\nPASVMODE=0\n[work]\nHOST=h\n", 0},
      {"[work]\nHOST=h\nPASVMODE=0\n", 0},
      {"[_config_]\nPASVMODE=0\n[work]\nHOST=h\nPASVMODE=1\n", 1},
  };
  for (const auto& c : cases) {
    writeIni(c.ini);
    EXPECT_EQ(loaded("work").passive, c.passive) << c.ini;
  }
  // A profile that was never loaded starts passive too.
  EXPECT_EQ(SessionProfile{}.passive, 1);
}

TEST_F(SessionProfileTest, FirewallAndPassiveFollowConfigWhenTheProfileHasNoKey) {
  writeIni("[_config_]\nFIREWALL=1\nPASVMODE=1\n");
  SessionProfile p;
  p.profileName = "work";
  p.useFirewall = 0;
  p.passive = 1;
  p.tls = kTlsWhenOffered;
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=", "UID="}));
  SessionProfile back = loaded("work");
  EXPECT_EQ(back.useFirewall, 1);
  EXPECT_EQ(back.passive, 1);

  // Now the value differs from the 1 in _config_, so it needs a key of its own or loading would
  // bring back 1.
  p.passive = 0;
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=", "UID=", "PASVMODE=0"}));
  EXPECT_EQ(loaded("work").passive, 0);
}

TEST_F(SessionProfileTest, AProfileWithoutHostReachesTheServerOfItsName) {
  writeIni("[ftp.example.org]\nUID=me\n");
  EXPECT_EQ(loaded("ftp.example.org").host, "ftp.example.org");
  // A missing section is no failure: loading still returns 1, and the name serves as the host.
  EXPECT_EQ(loaded("no such section").host, "no such section");
}

TEST_F(SessionProfileTest, TextFieldsKeepTheirReadLengths) {
  // 300 characters exceed every limit below, so each field shows its own cut.
  std::string longText(300, 'h');
  writeIni("[long]\nHOST=" + longText + "\nUID=" + longText + "\nACT=" + longText + "\nDIR=" +
           longText + "\nLOCDIR=" + longText + "\nINITCMD=" + longText + "\n");
  SessionProfile p = loaded("long");
  EXPECT_EQ(p.host.size(), 78u);
  EXPECT_EQ(p.userId.size(), 78u);
  EXPECT_EQ(p.account.size(), 78u);
  EXPECT_EQ(p.remoteDir.size(), 142u);
  EXPECT_EQ(p.localDir.size(), 142u);
  EXPECT_EQ(p.initCommand.size(), 78u);
}

TEST_F(SessionProfileTest, AFullLengthPasswordReadsBack) {
  SessionProfile p;
  p.profileName = "long";
  p.userId = "ftpuser";
  // The stored form is twice as long as the password, so reading PWD needs room for 2 *
  // kMaxProfileText digits; less would lose the end.
  p.password = std::string(kMaxProfileText, 'Z');
  p.savePassword = 1;
  SaveSessionProfile(p);
  EXPECT_EQ(loaded("long").password, p.password);
}

TEST_F(SessionProfileTest, APasswordIsOnlyTakenWithAUserId) {
  // Both sections hold the same PWD, so the missing UID alone makes the difference.
  writeIni("[nouser]\nPWD=616365\n[user]\nUID=me\nPWD=616365\n");
  SessionProfile without = loaded("nouser");
  EXPECT_EQ(without.password, "");
  EXPECT_EQ(without.savePassword, 0);
  EXPECT_EQ(loaded("user").password, "abc");
}

TEST_F(SessionProfileTest, ADamagedStoredPasswordIsLoggedWithoutIt) {
  writeIni("[work]\nUID=me\nPWD=6a6c6e\n");
  loaded("work");
  // The whole log is compared, so a further line would fail the test. The second message names the
  // profile but not the stored digits.
  EXPECT_EQ(logLines(), (std::vector<std::string>{"Passwords are kept in the INI file",
                                                   "Stored password of profile work is not in upper-case hexadecimal form"}));
}

TEST_F(SessionProfileTest, SessionOptionsComeFromTheProfileThenConfigThenTheProgram) {
  // Each key covers one case: RECU is only in _config_, STOU only in the profile, BELL in both and
  // PROMPT in neither.
  writeIni("[_config_]\nRECU=1\nBELL=0\nMODE=65\n[work]\nSTOU=1\nBELL=1\nMODE=321\n[bare]\n");
  settings.PROMPT = 1;  // what the program had
  loaded("work");
  EXPECT_EQ(settings.RECU, 1);
  EXPECT_EQ(settings.STOU, 1);
  EXPECT_EQ(settings.BELL, 1);
  EXPECT_EQ(settings.PROMPT, 1);
  // 321 is 256 + 65, so the low byte is 65, the letter A.
  EXPECT_EQ(settings.MODE, 321 & 0xFF);  // a character code, kept in a byte
  // The settings are shared between loads. BELL goes back to the 0 of _config_ because loading
  // sets it again, not because the earlier profile is undone.
  loaded("bare");
  EXPECT_EQ(settings.BELL, 0);
  EXPECT_EQ(settings.MODE, 'A');
  EXPECT_EQ(settings.STOU, 1);  // neither has one: it stays as it was
}

TEST_F(SessionProfileTest, AnonymousAsksForTheMailAddressUntilAnswered) {
  writeIni("[pub]\nUID=Anonymous\n");
  // An empty answer does not count, so the question comes a second time. The capital in the user
  // name doesn't stop it from being asked.
  fake.answers = {std::string(""), std::string("me@example.org")};
  SessionProfile p = loaded("pub");
  ASSERT_EQ(fake.prompts.size(), 2u);
  for (const auto& prompt : fake.prompts) {
    EXPECT_EQ(prompt.kind, PromptKind::Text);
    EXPECT_EQ(prompt.question, "Enter your e-mail address:");
    EXPECT_EQ(prompt.helpTopic, 270);
  }
  EXPECT_EQ(promptHelpTopic, 0);
  EXPECT_EQ(p.password, "me@example.org");
  EXPECT_EQ(mailAddress, "me@example.org");
  EXPECT_EQ(platform::GetPrivateProfileString("_config_", "MAILADDR", "", 200, iniPath),
            "me@example.org");

  // Known now: no second question. Saved, the capitalised user gets the hex form.
  SessionProfile again = loaded("pub");
  EXPECT_EQ(fake.prompts.size(), 2u);
  again.savePassword = 1;
  // Index 2 is the PWD line, after HOST and UID. "x" stands for any user other than the exact
  // "anonymous" and so gives the hexadecimal form.
  EXPECT_EQ(saved(again)[2], "PWD=" + EncodePassword("x", "me@example.org"));
}

TEST_F(SessionProfileTest, CancellingTheMailAddressLeavesThePasswordEmpty) {
  writeIni("[pub]\nUID=anonymous\n");
  // Unlike an empty answer, cancelling ends the asking, and MAILADDR is not written.
  fake.answers = {std::nullopt};
  SessionProfile p = loaded("pub");
  EXPECT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(p.password, "");
  EXPECT_EQ(platform::GetPrivateProfileString("_config_", "MAILADDR", "none", 200, iniPath), "none");
}

TEST_F(SessionProfileTest, AStoredAnonymousPasswordIsKeptAsTyped) {
  writeIni("[pub]\nUID=anonymous\nPWD=guest@example.org\n");
  SessionProfile p = loaded("pub");
  EXPECT_TRUE(fake.prompts.empty());
  EXPECT_EQ(p.password, "guest@example.org");
  // Loading a stored PWD has set savePassword, so the changed password is written without setting
  // it here.
  p.password = "other@example.org";
  EXPECT_EQ(saved(p)[2], "PWD=other@example.org");
}

TEST_F(SessionProfileTest, ALongMailAddressIsCutToThePasswordField) {
  // With the address already known, nothing is asked. Only the copy in the password field is cut;
  // the global address keeps its full length.
  mailAddress = std::string(kMaxMailAddress, 'm');
  writeIni("[pub]\nUID=anonymous\n");
  SessionProfile p = loaded("pub");
  EXPECT_EQ(p.password, std::string(kMaxProfileText, 'm'));
  EXPECT_EQ(mailAddress.size(), kMaxMailAddress);
}

TEST_F(SessionProfileTest, PasswordsStayOutOfTheLog) {
  // Covers two kinds of secret: a user's own password, and the mail address that becomes the
  // anonymous password.
  writeIni("[work]\nUID=me\nPWD=" + EncodePassword("me", "s3cret!") + "\n[pub]\nUID=anonymous\n");
  fake.answers = {std::string("me@example.org")};
  SessionProfile p = loaded("work");
  p.savePassword = 1;
  SaveSessionProfile(p);
  loaded("pub");
  for (const std::string& line : logLines()) {
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    EXPECT_EQ(line.find("me@example.org"), std::string::npos) << line;
  }
  EXPECT_TRUE(fake.boxes.empty());
  // Only the password is looked for here, since the mail address is kept readable under MAILADDR.
  EXPECT_EQ(readFile(iniPath).find("s3cret"), std::string::npos);
}

// The TLS choice: what a profile without the key gets, what _config_ sets, the
// port of implicit TLS, and a value that is no choice.
TEST_F(SessionProfileTest, TlsChoiceByKeyConfigAndLogonStyle) {
  struct Case {
    const char* ini;
    uint16_t tls;
    uint16_t port;
  };
  // A valid TLS key in the profile wins, then the one in _config_; otherwise it is
  // kTlsWhenOffered, or kTlsPlain with a firewall. A 7 is no choice and counts as no key. Port 990
  // follows from TLS=3 only where no PORT is given.
  const Case cases[] = {
      {"[work]\nHOST=h\n", kTlsWhenOffered, 21},
      {"[work]\nHOST=h\nFIREWALL=1\n", kTlsPlain, 21},
      {"[_config_]\nTLS=2\n[work]\nHOST=h\nFIREWALL=1\n", kTlsRequired, 21},
      {"[_config_]\nTLS=0\n[work]\nHOST=h\nTLS=3\n", kTlsImplicit, 990},
      {"[work]\nHOST=h\nTLS=3\nPORT=2990\n", kTlsImplicit, 2990},
      {"[work]\nHOST=h\nTLS=7\n", kTlsWhenOffered, 21},
  };
  for (const Case& c : cases) {
    writeIni(c.ini);
    SessionProfile back = loaded("work");
    EXPECT_EQ(back.tls, c.tls) << c.ini;
    EXPECT_EQ(back.port, c.port) << c.ini;
  }
  writeIni("");
  SessionProfile p;
  p.profileName = "work";
  p.tls = kTlsImplicit;
  p.port = 990;
  p.passive = 0;
  // No PORT line appears, since 990 is the default port of implicit TLS.
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=", "UID=", "TLS=3", "PASVMODE=0"}));
  EXPECT_EQ(loaded("work").tls, kTlsImplicit);
  p.tls = kTlsPlain;
  p.port = 21;
  // Plain has to be written out for a direct logon, because leaving it out would load as
  // kTlsWhenOffered. Port 21 is the default again and stays out.
  EXPECT_EQ(saved(p), (std::vector<std::string>{"HOST=", "UID=", "TLS=0", "PASVMODE=0"}));
}
