// The transfer commands on the wire: batches of selected files in both
// directions and where they stop, name prompts, dropped files, and viewing
// and opening files through the viewer, the opener and temporary files.
#include "operations/multi_file_transfer.h"
#include "dialogs/options_menu.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "platform/start_program.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "core/prompts.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

namespace {

namespace fs = std::filesystem;
using namespace ftptest;
using ::testing::Contains;
using ::testing::Not;
using Lines = std::vector<std::string>;

// Profiles here are passive, so each data connection, for a file or a listing, is preceded by one
// of these.
const Step kPasv{"PASV", {pasv()}};

// A whole download as the server plays it. The data connection closes before the 226, since in
// stream mode that close is what marks the end of the file.
Step Retr(const std::string& name, const std::string& data) {
  return Step{"RETR " + name, {reply("150 ok\r\n"), dataSend(data), dataClose(), reply("226 done\r\n")}};
}
// A whole upload. The bytes of successive uploads run together in the server's dataReceived(), so
// tests compare them as one string.
Step Stor(const std::string& name) {
  return Step{"STOR " + name, {reply("150 ok\r\n"), dataReceive(), reply("226 done\r\n")}};
}
// Cutting five characters removes a four-letter verb and its blank: "RETR b.txt" is answered with
// "550 b.txt: No such file". A command shorter than that would make substr throw.
Step Refused(const std::string& command) { return on(command, "550 " + command.substr(5) + ": No such file\r\n"); }
// What the remote listing's refresh asks for.
const std::vector<Step> kRefresh = {on("PWD", "257 \"/\" is the current directory\r\n"),
                                    on("TYPE A", "200 ok\r\n"),
                                    kPasv,
                                    Step{"LIST", {reply("150 ok\r\n"), dataSend(""), dataClose(), reply("226 ok\r\n")}}};

// Waits for a started program to end; false after 10 s (a failing test only).
// The program starter collects its children itself, so "no child left"
// counts as ended too.
bool ChildEnded() {
  // Up to 10000 rounds with a pause of 1 ms each make the 10 seconds.
  for (int i = 0; i < 10000; ++i) {
    const pid_t waited = ::waitpid(-1, nullptr, WNOHANG);
    // WNOHANG gives 0 while children still run, and that alone keeps the loop going. A positive
    // result is a child collected here, and ECHILD means that none is left to wait for.
    if (waited > 0 || (waited < 0 && errno == ECHILD)) return true;
    ::usleep(1000);
  }
  return false;
}

// Joins single steps and ready-made lists into one flat script: a step, a step and kRefresh with
// its four give six steps in the order written.
template <class... Parts>
std::vector<Step> Steps(const Parts&... parts) {
  std::vector<Step> out;
  auto add = [&out](const auto& part) {
    // The choice has to be made at compile time, because neither branch compiles for the other
    // kind: a Step has no begin(), and a vector of steps cannot be pushed as one step.
    if constexpr (std::is_same_v<std::decay_t<decltype(part)>, Step>)
      out.push_back(part);
    else
      out.insert(out.end(), part.begin(), part.end());
  };
  (add(parts), ...);
  return out;
}

class MultiFileTest : public TransferWireTest {
 protected:
  // The current directory is a subdirectory of dir, so a file that escapes it would turn up beside
  // cwd where a test can see it. Temporary files are directed to dir, outside the names a test
  // counts in cwd.
  void SetUp() override {
    TransferWireTest::SetUp();
    home = fs::current_path();
    fs::create_directory(dir + "/cwd");
    local = dir + "/cwd";
    fs::current_path(local);
    temporaryFilesInDir();
    currentProfile.passive = 1;
    serverCaps.serverCapsKnown = 1;
    control.lastTypeSent = 'I';
    // Off by default, so that a send ends with its last file. The tests that expect kRefresh turn
    // it on.
    settings.DOUPDATE = 0;
  }
  void TearDown() override {
    // An empty function ends the recording. The recorder holds a pointer to this fixture, so it
    // must not outlive it.
    platform::RecordProgramStarts({});
    ResetMultiFileTransfer();
    fs::current_path(home);
    TransferWireTest::TearDown();
  }
  static void Select(FilePane& pane, const Lines& names) {
    // The index comes from addString itself, so the entry just added is the one selected, wherever
    // the list puts it.
    for (const std::string& n : names) pane.fileList.setSel(true, pane.fileList.addString(n));
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before the next line runs.
  static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  // Closing the client's side lets the server finish its script, and only then is the list of
  // commands complete. It ends the session, so call it after the last transfer.
  Lines Transcript() {
    control.controlSocket = CloseSocketLogged(control.controlSocket);
    EXPECT_TRUE(server->waitDone(5000));
    return server->received();
  }
  // Files of a directory, by name.
  static Lines Names(const std::string& path) {
    Lines names;
    for (const auto& e : fs::directory_iterator(path)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Records each program start instead of starting it.
  void RecordStarts() {
    // Returning true tells the caller that the program started, so the code after a start runs as
    // it would with a real one.
    platform::RecordProgramStarts([this](const CommandWords& argv) {
      starts.push_back(argv);
      return true;
    });
  }

  fs::path home;
  std::string local;  // the current local directory
  std::vector<CommandWords> starts;
};

TEST_F(MultiFileTest, ThreeSelectedFilesAreReceivedInListOrderAndThePaneRefilledOnce) {
  Serve(Steps(kPasv, Retr("a.txt", "A"), kPasv, Retr("b.txt", "BB"), kPasv, Retr("c.txt", "CCC")));
  Select(remotePane, {"a.txt", "b.txt", "c.txt"});

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR a.txt", "PASV", "RETR b.txt", "PASV", "RETR c.txt"}));
  // The total is the number of selected files, and the position follows the list, so it is known
  // before the first transfer begins.
  ExpectLogInOrder({R"(receiving a\.txt as a\.txt \(1 of 3\))", "226 done", R"(receiving b\.txt as b\.txt \(2 of 3\))",
                    R"(receiving c\.txt as c\.txt \(3 of 3\))"});
  EXPECT_EQ(readFile("a.txt") + readFile("b.txt") + readFile("c.txt"), "ABBCCC");
  EXPECT_EQ(localPane.fileList.entries(), (Lines{"a.txt", "b.txt", "c.txt"}));
}

TEST_F(MultiFileTest, ARefusedFileEndsTheBatchAndTheFilesBeforeItStay) {
  // The script ends at the refusal: after the 550 neither a PASV nor a RETR for c.txt may follow.
  Serve(Steps(kPasv, Retr("a.txt", "A"), kPasv, Refused("RETR b.txt")));
  Select(remotePane, {"a.txt", "b.txt", "c.txt"});

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR a.txt", "PASV", "RETR b.txt"}));
  EXPECT_THAT(logLines(), Not(Contains(R"(receiving c.txt as c.txt (3 of 3))")));
  // The refused file leaves no empty b.txt behind, on the disk or in the pane.
  EXPECT_EQ(Names(local), Lines{"a.txt"});
  EXPECT_EQ(localPane.fileList.entries(), Lines{"a.txt"});  // refilled from the disk
}

TEST_F(MultiFileTest, AServerThatClosesMidBatchEndsItAndTheReceivedFilesStay) {
  // The data connection closes normally after "par", so the end of the data alone looks like a
  // whole file. Only the missing 226 shows that the transfer broke.
  Serve(Steps(kPasv, Retr("a.txt", "whole"), kPasv,
              Step{"RETR b.txt", {reply("150 ok\r\n"), dataSend("par"), dataClose(), closeControl()}}));
  Select(remotePane, {"a.txt", "b.txt", "c.txt"});

  ReceiveSelectedFiles();

  // The server has closed the connection by itself, so its list is read directly instead of
  // through Transcript.
  EXPECT_EQ(server->received(), (Lines{"PASV", "RETR a.txt", "PASV", "RETR b.txt"}));
  EXPECT_EQ(readFile("a.txt"), "whole");
  // The broken transfer leaves nothing that could pass for the file.
  EXPECT_FALSE(fs::exists("b.txt"));
  EXPECT_TRUE(LogHas(".*b.txt left as it was; the data received were removed"));
  EXPECT_FALSE(fs::exists("c.txt"));
  EXPECT_THAT(logLines(), Not(Contains(R"(receiving c.txt as c.txt (3 of 3))")));
}

TEST_F(MultiFileTest, WithPromptOnACancelledNameSkipsOnlyThatFile) {
  settings.PROMPT = 1;
  Serve(Steps(kPasv, Retr("a.txt", "A"), kPasv, Retr("c.txt", "C")));
  Select(remotePane, {"a.txt", "b.txt", "c.txt"});
  // One answer for each prompt in turn, with nullopt as the cancel. The script accordingly has no
  // exchange for b.txt.
  fake.answers = {"first.txt", std::nullopt, "third.txt"};

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR a.txt", "PASV", "RETR c.txt"}));
  ASSERT_EQ(fake.prompts.size(), 3u);
  EXPECT_EQ(fake.prompts[1].question, "Enter local file name for b.txt:");
  EXPECT_EQ(fake.prompts[1].initial, "b.txt");
  EXPECT_EQ(fake.prompts[1].helpTopic, kLocalNameHelpTopic);
  // The skipped file keeps its place in the count: after the cancelled second name the next file
  // is 3 of 3, not 2 of 3.
  ExpectLogInOrder({R"(receiving a\.txt as first\.txt \(1 of 3\))", "cancelled",
                    R"(receiving c\.txt as third\.txt \(3 of 3\))"});
  EXPECT_EQ(Names(local), (Lines{"first.txt", "third.txt"}));
}

TEST_F(MultiFileTest, ANameFromTheListingNeverLeavesTheCurrentDirectory) {
  // The server is asked for the names exactly as listed. Only the local name is changed, so making
  // it safe does not alter which remote file is fetched.
  Serve(Steps(kPasv, Retr("../up.txt", "1"), kPasv, Retr("/tmp/abs.txt", "2"), kPasv, Retr("sub/..", "3")));
  Select(remotePane, {"../up.txt", "/tmp/abs.txt", "sub/.."});

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR ../up.txt", "PASV", "RETR /tmp/abs.txt", "PASV", "RETR sub/.."}));
  EXPECT_EQ(Names(dir), (Lines{"cwd"}));  // nothing landed beside the current directory
  // Three files for three names: none was dropped and no two ended up under one name. The loop
  // below also requires plain files, which matters for "sub/..", a name that would otherwise mean
  // a directory.
  EXPECT_EQ(Names(local).size(), 3u);
  for (const std::string& name : Names(local)) EXPECT_TRUE(fs::is_regular_file(name)) << name;
}

// A server in windows-1251 and a profile that says so: the lists show the
// names in UTF-8, RETR names the file by the server's own bytes, and the
// local file is named as the list shows it.
TEST_F(MultiFileTest, ACharsetProfileShowsNamesConvertedAndSendsTheServersBytes) {
  const std::string world1251 = "\xCC\xE8\xF0.txt", worldUtf8 = "\xD0\x9C\xD0\xB8\xD1\x80.txt";  // Мир.txt
  const std::string hello1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";                                     // Привет
  currentProfile.charset = "windows-1251";
  currentProfile.hostType = kHostUnix;
  // The session starts in type I, so the listing switches to A and the download back to I. That
  // accounts for the two TYPE commands.
  Serve(Steps(on("PWD", "257 \"/\" is the current directory\r\n"), on("TYPE A", "200 ok\r\n"), kPasv,
              Step{"LIST", {reply("150 ok\r\n"),
                            dataSend("drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 " + hello1251 + "\r\n"
                                     "-rw-r--r-- 1 ftp ftp 3 Dec 24 10:30 " + world1251 + "\r\n"
                                     "-rw-r--r-- 1 ftp ftp 3 Dec 24 10:30 plain\x98.txt\r\n"),
                            dataClose(), reply("226 ok\r\n")}},
              on("TYPE I", "200 ok\r\n"), kPasv, Retr(world1251, "abc")));

  FetchRemoteListing();
  EXPECT_EQ(remotePane.dirList.entries(), (Lines{"..", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}));
  // windows-1251 has no character for 0x98: the substitute stands for it.
  EXPECT_EQ(remotePane.fileList.entries(), (Lines{worldUtf8, "plain\xEF\xBF\xBD.txt"}));
  // Entry 0 is the Cyrillic name. The directory of the same listing went to dirList and takes no
  // place here.
  remotePane.fileList.setSel(true, 0);
  ReceiveSelectedFiles();

  // The name is six bytes of UTF-8 before ".txt" in the list but three bytes in windows-1251. RETR
  // must carry those three, or the server would not know the file.
  EXPECT_THAT(Transcript(), Contains("RETR " + world1251));
  EXPECT_EQ(readFile(local + "/" + worldUtf8), "abc");
}

TEST_F(MultiFileTest, NamesThatOnceCutToOneKeepTwoFiles) {
  // The first two names agree in their first ten characters, "report-202", and differ only in the
  // eleventh. Any shorter cut would store both years in one file.
  Serve(Steps(kPasv, Retr("report-2025.pdf", "2025"), kPasv, Retr("report-2026.pdf", "2026"), kPasv,
              Retr("archive.tar.gz", "gz")));
  Select(remotePane, {"report-2025.pdf", "report-2026.pdf", "archive.tar.gz"});

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR report-2025.pdf", "PASV", "RETR report-2026.pdf", "PASV",
                                 "RETR archive.tar.gz"}));
  EXPECT_TRUE(LogHas(R"(receiving report-2026\.pdf as report-2026\.pdf \(2 of 3\))"));
  EXPECT_EQ(Names(local), (Lines{"archive.tar.gz", "report-2025.pdf", "report-2026.pdf"}));
  // Reading the files by name also proves that each year's bytes went to its own file.
  EXPECT_EQ(readFile("report-2025.pdf") + readFile("report-2026.pdf"), "20252026");
}

// Names from a listing go back to the server as its bytes, and reach the
// disk without their control and bidirectional characters.
TEST_F(MultiFileTest, HostileNamesFromAListingAreAskedForRawAndStoredSafe) {
  const std::string bidi = "bidi\u202Etxt.exe", esc = "esc\x1b[2J\tx.txt", latin = "caf\xe9.txt";
  const std::string listing = "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 " + bidi + "\r\n" +
                              "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 " + esc + "\r\n" +
                              "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 " + latin + "\r\n";
  // The last type sent and the transfer mode are both A, so neither the listing nor the files need
  // a TYPE command, and none is in the script.
  control.lastTypeSent = 'A';
  settings.MODE = 'A';
  Serve(Steps(on("PWD", "257 \"/\" is the current directory\r\n"), kPasv,
              Step{"LIST", {reply("150 ok\r\n"), dataSend(listing), dataClose(), reply("226 ok\r\n")}}, kPasv,
              Retr(bidi, "1"), kPasv, Retr(esc, "2"), kPasv, Retr(latin, "3")));

  FetchRemoteListing();
  // The pane keeps the names byte for byte. That lets RETR repeat them unchanged; cleaning happens
  // only where a local name is made.
  ASSERT_EQ(remotePane.fileList.entries(), (Lines{bidi, esc, latin}));
  for (int i = 0; i < 3; ++i) remotePane.fileList.setSel(true, i);
  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PASV", "RETR " + bidi, "PASV", "RETR " + esc, "PASV",
                                 "RETR " + latin}));
  // Each unwanted character becomes one underscore: the three-byte U+202E gives one, the escape
  // and the tab give one each. The lone byte E9 is not valid UTF-8 but is no control character,
  // and it stays.
  EXPECT_EQ(Names(local), (Lines{"bidi_txt.exe", "caf\xe9.txt", "esc_[2J_x.txt"}));
}

