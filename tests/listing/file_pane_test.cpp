// The file panes: entries taken back as names, and the pane buttons enabled
// by selection, connection and the server's capabilities.
#include "listing/file_pane.h"

#include "core/config_store.h"
#include "listing/local_pane.h"
#include "platform/local_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "ports/commands.h"
#include "tests/support/engine_fixture.h"

namespace {

// Checks the panes at three levels: lists filled by hand, button states, and a local pane filled
// from a real directory. The list tests pair a shown text with a differing record name, so a name
// taken from the text would be noticed. The button tests set connection, capabilities and
// selections, then read the states that the fixture's fake recorded. The local pane tests work in
// a directory of their own, which is the process's current one while they run.
TEST(ListEntryName, IsTheRecordsNameWhateverTheTextHolds) {
  FilePane pane{false, ""};
  AddFileEntry(pane, "readme.txt  \t| 941224 1030     1234", DirEntry::Named("readme.txt"));
  AddFileEntry(pane, "ends in a blank\t| 941224 1030 1", DirEntry::Named("ends in a blank "));
  // The name itself holds the separator, so cutting the text at the first one would give "a".
  AddFileEntry(pane, "a\t| b\t| 941224 1030 1", DirEntry::Named("a\t| b"));
  pane.fileList.addString("..");
  EXPECT_EQ(ListEntryName(pane.fileList, 0), "readme.txt");
  EXPECT_EQ(ListEntryName(pane.fileList, 1), "ends in a blank ");
  EXPECT_EQ(ListEntryName(pane.fileList, 2), "a\t| b");
  EXPECT_EQ(ListEntryName(pane.fileList, 3), "..");  // no record: the text is the name
  // Four entries fill indexes 0 to 3, so 4 is past the end and gives an empty name.
  EXPECT_EQ(ListEntryName(pane.fileList, 4), "");
}

TEST(ListEntryName, FollowsItsItemWhenASortedListOrdersThem) {
  ListBox list(true);
  // Entries are added out of order, and their order is looked at only after endFill.
  list.beginFill();
  list.addEntry("zeta", DirEntry::Named("zeta "));
  list.addString("..");
  list.addEntry("Alpha", DirEntry::Named("Alpha  "));
  list.endFill();
  ASSERT_EQ(list.entries(), (std::vector<std::string>{"..", "Alpha", "zeta"}));
  EXPECT_EQ(ListEntryName(list, 0), "..");
  EXPECT_EQ(ListEntryName(list, 1), "Alpha  ");
  EXPECT_EQ(ListEntryName(list, 2), "zeta ");
  // "beta" lands between "Alpha" and "zeta", so the record of "zeta" has to move from index 2 to 3
  // with its text.
  list.addEntry("beta", DirEntry::Named("beta!"));  // a sorted insert after the fill
  EXPECT_EQ(ListEntryName(list, 2), "beta!");
  EXPECT_EQ(ListEntryName(list, 3), "zeta ");
  // Index 0 gets a plain text again, and no record from before the reset may answer for it.
  list.resetContent();
  list.addString("only");
  EXPECT_EQ(ListEntryName(list, 0), "only");
}

class PaneButtonsTest : public EngineTest {
 protected:
  // The last state each command was given.
  std::map<int, bool> buttons() const {
    // Later calls overwrite earlier ones for the same command. A command that was never given a
    // state has no key, which tells "left alone" apart from "turned off".
    std::map<int, bool> state;
    for (const auto& [command, on] : fake.enabled) state[command] = on;
    return state;
  }
  static void fill(ListBox& list, int n) {
    for (int i = 0; i < n; ++i) list.addString("f" + std::to_string(i));
  }
};

TEST_F(PaneButtonsTest, BeforeAConnectionTheRemoteAndTransferButtonsAreOff) {
  UpdatePaneButtons();
  auto b = buttons();
  // at() throws for a missing key, so each of these must have been turned off explicitly.
  for (int command : {kSendFilesCommand, kReceiveFilesCommand, kRemoteChgDirCommand, kRemoteMkDirCommand,
                      kRemoteRefreshCommand, kRemoteDirInfoCommand, kRemoteRmDirCommand})
    EXPECT_FALSE(b.at(command)) << command;
  // The local ChgDir, MkDir, Refresh and DirInfo are never touched.
  for (int command : {kLocalChgDirCommand, kLocalMkDirCommand, kLocalRefreshCommand, kLocalDirInfoCommand})
    EXPECT_EQ(b.count(command), 0u) << command;
}

TEST_F(PaneButtonsTest, SelectionsAndCapabilitiesDecide) {
  control.connected = 1;
  serverCaps.canDelete = 0;
  serverCaps.canRename = 1;
  fill(localPane.fileList, 3);
  fill(remotePane.fileList, 3);
  // Two local files are selected and one remote file. View, Exec and Rename go off for the two,
  // while Delete takes several.
  localPane.fileList.selectRange(0, 1, true);
  remotePane.fileList.setSel(true, 2);
  UpdatePaneButtons();
  auto b = buttons();
  EXPECT_FALSE(b.at(kLocalViewCommand));
  EXPECT_FALSE(b.at(kLocalExecCommand));
  EXPECT_FALSE(b.at(kLocalRenameCommand));
  EXPECT_TRUE(b.at(kLocalDeleteCommand));
  EXPECT_TRUE(b.at(kRemoteViewCommand));
  EXPECT_TRUE(b.at(kRemoteRenameCommand));
  EXPECT_FALSE(b.at(kRemoteDeleteCommand));  // the server cannot delete
  EXPECT_TRUE(b.at(kReceiveFilesCommand));

  // Without clearing, the states of the full update would still be in the map. Comparing the whole
  // map then shows that the narrower call touched one command only.
  fake.enabled.clear();
  UpdatePaneButtons(kLocalDirButtons);
  EXPECT_EQ(buttons(), (std::map<int, bool>{{kLocalRmDirCommand, false}}));
}

TEST_F(PaneButtonsTest, TheRemoteFileListIsMadeAnewSortedAsSortlbxSays) {
  fill(remotePane.fileList, 2);
  settings.SORTLBX = 1;
  RecreateRemoteFileList();
  // Making the list anew drops its entries, so a caller has to fill it again.
  EXPECT_EQ(remotePane.fileList.count(), 0);
  EXPECT_TRUE(remotePane.fileList.sorted());
  EXPECT_EQ(fake.listFontChanges, 1);
  settings.SORTLBX = 0;
  RecreateRemoteFileList();
  EXPECT_FALSE(remotePane.fileList.sorted());
}

// Gives each test an empty current directory and a HOME of its own. Both belong to the whole
// process, so TearDown puts them back for the tests that follow.
class LocalPaneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    oldDir_ = std::filesystem::current_path();
    std::filesystem::create_directory(dir + "/work");
    std::filesystem::current_path(dir + "/work");
    const char* home = std::getenv("HOME");
    // A std::string cannot be made from the null that getenv returns for an unset variable.
    oldHome_ = home ? home : "";
    ::setenv("HOME", dir.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::current_path(oldDir_);
    ::setenv("HOME", oldHome_.c_str(), 1);
    EngineTest::TearDown();
  }
  // The name is relative, so the file lands in the current directory, which SetUp made the test's
  // own.
  void file(const std::string& name, std::size_t size = 0) {
    std::ofstream(name) << std::string(size, 'x');
  }
  std::filesystem::path oldDir_;
  std::string oldHome_;
};

