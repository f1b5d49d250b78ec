// The INI helpers: overrides of _config_, 16-bit values, where the file is found.
#include "core/config_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"

using platform::GetPrivateProfileString;

// Runs the INI helpers against the file at iniPath and reads the result back through the
// platform's profile functions, so a fault shared by a helper's write and read sides can't hide
// itself. writeIni replaces the file's contents, then a helper changes it, and key() shows what
// one section now holds.
class ConfigStoreTest : public EngineTest {
 protected:
  // A missing key comes back as "<absent>", which no test stores, so deleted and written keys can
  // be told apart.
  std::string key(const char* section, const char* k) {
    return GetPrivateProfileString(section, k, "<absent>", 100, iniPath);
  }
};

TEST_F(ConfigStoreTest, ProfileOverrideHoldsOnlyWhatDiffersFromConfig) {
  // The value 99 in _config_ is not compared: with STOU=99 there, writing 99 still puts "99" in
  // the profile, where BELL=1 against 1 deletes the key.
  struct Case {
    const char* name;
    const char* config;   // _config_ line, or "" for none
    const char* before;   // the profile's key before the write
    uint16_t value;
    const char* after;
  } cases[] = {
      {"equal value deletes the key", "BELL=1", "BELL=0", 1, "<absent>"},
      {"different value is written", "BELL=1", "", 0, "0"},
      {"absent in _config_ always writes", "", "", 0, "0"},
      {"absent in _config_ writes the default too", "", "", 1, "1"},
      {"99 in _config_ always writes", "STOU=99", "", 99, "99"},
  };
  for (const Case& c : cases) {
    // The key is the first four characters of the _config_ line, "BELL=1" giving BELL, so a new
    // row needs a four-letter key. Rows without a line use STOU.
    std::string k = std::string(c.config).empty() ? "STOU" : std::string(c.config).substr(0, 4);
    writeIni(std::string("[_config_]\n") + c.config + "\n[site]\n" + c.before + "\n");
    WriteProfileOverride("site", k, c.value);
    EXPECT_EQ(key("site", k.c_str()), c.after) << c.name;
  }
}

TEST_F(ConfigStoreTest, SessionSettingsFallBackToConfigThenDefault) {
  currentProfile.profileName = "site";
  writeIni("[_config_]\nRECU=1\n[site]\nHOST=x\n");
  EXPECT_EQ(ReadSessionSetting("RECU", 0), 1);
  writeIni("[_config_]\nRECU=1\n[site]\nRECU=0\n");
  EXPECT_EQ(ReadSessionSetting("RECU", 0), 0);
  // With neither section holding RECU, the caller's 7 comes back; 0 or 1 could be mistaken for a
  // stored value.
  writeIni("[site]\n");
  EXPECT_EQ(ReadSessionSetting("RECU", 7), 7);
  WriteSessionOverride("RECU", 1);
  EXPECT_EQ(key("site", "RECU"), "1");
}

TEST_F(ConfigStoreTest, NegativeValuesAreStoredAsUnsigned16Bit) {
  // -11 wraps to 65536 - 11 = 65525. The reader has to cast back to int16_t to regain the sign.
  WriteIniInt(kConfigSection, "FHEIGHT", static_cast<uint16_t>(-11));
  EXPECT_EQ(key("_config_", "FHEIGHT"), "65525");
  EXPECT_EQ(static_cast<int16_t>(platform::GetPrivateProfileInt("_config_", "FHEIGHT", 0, iniPath)), -11);
}

TEST_F(ConfigStoreTest, ConfigStringsReadCutAndDelete) {
  WriteConfigString("VIEWER", "xdg-open");
  EXPECT_EQ(ReadConfigString("VIEWER", "notepad", 120), "xdg-open");
  // The size counts the terminating zero, so 4 leaves three characters.
  EXPECT_EQ(ReadConfigString("VIEWER", "notepad", 4), "xdg");
  WriteConfigString("VIEWER", nullptr);
  EXPECT_EQ(ReadConfigString("VIEWER", "notepad", 120), "notepad");
}

TEST_F(ConfigStoreTest, SettingsTableHasOneRowPerKeyWithItsDefault) {
  ResetSettings();
  EXPECT_EQ(settings.HASH, 1);
  EXPECT_EQ(settings.MODE, 'I');
  EXPECT_EQ(settings.RBP, 4096);
  EXPECT_EQ(settings.SBP, 512);
  EXPECT_EQ(static_cast<int16_t>(settings.FHEIGHT), -11);
  EXPECT_EQ(settings.VIEWER, "xdg-open");
  EXPECT_EQ(settings.FNAME, "Courier New");
  ASSERT_NE(FindSetting("pasvmode"), nullptr);
  EXPECT_EQ(FindSetting("PASVMODE")->scope, SettingScope::Profile);
  EXPECT_EQ(FindSetting("HASH")->scope, SettingScope::Program);
  EXPECT_EQ(FindSetting("NOSUCH"), nullptr);

  writeIni("[_config_]\nMAILADDR=" + std::string(200, 'm') + "\nRBP=80\n");
  // Loading follows ResetSettings, so a key the file lacks, such as HASH, keeps its table default,
  // while the 200 characters of MAILADDR are cut to 126.
  for (const SettingDef& def : kSettings) LoadConfigSetting(def);
  EXPECT_EQ(settings.MAILADDR.size(), 126u);
  EXPECT_EQ(settings.RBP, 80);
  EXPECT_EQ(settings.HASH, 1);
}

// Moves the working directory and XDG_CONFIG_HOME into the test's own directory. Both belong to
// the whole process, so TearDown must put them back for the tests that follow.
class LocateProgramFileTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    oldCwd = platform::CurrentDirectory();
    const char* x = std::getenv("XDG_CONFIG_HOME");
    oldXdg = x ? x : "";
    std::filesystem::create_directories(dir + "/cwd");
    ASSERT_TRUE(platform::ChangeDirectory(dir + "/cwd"));
    ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
    programDir = platform::ProgramPath();
    // The slash is kept, so a file name can be appended directly.
    programDir = programDir.substr(0, programDir.find_last_of('/') + 1);
  }
  void TearDown() override {
    platform::ChangeDirectory(oldCwd);
    if (oldXdg.empty())
      ::unsetenv("XDG_CONFIG_HOME");
    else
      ::setenv("XDG_CONFIG_HOME", oldXdg.c_str(), 1);
    EngineTest::TearDown();
  }
  std::string oldCwd, oldXdg, programDir;
};

TEST_F(LocateProgramFileTest, OnlyTheConfigDirectoryWhereverElseTheFileStands) {
  const char* name = "FerrixLocateTest.INI";
  std::string besideProgram = programDir + name;
  // Empty decoys beside the program and in the working directory show that neither place is
  // chosen.
  std::ofstream(besideProgram) << "";
  std::ofstream(dir + "/cwd/" + name) << "";
  std::string fallback = dir + "/xdg/ferrix/" + name;
  EXPECT_EQ(LocateProgramFile(name), fallback);
  // This decoy lies outside the test's directory and has to be removed by hand.
  std::filesystem::remove(besideProgram);
  EXPECT_FALSE(std::filesystem::exists(dir + "/xdg/ferrix")) << "made only when written";

  iniPath = LocateProgramFile(name);
  // The first write has to create the missing ferrix directory as well as the file.
  WriteConfigString("SESSION", "home");
  EXPECT_EQ(ReadConfigString("SESSION", "", 79), "home");
  struct stat st{};
  ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must let only the owner read and write.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