TEST_F(MultiFileTest, NoSelectionAsksForTheRemoteNameAndListsTheTypedName) {
  // With RECU on, an existing local file is kept and the new one gets a free name: x.zip is taken,
  // so the data go to x000.zip.
  settings.RECU = 1;
  Write("x.zip", "old");
  Serve(Steps(kPasv, Retr("x.zip", "new")));
  fake.answers = {"x.zip"};

  ReceiveSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR x.zip"}));
  EXPECT_EQ(fake.prompts.front().question, "Enter remote file name:");
  EXPECT_EQ(fake.prompts.front().helpTopic, kRemoteNameHelpTopic);
  EXPECT_EQ(readFile("x.zip"), "old");
  EXPECT_EQ(readFile("x000.zip"), "new");
  // The disk now holds both x.zip and x000.zip. A pane filled from the disk would list the two.
  EXPECT_EQ(localPane.fileList.entries(), Lines{"x.zip"});  // the typed name, not refilled
}

TEST_F(MultiFileTest, TwoSelectedFilesAreSentAndTheRemoteListingRefreshed) {
  settings.DOUPDATE = 1;
  Write("one.bin", "first");
  Write("two.bin", "second");
  // One refresh follows the whole batch, not one for each file. It needs TYPE A because the files
  // went in type I.
  Serve(Steps(kPasv, Stor("one.bin"), kPasv, Stor("two.bin"), kRefresh));
  Select(localPane, {"one.bin", "two.bin"});

  SendSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "STOR one.bin", "PASV", "STOR two.bin", "PWD", "TYPE A", "PASV", "LIST"}));
  EXPECT_EQ(server->dataReceived(), "firstsecond");
  ExpectLogInOrder({R"(sending one\.bin as one\.bin \(1 of 2\))", R"(sending two\.bin as two\.bin \(2 of 2\))"});
}

