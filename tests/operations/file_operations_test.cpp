// The pane commands and the session commands: on the wire against the
// scripted server (what each answer of the user and of the server sends and
// refreshes), and on a temporary directory for the local pane, with names
// that a shell or a careless join would break.
#include "operations/file_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/local_pane.h"
#include "listing/remote_listing.h"
#include "platform/local_files.h"
#include "platform/winsock.h"
#include "ports/commands.h"
#include "core/session_profile.h"
#include "shell/command_table.h"
#include "shell/main_window_life.h"
#include "shell/reset_engine.h"
#include "core/prompts.h"
#include "shell/startup.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

namespace {

namespace fs = std::filesystem;
using namespace ftptest;
using ::testing::Contains;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

// The 257 answer carries the directory in quotes, and the tests compare that text with
// listingState.currentRemoteDir. PwdOf("/d") therefore decides which directory the program
// believes it is in.
Step PwdOf(const std::string& dir) { return on("PWD", "257 \"" + dir + "\" is the current directory\r\n"); }
const std::string kListing =
    "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 sub\r\n"
    "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 a.txt\r\n"
    "-rw-r--r-- 1 ftp ftp 2 Dec 24 10:30 b.txt\r\n"
    "-rw-r--r-- 1 ftp ftp 3 Dec 24 10:30 c.txt\r\n";
// The refresh that DOUPDATE asks for: PWD, then LIST over a passive connection.
std::vector<Step> Listed(const std::string& dir, const std::string& data = kListing) {
  // The order is part of the check: PWD, PASV and LIST, with the data connection closed before the
  // 226 reply. With the default data a refreshed pane holds the three .txt files, and "sub" goes
  // to the directory list, which is why tests expect a file count of 3.
  return {PwdOf(dir),
          {"PASV", {pasv()}},
          {"LIST", {reply("150 listing\r\n"), dataSend(data), dataClose(), reply("226 done\r\n")}}};
}

class FileOperationsTest : public ScriptedServerTest {
 protected:
  // The base class goes first, because the lines after it change state that the tests share. The
  // capability flags and both settings are on by default, and a test that needs one off changes it
  // after this has run.
  void SetUp() override {
    ScriptedServerTest::SetUp();
    temporaryFilesInDir();
    // The working directory belongs to the whole process and the local tests change it, so it is
    // kept here for TearDown to put back.
    startDir_ = fs::current_path();
    currentProfile.passive = 1;
    serverCaps.serverCapsKnown = 1;
    serverCaps.canDelete = serverCaps.canRename = serverCaps.canRemoveDir = serverCaps.canMakeDir = 1;
    // No expected transcript in these tests contains a TYPE command. A listing finds ASCII already
    // noted as the last type sent.
    control.lastTypeSent = 'A';
    settings.DOUPDATE = 1;
    settings.VRFYDEL = 1;
    // Time passes while the program waits, so a wait nothing ends meets the reply time-out.
    onEachWait([this] { clock.advance(10); });
  }
  // The test may still stand inside its temporary directory, so the process goes back to where it
  // started before the base class tears down.
  void TearDown() override {
    fs::current_path(startDir_);
    ScriptedServerTest::TearDown();
  }

  // The remote pane as the listing left it, every file selected.
  void ShowRemoteFiles(const Lines& names) {
    // Names are appended to what the list already holds, so a test that loops has to call
    // resetContent first. Selection and current item are separate things: index -1 selects every
    // entry, while setCurSel marks one. Deletion runs over all the selected files; the rename test
    // moves the current item to pick its file.
    for (const std::string& n : names) remotePane.fileList.addString(n);
    remotePane.fileList.setSel(true, -1);
    remotePane.fileList.setCurSel(0);
  }
  // Leaves exactly one entry selected and makes it the current one. A missing name fails the test,
  // but the ASSERT returns only from this helper, so the calling test goes on with the old
  // selection.
  static void SelectEntry(ListBox& list, const std::string& text) {
    int index = list.findExact(text);
    ASSERT_NE(index, -1) << text;
    list.setSel(false, -1);
    list.setSel(true, index);
    list.setCurSel(index);
  }

