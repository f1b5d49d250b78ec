// Saved passwords with a desktop keyring installed: Save Password puts them
// there and keeps PWD out of the INI file, loading takes them back (PWD still
// wins where a profile has one), unchecking or deleting a profile removes
// them, a host changed by hand gets none, a refusing keyring loses nothing,
// and the log says once where passwords are kept without ever holding one.
#include "core/password_store.h"

#include <gtest/gtest.h>

#include "core/config_store.h"
#include "core/message_log.h"
#include "platform/profile_file.h"
#include "dialogs/host_dialog_logic.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/saved_profiles.h"
#include "tests/support/fake_password_store.h"

namespace {

constexpr const char* kSecret = "s3cr&t pass";

class PasswordStoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    InstallPasswordStore(&keyring);
  }
  void TearDown() override {
    InstallPasswordStore(nullptr);
    EngineTest::TearDown();
  }
  static void expectNoSecretLogged() {
    for (int i = 0; i < messageLog.lineCount; ++i)
      EXPECT_EQ(std::string(messageLog.logLines[i]).find(kSecret), std::string::npos) << messageLog.logLines[i];
  }
  FakePasswordStore keyring;
};

TEST_F(PasswordStoreTest, SavedToTheKeyringWithoutPwdAndReadBack) {
  SaveSessionProfile(ProfileToSave("work", kSecret));
  EXPECT_EQ(IniValue("work", "PWD"), "(none)");
  EXPECT_EQ(IniValue("work", "HOST"), "ftp.example.org");
  ASSERT_EQ(keyring.kept.count("work"), 1u);
  const FakePasswordStore::Kept& kept = keyring.kept.at("work");
  EXPECT_EQ(kept.password, kSecret);
  EXPECT_EQ(kept.key.host, "ftp.example.org");
  EXPECT_EQ(kept.key.port, 2121);
  EXPECT_EQ(kept.key.user, "me");

  SessionProfile back = LoadedProfile("work");
  EXPECT_EQ(back.password, kSecret);
  EXPECT_EQ(back.savePassword, 1);
  // Saved again unchanged, it stays one entry and still no PWD.
  SaveSessionProfile(back);
  EXPECT_EQ(keyring.kept.size(), 1u);
  EXPECT_EQ(IniValue("work", "PWD"), "(none)");

  EXPECT_EQ(LogCount("Passwords are kept in the desktop keyring"), 1);
  expectNoSecretLogged();
}

TEST_F(PasswordStoreTest, WhatLoadingTakesFromWhere) {
  keyring.setPassword({"work", "ftp.example.org", 2121, "me"}, "from keyring");
  struct Case {
    const char* name;
    const char* section;  // the profile's section as the INI file holds it
    const char* password;
    uint16_t savePassword;
  } cases[] = {
      {"keyring", "HOST=ftp.example.org\nPORT=2121\nUID=me\n", "from keyring", 1},
      // A PWD the file holds (written before, or by hand) is read as always.
      {"PWD first", "HOST=ftp.example.org\nPORT=2121\nUID=me\nPWD=616365\n", "abc", 1},
      // Host, port or user changed by hand: the password is not given to them.
      {"other host", "HOST=evil.example.net\nPORT=2121\nUID=me\n", "", 0},
      {"other port", "HOST=ftp.example.org\nUID=me\n", "", 0},
      {"other user", "HOST=ftp.example.org\nPORT=2121\nUID=root\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeIni(std::string("[WORK]\n") + c.section);  // section names ignore case
    SessionProfile p = LoadedProfile("work");
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(p.savePassword, c.savePassword);
  }
  // A profile without a user asks the keyring nothing.
  keyring.lookups = 0;
  writeIni("[work]\nHOST=ftp.example.org\nPORT=2121\n");
  EXPECT_EQ(LoadedProfile("work").password, "");
  EXPECT_EQ(keyring.lookups, 0);
}

TEST_F(PasswordStoreTest, UncheckedOrDeletedTheKeyringEntryGoes) {
  SaveSessionProfile(ProfileToSave("work", kSecret));
  SaveSessionProfile(ProfileToSave("home", kSecret));
  SessionProfile p = ProfileToSave("work", kSecret);
  p.savePassword = 0;
  SaveSessionProfile(p);
  EXPECT_EQ(keyring.kept.count("work"), 0u);
  EXPECT_EQ(LoadedProfile("work").password, "");
  // An empty password saved is no entry either.
  p = ProfileToSave("home", kSecret);
  p.password.clear();
  SaveSessionProfile(p);
  EXPECT_EQ(keyring.kept.count("home"), 0u);
  EXPECT_EQ(IniValue("home", "PWD"), "(none)");

  SaveSessionProfile(ProfileToSave("home", kSecret));
  currentProfile.profileName = "home";
  HostDialogView v;
  OpenHostDialog(v);
  EXPECT_EQ(v.password, kSecret);
  EXPECT_TRUE(v.savePassword);
  v.name = "home";
  HostDialogDelete(v);
  EXPECT_EQ(IniValue("home", "HOST"), "(none)");
  EXPECT_TRUE(keyring.kept.empty());
}

TEST_F(PasswordStoreTest, ARefusingKeyringLeavesThePasswordInThePwd) {
  keyring.refuse = true;
  SaveSessionProfile(ProfileToSave("work", kSecret));
  EXPECT_EQ(IniValue("work", "PWD"), EncodePassword("me", kSecret));
  EXPECT_TRUE(LogHas("Password of profile work not taken by the desktop keyring; kept in the INI file"));
  EXPECT_EQ(LoadedProfile("work").password, kSecret);
  expectNoSecretLogged();
}

TEST_F(PasswordStoreTest, WithoutAKeyringThePwdAsAlways) {
  InstallPasswordStore(nullptr);
  SaveSessionProfile(ProfileToSave("work", kSecret));
  EXPECT_EQ(IniValue("work", "PWD"), EncodePassword("me", kSecret));
  EXPECT_EQ(LoadedProfile("work").password, kSecret);
  EXPECT_TRUE(keyring.kept.empty());
  EXPECT_EQ(LogCount("Passwords are kept in the INI file"), 1);
  // Once a run, however often profiles are read and written.
  LoadedProfile("work");
  SaveSessionProfile(ProfileToSave("work", kSecret));
  EXPECT_EQ(LogCount("Passwords are kept in .*"), 1);
}

}  // namespace
