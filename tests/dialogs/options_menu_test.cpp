// The options menu's engine half: the window placement and directories it
// saves, the extension list's prefix rules, the associations kept in
// win.ini, and a document opened with its associated program started
// directly, the document's path one argument however it is spelled.
#include "dialogs/options_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "listing/listing_state.h"
#include "platform/local_files.h"
#include "platform/profile_file.h"
#include "platform/start_program.h"
#include "ports/commands.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "core/prompts.h"
#include "tests/support/engine_fixture.h"
#include "operations/multi_file_transfer.h"

namespace {

// Runs the engine side of the options menu and compares the files it leaves, often down to the
// exact text. Program starts go to a callback given to RecordProgramStarts, which receives the
// argument list and answers whether the start succeeded, so no real program is needed.
// WriteAssociation stores what RunWithAssociation later looks up, and the fake's associations
// dialog steps in when an extension has no entry. The callback and the connected flag are global,
// so TearDown resets both before the fixture's own cleanup.
class OptionsMenuTest : public EngineTest {
 protected:
  void TearDown() override {
    platform::RecordProgramStarts({});
    control.connected = 0;
    EngineTest::TearDown();
  }
  std::string winIni() const { return dir + "/config/ferrix/win.ini"; }
};

TEST_F(OptionsMenuTest, TheMenuCommandsRunTheMenuThenApplyTheListFontAndShowTheMode) {
  for (int command : {kOptionsCommand, kMenuOptionsCommand}) {
    fake.commands.clear();
    // The counters keep running across both commands, so each pass compares against its own
    // starting values, while the command list is simply cleared.
    const int runs = fake.optionsMenuRuns, fonts = fake.listFontChanges;
    EXPECT_EQ(DispatchCommand(command), 1);
    EXPECT_EQ(fake.optionsMenuRuns, runs + 1);
    EXPECT_EQ(fake.listFontChanges, fonts + 1);
    EXPECT_EQ(fake.commands, std::vector<int>{kShowModeCommand});
  }
  // inputText is how an extension reaches the associations dialog. A text left over from something
  // else must be cleared before the menu opens it.
  inputText = "txt";
  EXPECT_EQ(DispatchCommand(kAssociateCommand), 1);
  EXPECT_EQ(fake.associationRuns, 1);
  EXPECT_EQ(inputText, "");  // the pop-up asks about no extension
}

// A normal window stores its rectangle and removes MAXIMIZE. A maximized one just sets the flag:
// the 1920 by 1080 passed in is not stored, so LOC still holds the size to return to.
TEST_F(OptionsMenuTest, WindowPlacementWritesMaximizeOrLoc) {
  writeIni("[_config_]\nMAXIMIZE=1\nLOC=1,2,3,4\n");
  SaveWindowPlacement(false, 40, 60, 700, 500);
  EXPECT_EQ(readFile(iniPath), "[_config_]\nLOC=40,60,700,500\n");
  SaveWindowPlacement(true, 0, 0, 1920, 1080);
  EXPECT_EQ(readFile(iniPath), "[_config_]\nLOC=40,60,700,500\nMAXIMIZE=1\n");
}

TEST_F(OptionsMenuTest, DirNamesAreSavedOnlyWhileConnected) {
  writeIni("[home]\nHOST=h\n");
  currentProfile.profileName = "home";
  listingState.currentRemoteDir = "/pub/files";
  EXPECT_FALSE(CanSaveDirNames());
  // Called although CanSaveDirNames says no, because SaveDirNames has to check the connection
  // itself and leave the file alone.
  SaveDirNames();
  EXPECT_EQ(readFile(iniPath), "[home]\nHOST=h\n");
  control.connected = 1;
  EXPECT_TRUE(CanSaveDirNames());
  SaveDirNames();
  EXPECT_EQ(readFile(iniPath), "[home]\nHOST=h\nDIR=/pub/files\nLOCDIR=" + platform::CurrentDirectory() + "\n");
}

TEST_F(OptionsMenuTest, ExtensionEntriesFollowThePrefixRule) {
  const std::vector<std::string> list{".C", ".TXT"};
  EXPECT_FALSE(CanAddExtension({".TXT"}, ".T"));   // an entry begins with it
  EXPECT_FALSE(CanAddExtension({".TXT"}, ".t"));   // case ignored
  EXPECT_TRUE(CanAddExtension({".TXT"}, ".C"));
  EXPECT_FALSE(CanAddExtension({}, "."));          // one character is never an entry
  // The result is the index of an entry that begins with the text: .T is no prefix of .C at 0 but
  // is one of .TXT at 1. An empty text gives -1 instead of matching the first entry.
  EXPECT_EQ(FindExtensionPrefix(list, ".T"), 1);
  EXPECT_EQ(FindExtensionPrefix(list, ".H"), -1);
  EXPECT_EQ(FindExtensionPrefix(list, ""), -1);
}

// The stored value is the command followed by ^ and the extension. A command that already ends in
// such a part gets it replaced, not doubled, so ^.doc typed for txt becomes ^.txt.
TEST_F(OptionsMenuTest, ComposedAssociations) {
  struct Case {
    const char *extension, *command, *value;
  } cases[] = {
      {"txt", "notepad.exe", "notepad.exe ^.txt"},
      {"txt", "myed.exe ^.doc", "myed.exe ^.txt"},
      {"txt", "myed.exe ^.txt", "myed.exe ^.txt"},
      {"txt", "myed.exe ^.TXT", "myed.exe ^.txt"},  // the extension's text compared with case
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeAssociation(c.extension, c.command), c.value) << c.command;
}

TEST_F(OptionsMenuTest, AssociationsRoundTripThroughWinIni) {
  EXPECT_EQ(ReadAssociation("txt"), "");
  EXPECT_EQ(WriteAssociation("txt", "notepad.exe"), 1);
  EXPECT_EQ(WriteAssociation("DOC", "abiword --nosplash"), 1);
  EXPECT_EQ(WriteAssociation("pdf", "evince ^.pdf"), 1);
  EXPECT_EQ(WriteAssociation("c", "notepad.exe ^.c"), 1);
  EXPECT_EQ(readFile(winIni()),
            "[Extensions]\ntxt=notepad.exe ^.txt\nDOC=abiword --nosplash ^.DOC\npdf=evince ^.pdf\n"
            "c=notepad.exe ^.c\n");
  struct stat st {};
  ASSERT_EQ(::stat(winIni().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The key is found without regard to case, although win.ini keeps each key as it was first
  // spelled.
  EXPECT_EQ(ReadAssociation("TXT"), "notepad.exe ^.txt");
  const AssociationLists lists = ReadAssociationLists();
  // For the lists, extensions are put in lower case and programs are reduced to their name without
  // arguments. notepad.exe serves both txt and c but appears once.
  EXPECT_EQ(lists.extensions, (std::vector<std::string>{"txt", "doc", "pdf", "c"}));
  EXPECT_EQ(lists.programs, (std::vector<std::string>{"notepad.exe", "abiword", "evince"}));

  // Nothing is written for an empty field or an extension the file cannot keep as one key.
  EXPECT_EQ(WriteAssociation("", "vi"), 0);
  EXPECT_EQ(WriteAssociation("md", ""), 0);
  EXPECT_EQ(WriteAssociation("[x]", "vi"), 0);
  EXPECT_EQ(WriteAssociation("a=b", "vi"), 0);
  // A line break cannot add a key or a section.
  EXPECT_EQ(WriteAssociation("md", "vi ^.md\n[_config_]\nVIEWER=evil"), 1);
  // The value ends at the first line break, and the check after this one confirms that no second
  // section was created.
  EXPECT_EQ(ReadAssociation("md"), "vi ^.md");
  EXPECT_EQ(platform::GetProfileSectionNames(winIni()), std::vector<std::string>{"Extensions"});
}

TEST_F(OptionsMenuTest, DocumentsReachTheirProgramAsOneArgument) {
  std::vector<CommandWords> started;
  platform::RecordProgramStarts([&](const CommandWords& argv) {
    started.push_back(argv);
    return true;
  });
  // The quotes keep "my editor" together as one word of the command, and the ^.txt word marks the
  // place the document's path will take.
  ASSERT_EQ(WriteAssociation("txt", "'my editor' --new-window ^.txt"), 1);
  ASSERT_EQ(WriteAssociation("cfg", "nano"), 1);
  struct Case {
    std::string path;
    CommandWords argv;
  } cases[] = {
      {"/tmp/a b/read me.txt", {"my editor", "--new-window", "/tmp/a b/read me.txt"}},
      {"-rf.txt", {"my editor", "--new-window", "-rf.txt"}},
      {"it's \"quoted\".txt", {"my editor", "--new-window", "it's \"quoted\".txt"}},
      {"$(touch pwned).txt", {"my editor", "--new-window", "$(touch pwned).txt"}},
      {"x;rm -rf ~.cfg", {"nano", "x;rm -rf ~.cfg"}},
  };
  // The path replaces the marker as one element of the argument list after the command has been
  // split into words. Its own blanks, quotes and semicolons are therefore never interpreted:
  // "/tmp/a b/read me.txt" arrives as a single argument.
  for (const Case& c : cases) {
    started.clear();
    EXPECT_EQ(RunWithAssociation(c.path), 1) << c.path;
    EXPECT_EQ(started, std::vector<CommandWords>{c.argv}) << c.path;
  }
  EXPECT_EQ(fake.associationRuns, 0);
}

// Without an association the Associate dialog asks for one; a name without
// an extension does nothing, and a program is never started as one.
TEST_F(OptionsMenuTest, AnUnassociatedExtensionAsksForItsProgram) {
  std::vector<CommandWords> started;
  platform::RecordProgramStarts([&](const CommandWords& argv) {
    started.push_back(argv);
    return true;
  });
  std::vector<std::string> asked;
  // Plays the user: it notes which extension was asked about, cancels with 0 for all but odt, and
  // otherwise stores a program and passes on WriteAssociation's 1, which lets the document open.
  fake.associationsDialog = [&] {
    asked.push_back(inputText);
    if (inputText != "odt") return 0;  // cancelled
    return WriteAssociation(inputText, "lowriter");
  };
  // The order of the cases matters. The first one stores the association for odt, and the second
  // expects to find it without a question.
  struct Case {
    const char* path;
    int result;
    std::vector<std::string> asked;
    std::vector<CommandWords> started;
  } cases[] = {
      {"notes.odt", 1, {"odt"}, {{"lowriter", "notes.odt"}}},
      {"again.odt", 1, {}, {{"lowriter", "again.odt"}}},  // asked once, kept in win.ini
      {"setup.EXE", 0, {"EXE"}, {}},
      {"run.sh", 0, {"sh"}, {}},
      {"/home/a.b/makefile", 0, {}, {}},  // a directory's dot is no extension
      {"trailing.", 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    asked.clear();
    started.clear();
    EXPECT_EQ(RunWithAssociation(c.path), c.result);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(started, c.started);
  }
}

TEST_F(OptionsMenuTest, AnOpenedDocumentIsNeverMadeExecutable) {
  platform::RecordProgramStarts([](const CommandWords&) { return true; });
  const std::string path = dir + "/setup.exe";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its mode is set to one without execute bits.
  std::ofstream(path) << "MZ";
  ::chmod(path.c_str(), 0600);
  ASSERT_EQ(WriteAssociation("exe", "wine"), 1);
  EXPECT_EQ(RunWithAssociation(path), 1);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(OptionsMenuTest, AProgramThatCannotStartIsLogged) {
  // Returning false reports a failed start, which must come back as 0 and leave a log line naming
  // the program.
  platform::RecordProgramStarts([](const CommandWords&) { return false; });
  ASSERT_EQ(WriteAssociation("txt", "no-such-editor"), 1);
  EXPECT_EQ(RunWithAssociation("a.txt"), 0);
  ExpectLogInOrder({"can.t start no-such-editor"});
}

}  // namespace