  fs::path startDir_;
};

TEST_F(FileOperationsTest, EachDeletionAnswerDecidesItsFileAndNoEndsTheRun) {
  // Cancel skips one file and No stops the run. In "yes cancel yes" b.txt stays and c.txt is still
  // asked about; in "yes no" c.txt is never asked about. With VRFYDEL 0 there are no questions and
  // all three go.
  struct Case {
    const char* name;
    std::vector<int> answers;
    uint16_t verify;
    Lines deleted;
  } cases[] = {
      {"yes cancel yes", {IDYES, IDCANCEL, IDYES}, 1, {"a.txt", "c.txt"}},
      {"yes no", {IDYES, IDNO}, 1, {"a.txt"}},
      {"unverified", {}, 0, {"a.txt", "b.txt", "c.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps;
    for (const std::string& name : c.deleted) steps.push_back(on("DELE " + name, "250 deleted\r\n"));
    // One listing is scripted after all the DELE steps, not one for each file, so a refresh inside
    // the run would break the transcript.
    for (const Step& s : Listed("/d")) steps.push_back(s);
    Serve(steps);
    remotePane.fileList.resetContent();
    ShowRemoteFiles({"a.txt", "b.txt", "c.txt"});
    settings.VRFYDEL = c.verify;
    // The boxes of the case before must go, or the count below would include them.
    fake.boxes.clear();
    fake.boxAnswers.assign(c.answers.begin(), c.answers.end());

    EXPECT_EQ(DispatchCommand(kRemoteDeleteCommand), 1);

    // The number of questions is itself a result: two for "yes no" although three files are
    // selected, and none for "unverified". The ASSERT also protects the access to boxes[0].
    ASSERT_EQ(fake.boxes.size(), c.answers.size());
    if (!fake.boxes.empty()) {
      EXPECT_EQ(fake.boxes[0].text, "Are you sure you want to delete \"a.txt\"?");
      EXPECT_EQ(fake.boxes[0].caption, "Verify Deletion");
      EXPECT_EQ(fake.boxes[0].flags, MB_YESNOCANCEL);
    }
    // One listing after the run, also after a run that No ended.
    EXPECT_EQ(remotePane.fileList.count(), 3);
    ExpectTranscript(CommandsOf(steps));
    EndServer();
  }
}

TEST_F(FileOperationsTest, RenameSendsRntoOnlyAfterTheServerAsksForIt) {
  // Each case scripts just the commands that may be sent. A 550 to RNFR must stop before RNTO, a
  // 553 to RNTO must not be followed by a listing, and a cancelled prompt sends nothing at all.
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    std::vector<Step> steps;
  } cases[] = {
      {"accepted", "new name.txt",
       Join({{on("RNFR b.txt", "350 ready for RNTO\r\n"), on("RNTO new name.txt", "250 renamed\r\n")},
             Listed("/d")})},
      {"refused", "new.txt", {on("RNFR b.txt", "550 no such file\r\n")}},
      {"rnto refused", "new.txt", {on("RNFR b.txt", "350 ok\r\n"), on("RNTO new.txt", "553 not allowed\r\n")}},
      {"cancelled", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.steps);
    remotePane.fileList.resetContent();
    ShowRemoteFiles({"a.txt", "b.txt"});
    // Both files are selected, so it is the current item, index 1, that makes b.txt the file in
    // the question and in RNFR.
    remotePane.fileList.setCurSel(1);
    fake.prompts.clear();
    fake.answers = {c.answer};

    DispatchCommand(kRemoteRenameCommand);

    ASSERT_EQ(fake.prompts.size(), 1u);
    EXPECT_EQ(fake.prompts[0].question, "Enter new name for \"b.txt\":");
    EXPECT_EQ(fake.prompts[0].initial, "");
    ExpectTranscript(CommandsOf(c.steps));
    EndServer();
  }
}

TEST_F(FileOperationsTest, RemovingASelectedRemoteDirectoryAsksATypedOneDoesNot) {
  // One script serves all three commands of this test. The first is answered No and must use up no
  // step, so the server's first command has to come from the second one.
  Serve(Join({{on("RMD sub", "250 removed\r\n")}, Listed("/d"), {on("RMD typed dir", "550 not empty\r\n")}}));
  remotePane.dirList.addString("..");
  remotePane.dirList.addString("sub");
  SelectEntry(remotePane.dirList, "sub");
  fake.boxAnswers = {IDNO, IDYES};

  DispatchCommand(kRemoteRmDirCommand);  // No: nothing sent
  DispatchCommand(kRemoteRmDirCommand);
  EXPECT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.boxes[1].text, "Are you sure you want to delete \"sub\"?");

  // With neither a selected nor a current entry the command has no name to work on and asks for
  // one. The typed name is not confirmed again, so the box count stays at 2.
  remotePane.dirList.setSel(false, -1);
  remotePane.dirList.setCurSel(-1);
  fake.answers = {"typed dir"};
  DispatchCommand(kRemoteRmDirCommand);
  EXPECT_EQ(fake.boxes.size(), 2u);
  ASSERT_EQ(fake.prompts.size(), 1u);
  EXPECT_EQ(fake.prompts[0].question, "Enter remote directory name:");
  EXPECT_EQ(fake.prompts[0].helpTopic, 650);
  // The failed removal is not followed by a listing.
  ExpectTranscript({"RMD sub", "PWD", "PASV", "LIST", "RMD typed dir"});
}

TEST_F(FileOperationsTest, MakingARemoteDirectoryListsAgainOnlyWhenItWasMade) {
  // Only the 257 answer is followed by a listing. After the 550 the script holds nothing more, so
  // a refresh there would show up in the transcript, as would any command from the cancelled third
  // prompt.
  Serve(Join({{on("MKD new dir", "257 \"/d/new dir\" created\r\n")}, Listed("/d"), {on("MKD x", "550 exists\r\n")}}));
  fake.answers = {"new dir", "x", std::nullopt};
  DispatchCommand(kRemoteMkDirCommand);
  DispatchCommand(kRemoteMkDirCommand);
  DispatchCommand(kRemoteMkDirCommand);  // cancelled
  ASSERT_EQ(fake.prompts.size(), 3u);
  EXPECT_EQ(fake.prompts[0].question, "Enter new remote directory name:");
  EXPECT_EQ(fake.prompts[0].helpTopic, 185);
  ExpectTranscript({"MKD new dir", "PWD", "PASV", "LIST", "MKD x"});
}

TEST_F(FileOperationsTest, ChangingRemoteDirectoryListsItOrTakesItFromTheCache) {
  // With this flag set, going to ".." is sent as CDUP, which the script expects.
  serverCaps.canCdup = 1;
  // The first visits to /d and /d/sub each carry a full listing. The return by CDUP has only a PWD
  // step: its answer "/d" names a directory already listed, and the pane must be filled without
  // PASV and LIST.
  Serve(Join({Listed("/d"), {on("CWD sub", "250 ok\r\n")}, Listed("/d/sub", ""), {on("CDUP", "250 ok\r\n")},
              {PwdOf("/d")}, {on("CWD gone", "550 no such directory\r\n")}}));
  FetchRemoteListing();
  SelectEntry(remotePane.dirList, "sub");
  fake.remoteMaskField = "";

  DispatchCommand(kRemoteDirListCommand, kListDoubleClick);
  EXPECT_EQ(listingState.currentRemoteDir, "/d/sub");
  // The listing of /d/sub has no data, so 0 shows that the old files were cleared. The 3 after the
  // return can then only come from the kept listing of /d.
  EXPECT_EQ(remotePane.fileList.count(), 0);
  SelectEntry(remotePane.dirList, "..");
  DispatchCommand(kRemoteChgDirCommand);  // back: from the cache, no LIST
  EXPECT_EQ(remotePane.fileList.count(), 3);

  // Nothing selected: the prompt offers the current directory and the visited ones.
  remotePane.dirList.setSel(false, -1);
  remotePane.dirList.setCurSel(-1);
  // "gone" is sent and refused, the second prompt is cancelled. Neither may move the current
  // directory, and the refused name must not appear among the visited ones.
  fake.answers = {"gone", std::nullopt};
  DispatchCommand(kRemoteChgDirCommand);
  DispatchCommand(kRemoteChgDirCommand);
  ASSERT_EQ(fake.prompts.size(), 2u);
  EXPECT_EQ(fake.prompts[0].kind, PromptKind::History);
  EXPECT_EQ(fake.prompts[0].initial, "/d");
  EXPECT_EQ(fake.prompts[0].helpTopic, 180);
  EXPECT_EQ(PromptHistoryDirectories(), (Lines{"/d", "/d/sub"}));
  EXPECT_EQ(listingState.currentRemoteDir, "/d");
  ExpectTranscript({"PWD", "PASV", "LIST", "CWD sub", "PWD", "PASV", "LIST", "CDUP", "PWD", "CWD gone"});
}

TEST_F(FileOperationsTest, RemoteDirectoryInfoShowsTheListingOnlyWhileConnected) {
  Lines viewed;
  settings.VIEWER = "my viewer --flag";
  // The stub starts nothing. It notes the path and returns a number where the program expects the
  // process id of the viewer; the local test below returns a real one, or -1 for a viewer that did
  // not start. VIEWER has to arrive whole, blanks included.
  SetDirectoryViewer([&](const std::string& viewer, const std::string& path) {
    EXPECT_EQ(viewer, "my viewer --flag");
    viewed.push_back(path);
    return 4242;
  });
  // No server has been started yet, so the command must end without calling the viewer.
  DispatchCommand(kRemoteDirInfoCommand);
  EXPECT_THAT(viewed, IsEmpty());

  Serve(Listed("/d"));
  FetchRemoteListing();
  DispatchCommand(kRemoteDirInfoCommand);
  EXPECT_EQ(viewed, Lines{listingCache.listingFile});
  EXPECT_THAT(readFile(viewed[0]), ::testing::HasSubstr("a.txt"));
}

// A close that arrives while QUIT is on its way, through the abort path or
// the close command itself, sends nothing more.
TEST_F(FileOperationsTest, ClosingTwiceSendsQuitOnce) {
  // The reply comes late, so the program waits for it.
  Serve({Step{"QUIT", {pause(50), reply("221 bye\r\n")}}});
  // Closing has to turn this flag back to 1 while the four command flags drop to 0, so it starts
  // from the opposite value.
  serverCaps.canCdup = 0;
  remotePane.fileList.addString("a.txt");
  // The commands issued from the hook can wait themselves and so enter it again; this flag lets
  // them run only once.
  bool inside = false;
  onEachWait([&] {
    clock.advance(10);
    // The close is repeated only while a command is under way, which busyCount shows. Before that,
    // a nested close would simply be the first one.
    if (inside || control.busyCount == 0) return;
    inside = true;
    DispatchCommand(kMenuCloseCommand);  // busy: the abort path
    EXPECT_EQ(Disconnect(), 1);
    CloseSession();
  });

  EXPECT_EQ(DispatchCommand(kMenuCloseCommand), 1);
  // Without this check the test could pass with the nested close never tried, since a single close
  // also sends one QUIT.
  EXPECT_TRUE(inside);
  EXPECT_EQ(CloseSession(), 0);  // already closed: nothing to send

  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(control.connected, 0);
  EXPECT_EQ(control.closingInProgress, 0);
  EXPECT_EQ(fake.title, "Ferrix");
  EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, "&Connect"}));
  EXPECT_EQ(remotePane.fileList.count(), 0);
  EXPECT_EQ(serverCaps.canDelete + serverCaps.canRename + serverCaps.canRemoveDir + serverCaps.canMakeDir, 0);
  EXPECT_EQ(serverCaps.canCdup, 1);
  EXPECT_EQ(fake.lastEnabled(kRemoteChgDirCommand), false);
  // The server has to finish its script before its record of received commands is read.
  EXPECT_TRUE(server->waitDone(5000));
  EXPECT_EQ(server->received(), Lines{"QUIT"});
}