TEST_F(MultiFileTest, ARefusedSendEndsTheBatchAndStillRefreshes) {
  settings.DOUPDATE = 1;
  Write("one.bin", "first");
  Write("two.bin", "second");
  // The refusal comes after PASV, and two.bin is not offered. The refresh is still scripted, since
  // files sent before a failure would have changed the remote directory.
  Serve(Steps(kPasv, on("STOR one.bin", "553 not allowed\r\n"), kRefresh));
  Select(localPane, {"one.bin", "two.bin"});

  SendSelectedFiles();

  EXPECT_EQ(Transcript(), (Lines{"PASV", "STOR one.bin", "PWD", "TYPE A", "PASV", "LIST"}));
}

TEST_F(MultiFileTest, APromptedSendTakesTheTypedPathAndTheNameBehindItsLastSlash) {
  fs::create_directory("docs");
  Write("docs/Plan B.txt", "plan");
  Serve(Steps(kPasv, Stor("Plan B.txt")));
  // The typed path is used in full to open the file, but only "Plan B.txt" goes into STOR, so no
  // docs directory is needed on the server.
  fake.answers = {"docs/Plan B.txt"};

  SendSelectedFiles();  // nothing selected: the name is asked for

  EXPECT_EQ(Transcript(), (Lines{"PASV", "STOR Plan B.txt"}));
  EXPECT_EQ(fake.prompts.front().question, "Enter local file name:");
  EXPECT_EQ(fake.prompts.front().helpTopic, kLocalNameHelpTopic);
  EXPECT_EQ(server->dataReceived(), "plan");
}

