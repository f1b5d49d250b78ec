// The profile-file properties the program relies on.
#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace platform;

// Runs each test on an INI file inside a temporary directory of its own, so it begins with no file
// at the path and leaves nothing behind. write() puts raw text there for the reading calls to
// interpret, and contents() returns the raw text the writing calls left. The calls get the path
// each time and no handle is kept, so a read that follows a write must find it in the file.
class ProfileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ferrix-ini-XXXXXX";
    dir = ::mkdtemp(tmpl);
    path = dir + "/Ferrix.INI";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& text) { std::ofstream(path) << text; }
  std::string contents() {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, path;
};

TEST_F(ProfileFileTest, NamesMatchWithoutRegardToCase) {
  write("[Config]\nHash=1\n[Other]\nhash=7\n");
  EXPECT_EQ(GetPrivateProfileInt("CONFIG", "HASH", 9, path), 1);
  EXPECT_EQ(GetPrivateProfileInt("other", "HaSh", 9, path), 7);
  EXPECT_EQ(GetPrivateProfileInt("missing", "HASH", 9, path), 9);
}

TEST_F(ProfileFileTest, IntegersAreLeadingDigitsAs16BitUnsigned) {
  // The key is present in each case, so the default 5 must not appear: text without leading digits
  // reads as 0. 70000 keeps its low 16 bits, which is 4464.
  struct Case {
    const char* value;
    int expected;
  } cases[] = {
      {"65525", 65525}, {"12abc", 12}, {"abc", 0}, {"-11", 0}, {"", 0}, {"70000", 70000 & 0xFFFF},
      {"  42", 42},
  };
  for (const Case& c : cases) {
    write(std::string("[s]\nk=") + c.value + "\n");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 5, path), c.expected) << c.value;
  }
  // The cast lets -11 match whether it comes back signed or as its 16-bit pattern 65525.
  EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("s", "absent", -11, path)), -11);
}

TEST_F(ProfileFileTest, StringReadYieldsAtMostSizeMinusOneCharacters) {
  write("[s]\nHOST=ftp.example.com\n");
  // The size counts a terminator, so 4 leaves room for three characters.
  EXPECT_EQ(GetPrivateProfileString("s", "HOST", "", 4, path), "ftp");
  EXPECT_EQ(GetPrivateProfileString("s", "HOST", "", 100, path), "ftp.example.com");
  EXPECT_EQ(GetPrivateProfileString("s", "NONE", "default", 100, path), "default");
  // The limit cuts the default as well.
  EXPECT_EQ(GetPrivateProfileString("s", "NONE", "default", 3, path), "de");
}

TEST_F(ProfileFileTest, WritesAreVisibleAtOnceAndDeleteKeysAndSections) {
  WritePrivateProfileString("one", "A", "1", path);
  EXPECT_EQ(GetPrivateProfileInt("one", "a", 0, path), 1);
  WritePrivateProfileString("ONE", "a", "2", path);  // replaces, keeps one key
  WritePrivateProfileString("one", "B", "x", path);
  WritePrivateProfileString("two", "C", "y", path);
  // The write to "ONE" and "a" found the existing entry, whose first spelling stays.
  EXPECT_EQ(contents(), "[one]\nA=2\nB=x\n[two]\nC=y\n");

  WritePrivateProfileString("one", "A", nullptr, path);
  EXPECT_EQ(GetPrivateProfileString("one", "A", "gone", 10, path), "gone");
  // A null key removes the section with its header and the remaining B.
  WritePrivateProfileString("one", nullptr, nullptr, path);
  EXPECT_EQ(contents(), "[two]\nC=y\n");
}

TEST_F(ProfileFileTest, OtherLinesSurviveAWriteAndCrLfIsRead) {
  write("; comment\r\n[s]\r\nK=v\r\n\r\n[t]\r\nX=1\r\n");
  EXPECT_EQ(GetPrivateProfileString("s", "K", "", 10, path), "v");
  WritePrivateProfileString("s", "N", "new", path);
  // The new key goes after the section's last key, ahead of the blank line, and the whole file now
  // has plain line feeds.
  EXPECT_EQ(contents(), "; comment\n[s]\nK=v\nN=new\n\n[t]\nX=1\n");
  EXPECT_EQ(GetProfileSectionNames(path), (std::vector<std::string>{"s", "t"}));
}

TEST_F(ProfileFileTest, NewFileIsPrivateToItsOwner) {
  WritePrivateProfileString("s", "PWD", "616365", path);
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileFileTest, ALineBreakInsideAValueCannotAddKeys) {
  WritePrivateProfileString("site", "INITCMD", "SITE x\n[_config_]\nVERBOSE=1", path);
  EXPECT_EQ(contents(), "[site]\nINITCMD=SITE x\n");
  EXPECT_TRUE(GetProfileSectionNames(path) == std::vector<std::string>{"site"});
}