// Names a shell, a printf or a careless join would break, and one of 200 characters.
const std::vector<std::string> kAwkwardNames = {
    "with blanks", "-leading-dash", "--", "quote\"s and 'single'", "Ünïcödé Øre", "semi;colon $(true) %s%n",
    std::string(200, 'n'),
};

TEST_F(FileOperationsTest, AwkwardRemoteNamesReachTheServerAsTheyAre) {
  // Without refreshes the transcript holds just the five commands, and the pane keeps its entries.
  // The name that DELE removed on the server is therefore still there for the rename.
  settings.DOUPDATE = 0;
  for (const std::string& name : kAwkwardNames) {
    SCOPED_TRACE(name.substr(0, 30));
    // The order matches the four commands dispatched below, rename giving both RNFR and RNTO. CWD
    // is refused on purpose: the directory stays the same and its entry stays selected for RMD.
    const std::vector<Step> steps = {on("DELE " + name, "250 deleted\r\n"), on("RNFR " + name, "350 ok\r\n"),
                                     on("RNTO renamed", "250 renamed\r\n"),
                                     on("CWD " + name, "550 not there\r\n"), on("RMD " + name, "250 removed\r\n")};
    Serve(steps);
    remotePane.fileList.resetContent();
    remotePane.dirList.resetContent();
    ShowRemoteFiles({name});
    remotePane.dirList.addString(name);
    SelectEntry(remotePane.dirList, name);
    // One Yes is for the file deletion and one for the directory removal. Rename and change
    // directory ask no such question.
    fake.boxAnswers = {IDYES, IDYES};
    fake.answers = {"renamed"};  // the prompt keeps 69 characters

    DispatchCommand(kRemoteDeleteCommand);
    DispatchCommand(kRemoteRenameCommand);
    DispatchCommand(kRemoteChgDirCommand);
    DispatchCommand(kRemoteRmDirCommand);

    ExpectTranscript(CommandsOf(steps));
    EndServer();
  }
}