TEST_F(MultiFileTest, DroppedFilesAreOpenedAsDroppedAndStoredInLowerCase) {
  Write(local + "/My Report.TXT", "report");
  Write(local + "/b.txt", "bee");
  Serve(Steps(kPasv, Stor("my report.txt"), kPasv, Stor("b.txt")));

  // Lower case applies to the remote name only. File names here are case-sensitive, so opening "my
  // report.txt" would not find "My Report.TXT".
  FilesDropped({local + "/My Report.TXT", local + "/b.txt"});

  EXPECT_EQ(Transcript(), (Lines{"PASV", "STOR my report.txt", "PASV", "STOR b.txt"}));
  EXPECT_EQ(server->dataReceived(), "reportbee");
  EXPECT_TRUE(LogHas("sending " + local + R"(/My Report\.TXT as my report\.txt \(1 of 2\))"));
}

TEST_F(MultiFileTest, DropsWhileUnconnectedOrBusyAreIgnoredWithALine) {
  Write("a.txt", "a");
  // Serve has not been called yet, so there is no connection at this point.
  FilesDropped({local + "/a.txt"});
  EXPECT_TRUE(LogHas(R"(NOT CONNECTED!! File\(s\) ignored\.)"));
  // An empty script connects the session but expects no command, so anything the ignored drop sent
  // would show in the transcript.
  Serve({});
  {
    // Busy lasts for this block only and ends before the transcript is taken.
    BusyScope busy;
    FilesDropped({local + "/a.txt"});
  }
  EXPECT_TRUE(LogHas(R"(Busy!! File\(s\) ignored\.)"));
  EXPECT_EQ(Transcript(), Lines{});
}

