/*
 * Checks the choice between text and binary transfer and the making of a local file name from a
 * remote one. Most tests are tables of inputs and expected results, run through the real functions
 * against files on disk. Local names are bare and are looked up in the current directory, so the
 * fixture moves the process into its own folder. Two pieces of shared state steer the results:
 * settings.RECU turns on numbering for names already taken, and the list file at extPath decides
 * which endings count as text.
 */
#include "transfer/transfer_mode.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/config_store.h"
#include "platform/local_files.h"
#include "tests/support/engine_fixture.h"

namespace {

class TransferModeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    previousDir_ = platform::CurrentDirectory();
    ASSERT_TRUE(platform::ChangeDirectory(dir));
  }
  void TearDown() override {
    // The current directory belongs to the whole process, so without this the next test would
    // start in this one's folder.
    platform::ChangeDirectory(previousDir_);
    EngineTest::TearDown();
  }
  void writeList(const std::string& text) { std::ofstream(extPath, std::ios::binary) << text; }
  void touch(const std::string& name) { std::ofstream(dir + "/" + name) << "x"; }
  // The output starts as "stale", so a call that reports success without writing a name is
  // noticed. A result of 1 means that a name was found.
  std::string localName(std::string_view remote) {
    std::string out = "stale";
    EXPECT_EQ(MakeUniqueLocalName(out, remote), 1) << remote;
    return out;
  }

 private:
  std::string previousDir_;
};

TEST_F(TransferModeTest, ModeIsTheModeSetting) {
  // transferMode() gives access to the setting itself and not to a copy: 'A' written here reads
  // back as 65 in settings.MODE, and the reverse holds below.
  transferMode() = 'A';
  EXPECT_EQ(settings.MODE, 65);
  settings.MODE = 'L';
  EXPECT_EQ(transferMode(), 'L');

  const std::pair<uint16_t, char> letters[] = {{65, 'A'}, {73, 'I'}, {76, 'L'}, {0, 'I'}, {97, 'I'}};
  for (auto [mode, letter] : letters) {
    settings.MODE = mode;
    EXPECT_EQ(TransferModeLetter(), letter) << mode;
  }
}

TEST_F(TransferModeTest, RemoteNamesKeepTheirWholeName) {
  const std::pair<std::string, std::string> cases[] = {
      {"readme.txt", "readme.txt"},
      {"archive.tar.gz", "archive.tar.gz"},
      {"Quarterly Report 2026.pdf", "Quarterly Report 2026.pdf"},
      {"my file.doc", "my file.doc"},
      {"MixedCase.Txt", "MixedCase.Txt"},
      {"Grüße 報告.txt", "Grüße 報告.txt"},
      {"noext", "noext"},
      {"-rf", "-rf"},
      // No received file becomes a hidden start-up file.
      {".profile", "profile"},
      {"..bashrc", "bashrc"},
      {"...", "aaremote"},
      {" . ", "aaremote"},
      {"", "aaremote"},
      // A VMS version goes; a ";" that is no version behind the extension stays.
      {"LIST.TXT;1", "LIST.TXT"},
      {"LIST.TXT;", "LIST.TXT"},
      {"DATA;3", "DATA;3"},
      {"a;1.txt", "a;1.txt"},
      {"notes.txt;old", "notes.txt;old"},
      // Control and bidirectional characters cannot reach the disk.
      {"bidi\u202Etxt.exe", "bidi_txt.exe"},
      {"esc\x1b[2Jtab\tnl\n.txt", "esc_[2Jtab_nl_.txt"},
      {"\u2066x\u2069\u200E\u061C\x7f", "_x____"},
      // Bytes that are no UTF-8 are a name all the same.
      {"\xff\xfe.bin", "\xff\xfe.bin"},
  };
  for (const auto& [remote, local] : cases) EXPECT_EQ(localName(remote), local) << remote;
}