class ConnectTest : public FileOperationsTest {
 protected:
  void SetUp() override {
    FileOperationsTest::SetUp();
    // The callback reads dialogAnswer when it is called, so a test can still set it to 0 after
    // SetUp. The count tells whether the dialog was opened at all.
    SetHostDialog([this] {
      ++dialogs;
      return dialogAnswer;
    });
    editProfile.host = "127.0.0.1";
    editProfile.userId = "joe";
    editProfile.password = "pw";
    editProfile.passive = 1;
  }
  // Expects exactly one kShowModeCommand and no "&Close" caption among everything recorded so far.
  // A test that connects several times must clear fake.commands before each attempt, or the count
  // will not match.
  void ExpectUnconnected() {
    EXPECT_EQ(control.controlSocket, -1);
    EXPECT_EQ(control.busyCount, 0);
    EXPECT_EQ(remotePane.dirList.count() + remotePane.fileList.count(), 0);
    for (int c : {kRemoteChgDirCommand, kSendFilesCommand, kReceiveFilesCommand, kRemoteRefreshCommand,
                  kRemoteDirInfoCommand})
      EXPECT_EQ(fake.lastEnabled(c), false) << c;
    for (const auto& caption : fake.captions) EXPECT_NE(caption.second, "&Close");
    EXPECT_EQ(fake.commands, std::vector<int>{kShowModeCommand});
  }