// A viewer that writes its arguments, one per NUL, to argv.out beside it.
class ViewerTest : public MultiFileTest {
 protected:
  void SetUp() override {
    MultiFileTest::SetUp();
    // The blank in the script's own path makes quoting necessary in the VIEWER setting, so the
    // parsing of that setting is tested as well.
    script = dir + "/record viewer.sh";
    // NUL is the one byte an argument cannot contain, so it separates them without doubt even
    // where a name holds quotes or blanks.
    Write(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/argv.out\"\n");
    fs::permissions(script, fs::perms::owner_all);
    // Single and double quotes both have to group words: the setting yields the script's path,
    // "--from" and "the ini", and the file's name is added as the last argument.
    settings.VIEWER = "'" + script + "' --from \"the ini\"";
  }
  // The arguments the viewer got, once it has ended.
  CommandWords ViewerArguments() {
    // The script may still be writing when the command returns, so argv.out is read only after its
    // process has ended.
    EXPECT_TRUE(ChildEnded());
    CommandWords words;
    std::string all = readFile(dir + "/argv.out"), word;
    // A word is complete at its NUL, not between two of them. The script ends each argument with
    // one, the last included, so nothing is left over in word after the loop.
    for (char c : all) c ? word.push_back(c) : (words.push_back(word), word.clear());
    return words;
  }
  std::string script;
};