// Names are shown as the file system gives them (Linux names are case
// sensitive), subdirectories whatever the mask, then the roots.
TEST_F(LocalPaneTest, ShowsTheDirectoryWithNamesAsTheyAre) {
  file("README.TXT");
  file("A.EXE");
  std::filesystem::create_directory("SRC");
  FillLocalPane();
  EXPECT_EQ(fake.localDir, dir + "/work");
  EXPECT_EQ(localPane.fileList.entries(), (std::vector<std::string>{"A.EXE", "README.TXT"}));
  std::vector<std::string> dirs = localPane.dirList.entries();
  EXPECT_EQ(dirs[0], "..");
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "SRC"), dirs.end());
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[-/-]"), dirs.end());
  // HOME was set to the fixture's directory, which is why that path is expected among the roots.
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "[-" + dir + "-]"), dirs.end());
  EXPECT_EQ(RootOfEntry("[-/-]"), "/");
  EXPECT_EQ(RootOfEntry("[-SRC-]"), "");  // a directory of that name is no root

  // The mask ignores case: "*.txt" finds README.TXT, whose name is still shown in capitals, and
  // leaves out A.EXE.
  localPane.mask = "*.txt";
  FillLocalPane();
  EXPECT_EQ(localPane.fileList.entries(), std::vector<std::string>{"README.TXT"});
}

TEST_F(LocalPaneTest, HiddenEntriesAreLeftOutButTheParentStays) {
  file(".profile");
  file(".hidden.txt");
  file("shown.txt");
  std::filesystem::create_directory(".config");
  std::filesystem::create_directory("sub");
  FillLocalPane();
  EXPECT_EQ(localPane.fileList.entries(), std::vector<std::string>{"shown.txt"});
  std::vector<std::string> dirs = localPane.dirList.entries();
  // The parent entry begins with a dot as well, so the rule for hidden names must not take it.
  EXPECT_EQ(dirs[0], "..");
  EXPECT_NE(std::find(dirs.begin(), dirs.end(), "sub"), dirs.end());
  EXPECT_EQ(std::find(dirs.begin(), dirs.end(), ".config"), dirs.end());
}

TEST_F(LocalPaneTest, LongEntriesCarryTimeAndSizeWithTwoDigitYears) {
  settings.LONGDIR = 1;
  file("readme.txt", 1234);
  file("a-long-name.text", 7);
  std::tm when{};
  when.tm_year = 2026 - 1900;
  // Months count from 0, so 11 is December and shows as 12 in the entry.
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 10;
  when.tm_min = 30;
  // Lets mktime work out daylight saving itself, so the local time reads 10:30 in whatever zone
  // the test runs.
  when.tm_isdst = -1;
  utimbuf times{std::mktime(&when), std::mktime(&when)};
  ::utime("readme.txt", &times);
  ::utime("a-long-name.text", &times);
  FillLocalPane();
  // 24 December 2026, 10:30 becomes "261224 1030". The 10 characters of "readme.txt" are padded to
  // 12, while the longer name is neither padded nor cut. Sizes are aligned to the right, each
  // taking nine characters after the time.
  EXPECT_EQ(localPane.fileList.entries(),
            (std::vector<std::string>{"a-long-name.text\t| 261224 1030        7",
                                      "readme.txt  \t| 261224 1030     1234"}));
  // The padding belongs to the text only; the name comes back without its two blanks.
  EXPECT_EQ(ListEntryName(localPane.fileList, 1), "readme.txt");
  EXPECT_GT(localPane.fileList.horizontalExtent(), 0);
}

TEST_F(LocalPaneTest, AnUnreadableDirectoryLeavesTheFileListEmpty) {
  file("x");
  FillLocalPane();
  // Makes sure the list held something, so that the later 0 shows it was emptied and not merely
  // never filled.
  ASSERT_EQ(localPane.fileList.count(), 1);
  std::filesystem::remove_all(dir + "/work");  // while it is the current directory
  FillLocalPane();
  EXPECT_EQ(localPane.fileList.count(), 0);
}

}  // namespace