  int dialogs = 0;
  int dialogAnswer = 1;
};

TEST_F(ConnectTest, TheButtonConnectsAndListsThePopUpOnlyConnects) {
  const std::vector<Step> logon = {on("USER joe", "331 password\r\n"), on("PASS pw", "230 in\r\n"),
                                   on("CWD pub", "250 ok\r\n")};
  // Identified after the logon, then listed.
  const std::vector<Step> list = {PwdOf("/pub"), on("SYST", "215 UNIX Type: L8\r\n"),
                                  on("HELP", "214 ok\r\n"), {"PASV", {pasv()}},
                                  {"LIST", {reply("150 listing\r\n"), dataSend(kListing), dataClose(),
                                            reply("226 done\r\n")}}};
  struct Case {
    int command;
    std::vector<Step> steps;
    // The button lists /pub and shows its 3 files. The pop-up command stops after CWD, so the pane
    // stays at 0.
    int files;
  } cases[] = {{kConnectCommand, Join({logon, list}), 3}, {kMenuConnectCommand, logon, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    StartServer(c.steps);
    editProfile.port = server->port();
    editProfile.remoteDir = "pub";
    fake.commands.clear();
    fake.captions.clear();

    EXPECT_EQ(DispatchCommand(c.command), 1);

    EXPECT_NE(control.controlSocket, -1);
    // The dialog works on editProfile; connecting must take it over as currentProfile. The
    // cancelled dialog below checks that this does not happen there.
    EXPECT_EQ(currentProfile.host, "127.0.0.1");
    EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, "&Close"}));
    EXPECT_EQ(remotePane.fileList.count(), c.files);
    EXPECT_EQ(fake.lastEnabled(kRemoteRefreshCommand), true);
    EXPECT_EQ(fake.commands, std::vector<int>{kShowModeCommand});
    ExpectTranscript(CommandsOf(c.steps));
    EndServer();
    // The server went away without a QUIT from the program, so the flag is lowered by hand to let
    // the next case start unconnected.
    control.connected = 0;
  }
  EXPECT_EQ(dialogs, 2);
}

// Serve leaves the session connected, so the same command that opens the dialog elsewhere must
// send QUIT here and never reach the dialog.
TEST_F(ConnectTest, WhileConnectedTheConnectButtonCloses) {
  Serve({on("QUIT", "221 bye\r\n")});
  DispatchCommand(kConnectCommand);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(fake.captions.back(), (std::pair<int, std::string>{kConnectCommand, "&Connect"}));
  ExpectTranscript({"QUIT"});
}

TEST_F(ConnectTest, ACancelledDialogConnectsNowhere) {
  dialogAnswer = 0;
  editProfile.host = "changed.example";
  DispatchCommand(kConnectCommand);
  EXPECT_EQ(dialogs, 1);
  EXPECT_NE(currentProfile.host, "changed.example");
  ExpectUnconnected();
}

// Whatever stops the logon, the log says why, the pane stays empty and
// unconnected, and nothing waits longer than the time-outs allow.
TEST_F(ConnectTest, AFailedLogonLeavesTheRemotePaneEmpty) {
  // A port that was just free: nothing listens there.
  SOCKET probe = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 6);
  // Port 0 lets the system choose a free port, and getsockname then reads which one it was. It
  // comes back in network byte order, hence the ntohs.
  winsock::SockAddrIn local{winsock::AF_INET_, 0, winsock::inet_addr("127.0.0.1")};
  ASSERT_EQ(winsock::bind(probe, local), 0);
  ASSERT_EQ(winsock::getsockname(probe, &local), 0);
  winsock::closesocket(probe);
  const uint16_t refusedPort = ntohs(local.port);

  struct Case {
    const char* name;
    const char* host;
    std::optional<Script> script;
    const char* reason;  // a log line saying why
  } cases[] = {
      {"unresolved", "nowhere.invalid", std::nullopt, "can't get \"nowhere.invalid\" host entry"},
      {"refused", "127.0.0.1", std::nullopt, "can't connect to 127.0.0.1 - .*"},
      {"wrong password", "127.0.0.1",
       greeted({on("USER joe", "331 password\r\n"), on("PASS pw", "530 Login incorrect.\r\n")}),
       ".*530 Login incorrect.*"},
      {"silent", "127.0.0.1", Script{{silence()}, {}}, "Timer cancelled blocking call"},
  };
  winsock::SetAddressResolver([](const char*) { return std::nullopt; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ScriptedFtpServer> peer;
    if (c.script) peer.emplace(*c.script);
    editProfile.host = c.host;
    // Cases without a script have no peer and get the port that was closed above.
    editProfile.port = peer ? peer->port() : refusedPort;
    fake.enabled.clear();
    fake.commands.clear();
    ResetMessageLog();
    // Each wait moves the clock by 5000 instead of 10, so the server that never greets reaches the
    // time-out after few waits.
    onEachWait([this] { clock.advance(5000); });

    DispatchCommand(kConnectCommand);

    EXPECT_TRUE(LogHas(c.reason)) << ::testing::PrintToString(logLines());
    ExpectUnconnected();
    if (peer) {
      EXPECT_TRUE(peer->waitDone(5000));
      EXPECT_THAT(peer->errors(), IsEmpty());
    }
  }
  // The resolver is shared by the whole process and must not stay replaced for later tests.
  winsock::SetAddressResolver({});
}