TEST_F(ViewerTest, ALocalFileReachesTheViewerAsOneArgumentHoweverItIsNamed) {
  // These names would be split, taken as options or executed if they passed through a shell or
  // reached the viewer bare.
  const Lines names = {"plain.txt",   "two words.txt", "-rf",         "it's \"quoted\"",
                       "a;touch pwned", "$(touch pwned)", "`touch pwned`", "makefile"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Write(name, "x");
    // Emptying the panes makes the next name entry 0 again, so the current selection is the file
    // of this round.
    ResetFilePanes();
    localPane.fileList.addString(name);
    localPane.fileList.setCurSel(0);
    DispatchCommand(kLocalViewCommand);
    // The path is absolute, so "-rf" arrives with its directory in front and cannot be read as an
    // option.
    EXPECT_EQ(ViewerArguments(), (CommandWords{"--from", "the ini", local + "/" + name}));
  }
  // A command run from a name would leave its file in the current directory or beside the script,
  // so both places are checked.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir + "/pwned"));
}

TEST_F(ViewerTest, ARemoteFileIsViewedFromAPrivateViewFileInTypeA) {
  // AMODE is set so that its value can be checked after the view: type A is used for that one
  // transfer without changing the setting.
  settings.AMODE = 1;
  Serve(Steps(on("TYPE A", "200 ok\r\n"), kPasv, Retr("-x;$(touch pwned) README", "one\r\ntwo\r\n")));
  Select(remotePane, {"-x;$(touch pwned) README"});
  remotePane.fileList.setCurSel(0);

  DispatchCommand(kRemoteViewCommand);

  CommandWords args = ViewerArguments();
  EXPECT_EQ(Transcript(), (Lines{"TYPE A", "PASV", "RETR -x;$(touch pwned) README"}));
  // Two arguments come from the setting and one is the view file. The ASSERT guards the args[2]
  // that follows.
  ASSERT_EQ(args.size(), 3u);
  const std::string view = args[2];
  EXPECT_EQ(fs::path(view).parent_path(), dir);  // in TMPDIR
  EXPECT_TRUE(fs::path(view).filename().string().starts_with(kViewFilePrefix));
  // Type A turns the CRLF line ends of the wire into plain line feeds on disk.
  EXPECT_EQ(readFile(view), "one\ntwo\n");
  EXPECT_EQ(fs::status(view).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(settings.AMODE, 1);
  EXPECT_FALSE(fs::exists("pwned"));
  // The viewer has ended, so nothing keeps the view file.
  RemoveTemporaryFiles();
  EXPECT_FALSE(fs::exists(view));
}

TEST_F(MultiFileTest, AViewerThatCannotStartIsLogged) {
  // The log line repeats the whole setting with its option, not just the program's name.
  settings.VIEWER = "ferrix-no-such-viewer --x";
  Write("a.txt", "a");
  localPane.fileList.addString("a.txt");
  localPane.fileList.setCurSel(0);
  ViewOrRunFile(PaneSide::Local, FileAction::View);
  EXPECT_TRUE(LogHas("can't start viewer ferrix-no-such-viewer --x"));
}

TEST_F(MultiFileTest, AViewFileStaysWhileItsViewerRunsAndGoesAfter) {
  const std::string fifo = dir + "/line";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening the pipe for reading blocks until someone opens it for writing, so each viewer stays
  // alive until the test lets it go. The word "viewer" fills $0, which leaves the file's path as
  // an unused $1.
  settings.VIEWER = "sh -c 'read line < \"" + fifo + "\"' viewer";
  // TYPE A is sent for the first view only, since the second finds it still in force.
  Serve(Steps(on("TYPE A", "200 ok\r\n"), kPasv, Retr("a", "1"), kPasv, Retr("b", "2")));
  Select(remotePane, {"a", "b"});
  remotePane.fileList.setCurSel(0);
  ViewOrRunFile(PaneSide::Remote, FileAction::View);
  remotePane.fileList.setCurSel(1);
  ViewOrRunFile(PaneSide::Remote, FileAction::View);

  // The first file is still shown, so the second view got its own file.
  Lines viewFiles;
  for (const std::string& n : Names(dir))
    if (n.starts_with(kViewFilePrefix)) viewFiles.push_back(n);
  ASSERT_EQ(viewFiles.size(), 2u);
  // Removal passes over a file whose viewer still runs, so calling it early is harmless and it can
  // be repeated later.
  RemoveTemporaryFiles();
  for (const std::string& n : viewFiles) EXPECT_TRUE(fs::exists(dir + "/" + n)) << n;

  // Both viewers end, a line each; the pipe stays open until both have read
  // theirs, however late a viewer comes to it. Then the files go.
  int fd = ::open(fifo.c_str(), O_WRONLY);
  // The open waits for a first reader, so the line below does not write to a pipe without one.
  ASSERT_GE(fd, 0);
  // The shell's read takes one line and leaves the rest in the pipe, so two lines release two
  // viewers.
  ASSERT_EQ(::write(fd, "q\nq\n", 4), 4);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(ChildEnded());
  ::close(fd);
  RemoveTemporaryFiles();
  for (const std::string& n : viewFiles) EXPECT_FALSE(fs::exists(dir + "/" + n)) << n;
  EXPECT_EQ(Transcript(), (Lines{"TYPE A", "PASV", "RETR a", "PASV", "RETR b"}));
}

TEST_F(MultiFileTest, RunningARemoteFileOpensItAsADocumentNeverAsAProgram) {
  RecordStarts();
  ASSERT_EQ(WriteAssociation("sh", kDesktopOpener), 1);
  Serve(Steps(kPasv, Retr("setup.sh", "#!/bin/sh\ntouch pwned\n")));
  Select(remotePane, {"setup.sh"});
  remotePane.fileList.setCurSel(0);

  DispatchCommand(kRemoteExecCommand);

  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR setup.sh"}));
  // Exactly one start with two words: the opener is the program, and the received script is only
  // its argument.
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(starts[0].size(), 2u);
  EXPECT_EQ(starts[0][0], kDesktopOpener);
  const std::string path = starts[0][1];
  EXPECT_EQ(fs::path(path).parent_path(), dir);
  EXPECT_TRUE(path.ends_with("-setup.sh")) << path;  // the opener sees the document's own name
  EXPECT_TRUE(LogHas("receiving setup.sh as " + path));
  EXPECT_EQ(readFile(path), "#!/bin/sh\ntouch pwned\n");
  // Reading and writing for the owner and no execute bit: the received script could not be started
  // by its path.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  RemoveTemporaryFiles();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(MultiFileTest, RunningALocalFileHandsItsAbsolutePathToTheOpener) {
  RecordStarts();
  ASSERT_EQ(WriteAssociation("txt", kDesktopOpener), 1);
  // The file is listed but does not exist on disk. That is enough, because the start is recorded
  // instead of carried out.
  localPane.fileList.addString("-notes.txt");
  localPane.fileList.setCurSel(0);
  ViewOrRunFile(PaneSide::Local, FileAction::Run);
  EXPECT_EQ(starts, (std::vector<CommandWords>{{kDesktopOpener, local + "/-notes.txt"}}));
}

TEST_F(MultiFileTest, TheTypedRetrAndStorCommandsTransferOneFile) {
  Write("up.txt", "up");
  Serve(Steps(kPasv, Retr("down.txt", "down"), kPasv, Stor("up.txt")));
  // Each of the four commands below takes one answer, so the two cancelled ones fall on the second
  // RETR and the second STOR. The prompts are numbered the same way, hence the 0 and 2 further
  // down.
  fake.answers = {"down.txt", std::nullopt, "up.txt", std::nullopt};
  DispatchCommand(kRetrCommand);
  DispatchCommand(kRetrCommand);  // cancelled: nothing sent
  DispatchCommand(kStorCommand);
  DispatchCommand(kStorCommand);
  EXPECT_EQ(Transcript(), (Lines{"PASV", "RETR down.txt", "PASV", "STOR up.txt"}));
  EXPECT_EQ(readFile("down.txt"), "down");
  EXPECT_EQ(fake.prompts[0].helpTopic, kRemoteNameHelpTopic);
  EXPECT_EQ(fake.prompts[2].helpTopic, kLocalNameHelpTopic);
  ExpectLogInOrder({R"(receiving down\.txt as down\.txt \(1 of 1\))", R"(sending up\.txt as up\.txt \(1 of 1\))"});
}

TEST_F(MultiFileTest, ATypedListingIsShownWithTheViewer) {
  RecordStarts();
  settings.VIEWER = "less -R";
  Serve(Steps(on("TYPE A", "200 ok\r\n"), kPasv,
              Step{"LIST", {reply("150 ok\r\n"), dataSend("-rw-r--r-- 1 a a 1 Dec 24 10:30 x\r\n"), dataClose(),
                            reply("226 ok\r\n")}}));
  DispatchCommand(kListCommand);
  EXPECT_EQ(Transcript(), (Lines{"TYPE A", "PASV", "LIST"}));
  ASSERT_EQ(starts.size(), 1u);
  // The setting is split into words and the listing's file is added at the end, the same way as
  // for a viewed file.
  EXPECT_EQ(starts[0], (CommandWords{"less", "-R", listingCache.listingFile}));
  EXPECT_EQ(readFile(starts[0][2]), "-rw-r--r-- 1 a a 1 Dec 24 10:30 x\n");
}

TEST(TemporaryFiles, AreRemovedWhenTheProgramEnds) {
  // mkdtemp writes the final name over the six X characters, so the template has to be an array
  // that can be changed.
  char tmpl[] = "/tmp/ferrix-exit-XXXXXX";
  const std::string tmp = ::mkdtemp(tmpl);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // Removal at program end can only be observed from outside, so a child process makes the files
  // and ends while the test looks on.
  pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    // The two paths travel through the pipe because the parent cannot know the names chosen in the
    // child. TMPDIR was set in the child alone, so the test process keeps its own.
    std::string path = MakeTemporaryFile(kViewFilePrefix) + "\n" + MakeTemporaryFile(kRunFilePrefix, "-a.txt");
    ssize_t written = ::write(out[1], path.data(), path.size());
    // std::exit runs the exit handlers and the destructors of static objects, which _exit would
    // skip. The status also reports whether the paths were written whole.
    std::exit(written == static_cast<ssize_t>(path.size()) ? 0 : 1);
  }
  ::close(out[1]);
  int status = -1;
  // The child is waited for before the pipe is read. Two short paths fit into the pipe's buffer,
  // so the child does not block on its write.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The buffer starts as zeros and one byte less than its size is read, so the text always ends in
  // a NUL.
  char made[512] = {};
  EXPECT_GT(::read(out[0], made, sizeof made - 1), 0);
  ::close(out[0]);
  EXPECT_EQ(status, 0);
  // Without this check an empty directory would prove nothing, as it would look the same had no
  // file been made.
  EXPECT_THAT(std::string(made), ::testing::HasSubstr(tmp + "/" + kViewFilePrefix));
  EXPECT_TRUE(fs::is_empty(tmp));  // both were made, and both are gone
  fs::remove_all(tmp);
}

}  // namespace
