// The desktop keyring for real: gnome-keyring's Secret Service in a private
// D-Bus session (tests/support/with_keyring.sh), a bus without one, and no bus
// at all. With the keyring, profile passwords are kept there, labelled, found
// again and removed, also by the built program; without it nothing is kept
// there and the INI file's PWD holds them.
#include "core/secret_service_store.h"

#include <libsecret/secret.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/config_store.h"
#include "core/message_log.h"
#include "platform/profile_file.h"
#include "dialogs/host_dialog_logic.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/saved_profiles.h"
#include "tests/support/program_process.h"
#include "tests/support/real_ftp_server.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kSecret = "k3yring p@ss";

std::string Mode() {
  const char* mode = std::getenv("FERRIX_TEST_KEYRING");
  return mode ? mode : "";
}

// What the keyring holds for our schema: "label|secret" per item.
std::vector<std::string> KeyringItems() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
  EXPECT_NE(service, nullptr) << (error ? error->message : "");
  if (!service) return {};
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("xdg:schema"), const_cast<char*>("org.ferrix.Password"));
  GList* items = secret_service_search_sync(
      service, nullptr, attributes,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  std::vector<std::string> out;
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    gchar* label = secret_item_get_label(item);
    SecretValue* value = secret_item_get_secret(item);
    out.push_back(std::string(label) + "|" + (value ? secret_value_get_text(value) : "(none)"));
    g_free(label);
    if (value) secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  return out;
}

class SecretServiceStoreTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (Mode().empty()) GTEST_SKIP() << "run through tests/support/with_keyring.sh";
    store = MakeSecretServiceStore();
    InstallPasswordStore(store.get());
  }
  void TearDown() override {
    InstallPasswordStore(nullptr);
    EngineTest::TearDown();
  }
  std::unique_ptr<PasswordStore> store;
};

TEST_F(SecretServiceStoreTest, FoundOnlyWhereASecretServiceRuns) {
  EXPECT_EQ(store != nullptr, Mode() == "keyring") << Mode();
  // Without one, saving keeps the Part's PWD.
  if (store) return;
  SaveSessionProfile(ProfileToSave("work", kSecret));
  EXPECT_EQ(IniValue("work", "PWD"), EncodePassword("me", kSecret));
  EXPECT_TRUE(LogHas("Passwords are kept in the INI file"));
}

TEST_F(SecretServiceStoreTest, SavedLabelledReadBackAndRemoved) {
  if (!store) GTEST_SKIP() << "no Secret Service in this run (" << Mode() << ")";
  SaveSessionProfile(ProfileToSave("Work", kSecret));
  EXPECT_EQ(IniValue("Work", "PWD"), "(none)");
  EXPECT_EQ(KeyringItems(),
            std::vector<std::string>{"Ferrix profile Work (me at ftp.example.org port 2121)|" + std::string(kSecret)});
  // The section's name in another case is the same profile, as in the INI file.
  SessionProfile back = LoadedProfile("work");
  EXPECT_EQ(back.password, kSecret);
  EXPECT_EQ(back.savePassword, 1);

  // A new password replaces the old; a host changed by hand gets none.
  SaveSessionProfile(ProfileToSave("Work", "second"));
  EXPECT_EQ(KeyringItems().size(), 1u);
  EXPECT_EQ(LoadedProfile("Work").password, "second");
  platform::WritePrivateProfileString("Work", "HOST", "evil.example.net", iniPath);
  EXPECT_EQ(LoadedProfile("Work").password, "");

  // Save Password unchecked, and a deleted profile: no entry left.
  SessionProfile p = ProfileToSave("Work", kSecret);
  p.savePassword = 0;
  SaveSessionProfile(p);
  EXPECT_TRUE(KeyringItems().empty());
  SaveSessionProfile(ProfileToSave("home", kSecret));
  HostDialogView v;
  v.name = "home";
  HostDialogDelete(v);
  EXPECT_TRUE(KeyringItems().empty());

  EXPECT_EQ(LogCount("Passwords are kept in the desktop keyring"), 1);
  for (const std::string& line : logLines()) EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
}

// The built program takes the password of a profile without PWD from the
// keyring for a command-line transfer, and never writes it to its log.
TEST_F(SecretServiceStoreTest, TheProgramLogsOnWithTheKeyringsPassword) {
  if (!store) GTEST_SKIP() << "no Secret Service in this run (" << Mode() << ")";
  ftptest::RealFtpServer::Options options;
  options.user = "keyuser";
  options.password = kSecret;
  ftptest::RealFtpServer server(ftptest::RealFtpServer::Kind::Pyftpdlib, options);
  FTPTEST_START_OR_SKIP(server);
  ASSERT_TRUE(server.putFile("pub/a.txt", "from the server\n"));
  ASSERT_TRUE(store->setPassword({"srv", "127.0.0.1", server.port(), "keyuser"}, kSecret));
  const std::string iniFile = dir + "/test.ini";
  std::ofstream(iniFile) << "[_config_]\nPASVMODE=1\n[srv]\nHOST=127.0.0.1\nPORT=" << server.port()
                         << "\nUID=keyuser\n";
  fs::create_directories(dir + "/work");
  const std::string log = dir + "/ferrix.log";
  std::vector<std::string> env = ftptest::EnvironmentWithout({"QT_QPA_PLATFORM=", "FERRIX_LOG="});
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("FERRIX_LOG=" + log);
  ftptest::ProgramRun run = ftptest::RunProgram(FERRIX_BINARY_DIR "/app/ferrix", {"-i", iniFile, "srv:/pub/a.txt"},
                                                env, dir + "/work", dir);
  EXPECT_EQ(run.status, 0) << run.err << server.log();
  EXPECT_EQ(ftptest::ReadWholeFile(dir + "/work/a.txt"), "from the server\n");
  const std::string written = ftptest::ReadWholeFile(log);
  EXPECT_NE(written.find("Passwords are kept in the desktop keyring"), std::string::npos) << written;
  EXPECT_EQ(written.find(kSecret), std::string::npos);
  EXPECT_EQ(run.err.find(kSecret), std::string::npos);
  EXPECT_EQ(IniValue("srv", "PWD"), "(none)");
}

}  // namespace