TEST_F(ConnectTest, AnOrigdirProfileReturnsToTheStartUpDirectory) {
  fs::create_directories(dir + "/start");
  fs::create_directories(dir + "/elsewhere");
  SetOriginalDirectory(dir + "/start");
  // The process first moves away from the start directory; otherwise an ORIGDIR that did nothing
  // would look the same as one that worked.
  fs::current_path(dir + "/elsewhere");
  editProfile.localDir = "ORIGDIR";
  editProfile.port = 1;  // nobody there: the local side changes all the same
  DispatchCommand(kMenuConnectCommand);
  EXPECT_EQ(platform::CurrentDirectory(), dir + "/start");
  EXPECT_EQ(fake.localDir, dir + "/start");
}

// ---- The local pane, on a temporary directory ----

class LocalOperationsTest : public FileOperationsTest {
 protected:
  void SetUp() override {
    FileOperationsTest::SetUp();
    root = dir + "/work";
    fs::create_directories(root);
    fs::current_path(root);
    // This mask also shows names without a dot: the deletion test below finds its files "a" and
    // "c" with it.
    localPane.mask = "*.*";
    FillLocalPane();
  }
  // The name is relative to the working directory, which SetUp has made root. An existing file is
  // overwritten, and the stream closes at the end of the statement, so the text is on disk on
  // return.
  static void Touch(const std::string& name, const std::string& text = "x") { std::ofstream(name) << text; }

  std::string root;
};

// The children of this process that have ended and not been collected.
int ZombieChildren() {
  int zombies = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Processes are the entries of /proc with purely numeric names; the others are skipped.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself contain blanks or a ")", so the fields
    // are read after the last one. From "12 (a) b) Z 7" the rest is " Z 7", giving state Z and
    // parent 7. A process that ended since the directory was read gives empty text and is skipped.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2 && state == 'Z' &&
        parent == ::getpid())
      ++zombies;
  }
  return zombies;
}

// The viewer the program installs for directory views ends at once here, as
// xdg-open does; it must not stay behind as a zombie while the program runs.
TEST_F(LocalOperationsTest, AViewerThatEndsLeavesNoZombie) {
  InstallEngineHooks();
  settings.VIEWER = "true";
  DispatchCommand(kLocalDirInfoCommand);
  // Starts at 1 so that the loop looks at least once.
  int zombies = 1;
  for (int i = 0; i < 500 && zombies != 0; ++i) {  // up to 5 s on a loaded machine
    zombies = ZombieChildren();
    if (zombies != 0) ::usleep(10000);
  }
  EXPECT_EQ(zombies, 0);
  // A viewer that never started would leave no zombie either, so the log must show that it did.
  EXPECT_FALSE(LogHas("can't start viewer .*"));
}