TEST_F(TransferModeTest, ALongNameIsCutBeforeItsExtensionAtACharacterBoundary) {
  const std::string e = "\u00e9";  // two bytes
  // The limit is 255 bytes, extension included. With ".pdf" the base gets 251, so 296 letters lose
  // 45 and 251 stay as they are. In the last case the extension alone is over the limit, so the
  // name is simply cut: 2 + 253 = 255.
  const std::pair<std::string, std::string> cases[] = {
      {std::string(296, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {std::string(251, 'a') + ".pdf", std::string(251, 'a') + ".pdf"},
      {std::string(300, 'x'), std::string(255, 'x')},
      // 251 bytes of room hold 125 two-byte characters, never half of one.
      [&] {
        std::string in, out;
        for (int i = 0; i < 150; ++i) in += e;
        for (int i = 0; i < 125; ++i) out += e;
        return std::pair{in + ".txt", out + ".txt"};
      }(),
      // An extension that leaves no room is cut with the rest.
      {"a." + std::string(300, 'z'), "a." + std::string(253, 'z')},
  };
  for (const auto& [remote, local] : cases) {
    std::string name = localName(remote);
    EXPECT_EQ(name, local) << remote.size();
    // size() counts bytes, the unit in which Linux file systems commonly limit a name.
    EXPECT_LE(name.size(), kMaxLocalName);
  }
}

TEST_F(TransferModeTest, LocalNameNeverLeavesTheCurrentFolder) {
  // Separators of both kinds turn into underscores after the leading dots are gone:
  // "../../etc/passwd" loses its first two dots and becomes "_.._etc_passwd". The inner dots may
  // stay, being plain text without a separator. The last case states its length, 8, because a bare
  // literal would end at the zero byte.
  const std::pair<std::string_view, const char*> cases[] = {
      {"../../etc/passwd", "_.._etc_passwd"},
      {"..\\..\\win.ini", "_.._win.ini"},
      {"a/b.txt", "a_b.txt"},
      {"/etc/x", "_etc_x"},
      {"..", "aaremote"},
      {std::string_view("ok\0/../x", 8), "ok__.._x"},
  };
  for (auto [remote, local] : cases) {
    std::string name = localName(remote);
    EXPECT_EQ(name, local) << remote;
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << remote;
    EXPECT_NE(name.front(), '.') << remote;
  }
}

TEST_F(TransferModeTest, RecuNumbersUntilTheNameIsFree) {
  struct Case {
    std::vector<std::string> existing;
    std::string remote;
    std::string local;
  };
  // The three-digit number goes before the last extension, so "archive.tar.gz" gives
  // "archive.tar000.gz"; a name without one gets the number as its extension. At full length the
  // base shrinks to make room: 248 + 3 + 4 and 251 + 4 both come to 255.
  const Case cases[] = {
      {{"report.txt"}, "report.txt", "report000.txt"},
      {{"report.txt", "report000.txt"}, "report.txt", "report001.txt"},
      {{"abc.txt"}, "abc.txt", "abc000.txt"},
      {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar000.gz"},
      {{"notes"}, "notes", "notes.000"},
      {{"notes", "notes.000", "notes.001"}, "notes", "notes.002"},
      {{"profile"}, ".profile", "profile.000"},
      {{}, "report.txt", "report.txt"},
      // The number still fits: the base gives way.
      {{std::string(251, 'a') + ".pdf"}, std::string(251, 'a') + ".pdf", std::string(248, 'a') + "000.pdf"},
      {{std::string(255, 'n')}, std::string(255, 'n'), std::string(251, 'n') + ".000"},
      // Linux names are case-sensitive: this is another file, nothing is replaced.
      {{"README.TXT"}, "readme.txt", "readme.txt"},
  };
  settings.RECU = 1;
  for (const Case& c : cases) {
    // Files left by the previous case would count as taken and shift the numbers, so the folder is
    // emptied first.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove_all(entry.path());
    for (const std::string& name : c.existing) touch(name);
    EXPECT_EQ(localName(c.remote), c.local) << c.remote << " with " << c.existing.size();
  }
}

TEST_F(TransferModeTest, RecuCountsAFolderOrLinkOfThatNameAsTaken) {
  settings.RECU = 1;
  std::filesystem::create_directory(dir + "/notes");
  // The link points at nothing. A check that followed it would find no file and call the name
  // free, so the link itself has to count.
  std::filesystem::create_symlink(dir + "/nowhere", dir + "/data.bin");
  EXPECT_EQ(localName("notes"), "notes.000");
  EXPECT_EQ(localName("data.bin"), "data000.bin");
}

TEST_F(TransferModeTest, RecuLogsEachTakenName) {
  settings.RECU = 1;
  settings.VERBOSE = 1;
  touch("report.txt");
  touch("report000.txt");
  localName("report.txt");
  // A line is logged for a name found taken, giving base, extension and the name tried. The free
  // one, report001.txt, leaves no line.
  std::vector<std::string> expected = {"[recvuniq] report - txt - report.txt",
                                       "[recvuniq] report - txt - report000.txt"};
  EXPECT_EQ(logLines(), expected);
}

TEST_F(TransferModeTest, RecuOffReplacesAnExistingFile) {
  touch("report.txt");
  // The name comes back unchanged although it is taken; with numbering off, no other name is
  // looked for.
  EXPECT_EQ(localName("report.txt"), "report.txt");
}

TEST_F(TransferModeTest, RecuRefusesWhenEveryNumberIsTaken) {
  settings.RECU = 1;
  touch("report.txt");
  // "report000.txt" is 13 characters and a terminating zero, so 16 bytes hold a three-digit
  // number.
  char name[16];
  for (unsigned n = 0; n < kUniqueNameTries; ++n) {
    std::snprintf(name, sizeof name, "report%03u.txt", n);
    touch(name);
  }
  std::string out = "stale";
  EXPECT_EQ(MakeUniqueLocalName(out, "report.txt"), 0);
  // On failure the output is emptied, so a caller cannot go on with an old name.
  EXPECT_EQ(out, "");
  EXPECT_EQ(logLines().back(), "no unique local name left for report.txt");

  // Freeing a single number in the row shows that the search passes over the taken ones and stops
  // at the first gap.
  std::filesystem::remove(dir + "/report098.txt");
  EXPECT_EQ(localName("report.txt"), "report098.txt");
}

TEST_F(TransferModeTest, AsciiByExtension) {
  struct Case {
    // A missing file and an empty one differ: without a file .TXT counts as text, while with an
    // empty file nothing does.
    std::optional<std::string> list;  // nullopt: no list file
    const char* name;
    int ascii;
  };
  // An entry matches when the name ends in it, whatever the case, after a version such as ";5" is
  // dropped. So "zzabcdefghi" matches the piece "abcdefghi", and "x.ijk" ends in neither piece. A
  // name that is nothing but ".TXT" matches an entry from a file, but not the built-in default.
  const Case cases[] = {
      {std::nullopt, "x.txt", 1},
      {std::nullopt, "x.TxT", 1},
      {std::nullopt, ".TXT", 0},
      {std::nullopt, "a.txt;1", 1},
      {std::nullopt, "RETR notes.txt", 1},
      {std::nullopt, "prog.exe", 0},
      {".TXT\n.BAT\n", "c:\\x\\AUTOEXEC.BAT", 1},
      {".TXT\n.BAT\n", "c:\\x\\prog.exe", 0},
      {".TXT\n.BAT\n", "RETR read.me;2", 0},
      {".TXT\n.BAT\n", "RETR NOTES.txt;5", 1},
      {".TXT\n.BAT\n", ".TXT", 1},
      {".TXT\n.BAT\n", "TXT", 0},
      {"README\n", "RETR README", 1},
      {"README\n", "c:\\x\\README", 1},
      {"README\n", "readme", 1},
      {"README\n", "READ", 0},
      // A line is read in pieces of nine: "abcdefghi" and "jkl".
      {"abcdefghijkl\n", "x.jkl", 1},
      {"abcdefghijkl\n", "zzabcdefghi", 1},
      {"abcdefghijkl\n", "x.ijk", 0},
      {".DOC\r\n.C\r\n", "main.c", 1},
      {".DOC\r\n.C\r\n", "Letter.doc", 1},
      {".DOC\r\n.C\r\n", "main.h", 0},
      // Entries under two characters count for nothing.
      {".\n\nC\n", "abc", 0},
      {".\n\nC\n", "a.", 0},
      {"", "x.txt", 0},
      {".txt", "last.txt", 1},
  };
  for (const Case& c : cases) {
    // Removed first, so that a case without a list does not see the one before it.
    std::filesystem::remove(extPath);
    if (c.list) writeList(*c.list);
    EXPECT_EQ(IsAsciiByExtension(c.name), c.ascii) << c.name << " with list " << c.list.value_or("(none)");
  }
}

TEST_F(TransferModeTest, ReadsTheListForTheDialog) {
  EXPECT_EQ(ReadExtensionList(), std::vector<std::string>{".TXT"});

  writeList("abcdefghijkl\r\n.\n\n.c\r\n.DOC");
  // The first line is split after nine characters, the carriage returns go, and the lone dot and
  // the blank line are dropped. The last entry counts although no line feed ends it.
  std::vector<std::string> expected = {"abcdefghi", "jkl", ".c", ".DOC"};
  EXPECT_EQ(ReadExtensionList(), expected);

  writeList("");
  EXPECT_TRUE(ReadExtensionList().empty());
}

TEST_F(TransferModeTest, WritesTheListAnewWithLineFeeds) {
  // The old text is 26 bytes and the new one 15, so a rewrite that did not truncate would leave
  // old entries at the end.
  writeList(".OLD\n.OLDER\n.OLDEST\n.MORE\n");
  WriteExtensionList({".TXT", "", ".", ".c", "README"});
  EXPECT_EQ(readFile(extPath), ".TXT\n.c\nREADME\n");
  std::vector<std::string> expected = {".TXT", ".c", "README"};
  EXPECT_EQ(ReadExtensionList(), expected);

  // Clearing the list leaves no text. Per the test above, an empty file reads as no entries and
  // does not bring .TXT back.
  WriteExtensionList({});
  EXPECT_EQ(readFile(extPath), "");
}

TEST_F(TransferModeTest, AListThatCannotBeWrittenIsReported) {
  std::ofstream(dir + "/blocker") << "";  // a file where the directory would go
  // The parent of this path is a regular file, so neither a directory nor the list can be created
  // there, whatever rights the test runs with.
  extPath = dir + "/blocker/Ferrix.EXT";
  WriteExtensionList({".TXT"});
  // For a path below a regular file, exists() answers false and does not throw.
  EXPECT_FALSE(std::filesystem::exists(extPath));
  ASSERT_FALSE(logLines().empty());
  EXPECT_EQ(logLines().back(), "cannot write the extension list " + extPath);
}

}  // namespace