TEST_F(LocalOperationsTest, AwkwardNamesWorkForEveryCommand) {
  for (const std::string& name : kAwkwardNames) {
    SCOPED_TRACE(name.substr(0, 30));
    fs::create_directory(root + "/" + name);
    // The file needs a suffix because the directory of the same name stands beside it. The longest
    // name becomes 202 bytes, still within the usual 255 for one file name.
    Touch(name + ".f");
    FillLocalPane();

    // Into the directory and back out with "..".
    SelectEntry(localPane.dirList, name);
    DispatchCommand(kLocalDirListCommand, kListDoubleClick);
    EXPECT_EQ(platform::CurrentDirectory(), root + "/" + name);
    EXPECT_EQ(fake.localDir.substr(0, root.size()), root);
    SelectEntry(localPane.dirList, "..");
    DispatchCommand(kLocalChgDirCommand);
    EXPECT_EQ(platform::CurrentDirectory(), root);

    // Rename the file there and back (the prompt keeps 69 characters).
    SelectEntry(localPane.fileList, name + ".f");
    fake.answers = {"renamed"};
    DispatchCommand(kLocalRenameCommand);
    EXPECT_TRUE(fs::exists(root + "/renamed"));
    EXPECT_FALSE(fs::exists(root + "/" + name + ".f"));

    // Delete it, remove the directory.
    SelectEntry(localPane.fileList, "renamed");
    fake.boxAnswers = {IDYES};
    DispatchCommand(kLocalDeleteCommand);
    EXPECT_FALSE(fs::exists(root + "/renamed"));
    SelectEntry(localPane.dirList, name);
    fake.boxAnswers = {IDYES};
    DispatchCommand(kLocalRmDirCommand);
    EXPECT_FALSE(fs::exists(root + "/" + name));
    EXPECT_EQ(localPane.dirList.findExact(name), -1);

    // And made again from the prompt, where the name fits.
    if (name.size() <= kMaxAnswer) {
      fake.answers = {name};
      DispatchCommand(kLocalMkDirCommand);
      EXPECT_TRUE(fs::is_directory(root + "/" + name));
      EXPECT_NE(localPane.dirList.findExact(name), -1);
      // Takes the new directory away again, because the check after the loop wants root empty.
      fs::remove(root + "/" + name);
    }
  }
  // Anything left here would be a file or directory made under a mangled name in one of the
  // rounds.
  EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(LocalOperationsTest, DeletionAnswersOnDisk) {
  for (const char* n : {"a", "b", "c"}) Touch(n);
  FillLocalPane();
  localPane.fileList.setSel(true, -1);
  // The answers go to a, b and c in that order: Cancel keeps a, Yes deletes b, and No keeps c and
  // ends the run. The pane must then list just a and c.
  fake.boxAnswers = {IDCANCEL, IDYES, IDNO};
  DispatchCommand(kLocalDeleteCommand);
  EXPECT_TRUE(fs::exists("a"));
  EXPECT_FALSE(fs::exists("b"));
  EXPECT_TRUE(fs::exists("c"));
  EXPECT_EQ(localPane.fileList.entries(), (Lines{"a", "c"}));
}

TEST_F(LocalOperationsTest, WhatFailsLeavesTheDiskAsItWas) {
  fs::create_directory("full");
  Touch("full/inside");
  Touch("old");
  Touch("taken", "keep me");
  FillLocalPane();

  SelectEntry(localPane.dirList, "full");
  fake.boxAnswers = {IDYES};
  DispatchCommand(kLocalRmDirCommand);  // not empty
  EXPECT_TRUE(fs::exists("full/inside"));
  fake.boxAnswers = {IDNO};
  // The directory is now empty and could be removed, so only the No answer keeps it. Before this,
  // it was its content that made the removal fail.
  fs::remove("full/inside");
  DispatchCommand(kLocalRmDirCommand);
  EXPECT_TRUE(fs::exists("full"));

  // A rename never replaces another file.
  SelectEntry(localPane.fileList, "old");
  fake.answers = {"taken"};
  DispatchCommand(kLocalRenameCommand);
  EXPECT_TRUE(fs::exists("old"));
  // The content is compared, not just the name, since a replaced "taken" would still exist but
  // hold the "x" of "old".
  EXPECT_EQ(readFile("taken"), "keep me");

  // A directory that is not there: the pane stays where it was.
  fake.answers = {"no such dir"};
  // With the selection gone the command asks for a name instead of going into "full".
  localPane.dirList.setSel(false, -1);
  localPane.dirList.setCurSel(-1);
  DispatchCommand(kLocalChgDirCommand);
  EXPECT_EQ(fake.prompts.back().question, "Enter local directory name:");
  EXPECT_EQ(fake.prompts.back().helpTopic, 180);
  EXPECT_EQ(platform::CurrentDirectory(), root);
}

TEST_F(LocalOperationsTest, RootEntriesAndTypedPathsChangeTheDirectory) {
  SelectEntry(localPane.dirList, RootEntry("/"));
  DispatchCommand(kLocalDirListCommand, kListDoubleClick);
  EXPECT_EQ(platform::CurrentDirectory(), "/");
  EXPECT_EQ(fake.localDir, "/");
  // ChangeLocalDir takes a root entry in the form the pane shows as well as a plain path. It
  // returns 0 when the directory was changed and -1 when it could not be.
  EXPECT_EQ(ChangeLocalDir(RootEntry(root)), 0);
  EXPECT_EQ(platform::CurrentDirectory(), root);
  EXPECT_EQ(ChangeLocalDir("/no/such/place"), -1);

  fs::create_directory("typed");
  localPane.dirList.setSel(false, -1);
  fake.answers = {root + "/typed"};
  DispatchCommand(kLocalChgDirCommand);
  EXPECT_EQ(platform::CurrentDirectory(), root + "/typed");
}

TEST_F(LocalOperationsTest, RefreshTakesTheMaskFieldAndAnEmptyMaskShowsEverything) {
  Touch("a.txt");
  Touch("b.doc");
  fake.localMaskField = "*.txt";
  DispatchCommand(kLocalRefreshCommand);
  EXPECT_EQ(localPane.fileList.entries(), Lines{"a.txt"});
  fake.localMaskField = "";
  DispatchCommand(kLocalRefreshCommand);
  // An empty field is stored as "*.*", so the mask itself changes and not only the files shown.
  EXPECT_EQ(localPane.mask, "*.*");
  EXPECT_EQ(localPane.fileList.entries(), (Lines{"a.txt", "b.doc"}));
}

// Builds a time on 7 March 2026: tm_year counts from 1900, so 126 is 2026, and tm_mon counts from
// 0, so 2 is March. It is local time, with mktime left to decide on daylight saving, so the
// expected "03-07-26" holds in any time zone.
int64_t LocalTime(int hour, int minute) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

void SetModified(const std::string& name, int64_t when) {
  // The first entry is the access time and the second the modification time; both get the same
  // whole second.
  struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

TEST(DirectoryViewLine, ShowsTheTwelveHourClock) {
  // Hour 0 stays 0 and is not shown as 12, while 12:30 stays 12 with a p and 13:15 becomes 1:15p.
  // A directory shows <DIR> instead of its size, so the 4096 below does not appear. The name
  // column is 20 letters wide: the last name is cut after "long t".
  EXPECT_EQ(DirectoryViewLine("early.txt", false, 1234, LocalTime(0, 5)),
            "early.txt                  1234 03-07-26   0:05a\n");
  EXPECT_EQ(DirectoryViewLine("noon.txt", false, 0, LocalTime(12, 30)),
            "noon.txt                      0 03-07-26  12:30p\n");
  EXPECT_EQ(DirectoryViewLine("sub", true, 4096, LocalTime(13, 15)),
            "sub                  <DIR>      03-07-26   1:15p\n");
  // Cut and padded by letters, not bytes.
  EXPECT_EQ(DirectoryViewLine("Ünïcödé and a long tail", false, 1, LocalTime(23, 59)),
            "Ünïcödé and a long t          1 03-07-26  11:59p\n");
}

TEST_F(LocalOperationsTest, DirectoryInfoWritesAViewAndKeepsItOnlyWhileViewed) {
  fs::create_directory("Sub Dir");
  Touch("Report.TXT", "12345");
  SetModified("Report.TXT", LocalTime(13, 15));
  SetModified("Sub Dir", LocalTime(0, 5));
  localPane.mask = "*.*";
  Lines viewed;
  pid_t viewer = -1;
  // viewer is captured by reference and gets its value only when the process is started below. The
  // first call returns that process id, the second -1 for a viewer that did not start.
  SetDirectoryViewer([&](const std::string&, const std::string& path) {
    viewed.push_back(path);
    return viewed.size() == 1 ? static_cast<int>(viewer) : -1;
  });
  // The first view is still open in its viewer when the program ends.
  char sleepName[] = "sleep", thirty[] = "30";
  char* argv[] = {sleepName, thirty, nullptr};
  // A live process is needed, because the program keeps a view at its end only while the viewer is
  // still running. The sleep of 30 seconds outlasts the test, which ends it itself.
  ASSERT_EQ(::posix_spawnp(&viewer, "sleep", nullptr, nullptr, argv, environ), 0);

  DispatchCommand(kLocalDirInfoCommand);
  DispatchCommand(kLocalDirInfoCommand);  // the viewer does not start this time

  ASSERT_EQ(viewed.size(), 2u);
  EXPECT_NE(viewed[0], viewed[1]);
  EXPECT_EQ(fs::path(viewed[0]).parent_path(), fs::path(dir));
  EXPECT_EQ(fs::path(viewed[0]).filename().string().substr(0, 3), "DSP");
  struct stat st {};
  ASSERT_EQ(::stat(viewed[0].c_str(), &st), 0);
  // The view lists the user's files, so only the owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = readFile(viewed[0]);
  // The cut two characters past the first newline takes in the heading and the empty line after
  // it.
  EXPECT_EQ(text.substr(0, text.find('\n') + 2), " Directory of " + root + "\n\n");
  EXPECT_THAT(text, ::testing::HasSubstr("Sub Dir              <DIR>      03-07-26   0:05a\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("Report.TXT                    5 03-07-26   1:15p\n"));
  EXPECT_THAT(text, ::testing::HasSubstr("..                   <DIR>"));
  EXPECT_TRUE(LogHas("can't start viewer .*"));

  // The program ends.
  OnMainWindowDestroyed();
  // The first view belongs to the process that is still running and has to stay. The second never
  // had a viewer, so nothing may be left of it.
  EXPECT_TRUE(fs::exists(viewed[0]));
  EXPECT_FALSE(fs::exists(viewed[1]));
  ::kill(viewer, SIGTERM);
  ::waitpid(viewer, nullptr, 0);
}

}  // namespace
