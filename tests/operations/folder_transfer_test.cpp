// Whole directory trees: the local walk and its link rules, trees both ways
// against real servers compared name for name and byte for byte, a hostile
// server's endless tree bounded, the cancel ending the whole tree, and the
// command line's "-recursive".
#include "operations/folder_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "core/session_profile.h"
#include "tests/support/file_tree.h"
#include "tests/support/real_server_test.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"
#include "transfer/command_line_transfer.h"
#include "operations/multi_file_transfer.h"
#include "transfer/transfer_mode.h"
#include "transfer/transfer_progress.h"

namespace {

namespace fs = std::filesystem;
using namespace ftptest;
using platform::TreeStepKind;
using Tree = FileTree;

// The names a tree must carry whole: scripts, blanks, leading dashes, an
// empty directory and an empty file.
const std::map<std::string, std::string> kFiles = {
    {"Кириллица.txt", "кириллица\n"},
    {"Ελληνικά/", ""},
    {"Ελληνικά/γειά σου.bin", patternBytes(0, 70000)},
    {"日本語/", ""},
    {"日本語/ファイル.txt", "日本語\n"},
    {"with blank.txt", "blank\n"},
    {"-dash.txt", "dash\n"},
    {"empty/", ""},
    {"zero.bin", ""},
    {"sub/", ""},
    {"sub/deeper/", ""},
    {"sub/deeper/-n deep.dat", patternBytes(7, 4096)},
};

// Digests gives this map the same shape Contents reads back from a directory, so one comparison
// covers names, directories and file bytes. A key that ends in a slash is a directory.
const Tree kTree = Digests(kFiles);

// A tree as it is received: each name in the safe local form a received
// file's name gets.
std::string Received(const std::string& name) {
  // The expectation runs through the program's own naming function, so a change to the safe form
  // changes both sides of the comparison together.
  std::string local;
  MakeUniqueLocalName(local, name);
  return local;
}
// The safe form is taken for one path part at a time, because the slashes between the parts have
// to survive.
Tree Received(const Tree& tree) {
  Tree local;
  for (const auto& [rel, digest] : tree) {
    std::string path;
    for (const auto& part : fs::path(rel)) {
      // A path that ends in a slash yields an empty last part: "sub/deeper/" gives "sub", "deeper"
      // and "". Without this skip a stray part would be named and appended.
      if (part.empty()) continue;
      path += (path.empty() ? "" : "/") + Received(part.string());
    }
    // The slash lost with the empty part is put back, so a directory's key stays a directory's
    // key. Calling back() needs a key that is not empty, which holds for the names above.
    local[path + (rel.back() == '/' ? "/" : "")] = digest;
  }
  return local;
}

class LocalTreeTest : public EngineTest {};

TEST_F(LocalTreeTest, LinksStayInsideTheTreeAndLoopsAreRefused) {
  const fs::path root = fs::path(dir) / "tree";
  MakeTree(root, {{"a.txt", "a"}, {"sub/b.txt", "b"}});
  fs::create_directory_symlink("..", root / "sub/loop");          // back to the root
  fs::create_directory_symlink(".", root / "sub/self");           // itself
  fs::create_directory_symlink("/etc", root / "out");             // out of the tree
  fs::create_symlink("/etc/passwd", root / "passwd");             // a file out of the tree
  fs::create_symlink("../a.txt", root / "sub/a-again.txt");       // a file inside: sent as a file
  fs::create_symlink("nothing", root / "dangling");
  ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);          // would block a read for ever

  platform::LocalTree tree = platform::WalkLocalTree(root.string());
  ASSERT_TRUE(tree.ok);
  std::vector<std::string> walked;
  // Steps are flattened to words, so that nesting and order are compared in one go. A leave step
  // shows no name, since the enter before it tells which directory it closes.
  for (const auto& step : tree.steps)
    walked.push_back(step.kind == TreeStepKind::Enter  ? "enter " + step.name
                     : step.kind == TreeStepKind::File ? step.name
                                                       : "leave");
  // Enter and leave are balanced, two of each here. A step bears only its own name, not a path, so
  // whoever replays the steps has to follow the depth through them.
  EXPECT_EQ(walked, (std::vector<std::string>{"enter tree", "a.txt", "enter sub", "a-again.txt", "b.txt",
                                              "leave", "leave"}));
  // The link a-again.txt counts as a file beside a.txt and b.txt, although it leads to the same
  // bytes as a.txt.
  EXPECT_EQ(tree.files, 3u);
  // Two loops, two links out of the tree, one dangling link and the pipe make six. The exact count
  // catches an entry that is reported twice or dropped without a line.
  ASSERT_EQ(tree.skipped.size(), 6u);
  // The name and the reason must stand in the same line. The names below carry their parent
  // directory, and the ": " after them keeps a longer name from matching.
  auto skipped = [&](const std::string& name, const std::string& why) {
    for (const std::string& line : tree.skipped)
      if (line.find(name + ": ") != std::string::npos && line.find(why) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(skipped("sub/loop", "link loop"));
  EXPECT_TRUE(skipped("sub/self", "link loop"));
  EXPECT_TRUE(skipped("tree/out", "out of the tree"));
  EXPECT_TRUE(skipped("tree/passwd", "out of the tree"));
  EXPECT_TRUE(skipped("tree/dangling", "link to nothing"));
  EXPECT_TRUE(skipped("tree/pipe", "not a regular file"));

  // A root that is a file or is missing makes the walk itself fail, which differs from a good walk
  // that skipped some entries.
  EXPECT_FALSE(platform::WalkLocalTree((root / "a.txt").string()).ok);
  EXPECT_FALSE(platform::WalkLocalTree((root / "missing").string()).ok);
}

TEST_F(LocalTreeTest, AReceivedDirectoryIsMadeWithTheUmaskAndNeverTakenThroughALink) {
  // The umask belongs to the whole process, so it is put back directly after the call. The check
  // between is an EXPECT, as a failed ASSERT would return before the old mask is restored.
  const mode_t old = ::umask(027);
  EXPECT_TRUE(platform::MakeTreeDirectory(dir + "/made"));
  ::umask(old);
  struct stat st{};
  ASSERT_EQ(::stat((dir + "/made").c_str(), &st), 0);
  // Mask 027 takes write from the group and all rights from others: 0777 without 027 is 0750.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_TRUE(platform::MakeTreeDirectory(dir + "/made"));  // there already: taken
  // The link's target is a real directory, so a check that followed links would accept it. The
  // refusal has to come from looking at the link itself.
  fs::create_directory_symlink("/tmp", dir + "/link");
  EXPECT_FALSE(platform::MakeTreeDirectory(dir + "/link"));
  WriteFile(dir + "/file", "x");
  EXPECT_FALSE(platform::MakeTreeDirectory(dir + "/file"));
}

// Both directions against each real server: what arrives is the tree, every
// name and byte, and neither side's current directory has moved.
class RealServerTree : public RealServerTest, public ::testing::WithParamInterface<RealFtpServer::Kind> {
 protected:
  // The order matters: home is saved before the directory changes, and the logon comes last.
  // Received trees have relative names, so they land in cwd, apart from the source tree that lies
  // beside it in dir.
  void SetUp() override {
    RealServerTest::SetUp();
    // An early return leaves home empty, and TearDown runs all the same.
    if (!StartServer(GetParam())) return;
    currentProfile.passive = 1;
    home = fs::current_path();
    fs::create_directories(dir + "/cwd");
    fs::current_path(dir + "/cwd");
    control.controlSocket = LogonWithRetries(currentProfile);
    ASSERT_NE(control.controlSocket, -1) << server->log();
  }
  void TearDown() override {
    // An empty home means SetUp stopped before it changed the directory, so there is nothing to go
    // back to. Otherwise the process leaves dir before the base class tears down.
    if (!home.empty()) fs::current_path(home);
    RealServerTest::TearDown();
  }
  fs::path home;
};

TEST_P(RealServerTree, ATreeSentAndReceivedBackIsTheSameNameForNameAndByteForByte) {
  const fs::path source = fs::path(dir) / "source";
  MakeTree(source, kFiles);
  fs::create_directory_symlink("..", source / "sub/loop");  // refused, as is its loop

  // Success is 2, the first digit of an FTP completion reply. The refused link does not spoil the
  // result: a skipped entry is no failure.
  ASSERT_EQ(SendLocalTree(source.string(), "up"), 2) << server->log();
  // The server's copy is compared with the original names, since names are made safe only on the
  // way in.
  EXPECT_EQ(Contents(fs::path(server->root()) / "up"), kTree) << server->log();

  ASSERT_EQ(ReceiveRemoteTree("up", "down"), 2) << server->log();
  EXPECT_EQ(Contents(fs::path(dir) / "cwd/down"), Received(kTree));
  // Of the twelve entries in kFiles five are directories, which leaves 7 files to count. The
  // position is matched as any number, so the test does not rest on the order of the server's
  // listing.
  EXPECT_TRUE(LogHas("receiving ファイル.txt as " + Received("ファイル.txt") + " \\(\\d+ of 7\\)"));
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "cwd");
  ASSERT_EQ(GetRemoteDir(control.controlSocket), 2);
  // PWD quotes the directory in its reply. The quoted "/" shows that the session is back where it
  // stood before both trees.
  EXPECT_NE(std::string(control.replyLine).find("\"/\""), std::string::npos) << control.replyLine;

  // Received again: into the same directories, the files replaced.
  ASSERT_EQ(ReceiveRemoteTree("up", "down"), 2);
  // Equality also rules out second copies under other names, which a receive that avoided existing
  // files would have left behind.
  EXPECT_EQ(Contents(fs::path(dir) / "cwd/down"), Received(kTree));
}

TEST_P(RealServerTree, AFileThatFailsEndsTheTreeAndKeepsTheFilesBeforeIt) {
  // The files are laid straight into the server's root on disk, so receiving is the only transfer
  // under test.
  MakeTree(fs::path(server->root()) / "t", {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
  ASSERT_EQ(::chmod((fs::path(server->root()) / "t/b.txt").c_str(), 0), 0);
  // Mode 0 does not keep root from reading, so under an effective uid of 0 pyftpdlib would hand
  // out b.txt and the failure this test needs would not occur.
  if (::geteuid() == 0 && GetParam() == RealFtpServer::Kind::Pyftpdlib) GTEST_SKIP() << "root reads any file";
  EXPECT_NE(ReceiveRemoteTree("t", "t"), 2);
  // Only a.txt may be there: b.txt leaves no empty or partial file behind, and c.txt after it is
  // not fetched.
  EXPECT_EQ(Contents(fs::path(dir) / "cwd/t"), Digests({{"a.txt", "a"}}));
  EXPECT_EQ(fs::current_path(), fs::path(dir) / "cwd");
}

TEST_P(RealServerTree, TheCommandLineReceivesATreeWithRecursiveAndSendsOneBack) {
  const std::map<std::string, std::string> files = {{"a.txt", "a\n"}, {"empty/", ""}, {"sub/", ""}, {"sub/b.bin", "b"}};
  MakeTree(fs::path(server->root()) / "pub", files);
  // The command line logs on by itself from the ini section, so the fixture's own session is ended
  // first and its socket, connected flag and lost-connection state are cleared.
  FtpCommand(control.controlSocket, "QUIT");
  control.controlSocket = CloseSocketLogged(control.controlSocket);
  control.connected = 0;
  ClearConnectionLost();
  // The section's name is what stands before the colon in "tree:", and that is how the command
  // line finds the host, port, user and password.
  writeIni("[tree]\nHOST=127.0.0.1\nPORT=" + std::to_string(server->port()) + "\nUID=" + server->user() +
           "\nPWD=" + EncodePassword(server->user(), server->password()) + "\n");
  const std::string url = "tree:";
  // The slash at the end of /pub/ is enough to ask for a tree. The way back names /back without
  // one and therefore needs the option. Success is 1 here, unlike the 2 of the tree functions.
  EXPECT_EQ(CommandLineTransfer(url + "/pub/ local:dest"), 1) << server->log();
  EXPECT_EQ(Contents(fs::path(dir) / "cwd/dest"), Digests(files));
  EXPECT_EQ(CommandLineTransfer("-recursive local:dest " + url + "/back"), 1) << server->log();
  EXPECT_EQ(Contents(fs::path(server->root()) / "back"), Digests(files));
}

// Each of the three tests above runs once per server, six runs in all. The last argument turns the
// parameter into a readable suffix, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Servers, RealServerTree,
                         ::testing::Values(RealFtpServer::Kind::Pyftpdlib, RealFtpServer::Kind::Vsftpd),
                         [](const auto& param) {
                           return param.param == RealFtpServer::Kind::Pyftpdlib ? "pyftpdlib" : "vsftpd";
                         });

// A hostile server on the script: listings that never end.
class HostileTreeTest : public TransferWireTest {
 protected:
  void SetUp() override {
    TransferWireTest::SetUp();
    home = fs::current_path();
    fs::current_path(dir);
    currentProfile.passive = 1;
    serverCaps.serverCapsKnown = 1;
    // Although CDUP is marked as available, the scripts below contain none: the walk goes back up
    // with CWD and the parent's full path, which still works where a directory leads somewhere
    // unexpected.
    serverCaps.canCdup = 1;
    // With type A already in force a listing needs no TYPE command. The scripts therefore show
    // just one TYPE I, before the first file.
    control.lastTypeSent = 'A';
  }
  void TearDown() override {
    fs::current_path(home);
    TransferWireTest::TearDown();
  }
  // The exchange for listing one directory. The walk asks PWD first, so pwd is where the server
  // claims to be, whatever name the CWD before it used.
  static std::vector<Step> Listing(const std::string& pwd, const std::string& lines,
                                   const std::string& command = "LIST") {
    return {on("PWD", "257 \"" + pwd + "\"\r\n"), Step{"PASV", {pasv()}},
            Step{command, {reply("150 ok\r\n"), dataSend(lines), dataClose(), reply("226 ok\r\n")}}};
  }
  fs::path home;
};

const std::string kSelf = "drwxr-xr-x 2 u g 0 Jan 1 00:00 loop\r\n";

TEST_F(HostileTreeTest, ADirectoryThatHoldsItselfIsNotEnteredAgain) {
  // Each CWD loop lands where it was: PWD says so, and the walk stops there.
  Serve(Join({{on("PWD", "257 \"/\"\r\n"), on("CWD loop", "250 ok\r\n")},
              Listing("/loop", kSelf + "-rw-r--r-- 1 u g 1 Jan 1 00:00 f.txt\r\n"),
              {on("CWD loop", "250 ok\r\n")},
              Listing("/loop", kSelf),
              {on("CWD /loop", "250 ok\r\n"), on("CWD /", "250 ok\r\n"), on("CWD /loop", "250 ok\r\n"),
               on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
               Step{"RETR f.txt", {reply("150 ok\r\n"), dataSend("x"), dataClose(), reply("226 ok\r\n")}},
               on("CWD /", "250 ok\r\n")}}));
  // The repeated directory costs one more PWD and LIST before it is dropped. The walk then climbs
  // back to "/", and only after that does the receiving pass enter /loop by its path.
  EXPECT_EQ(ReceiveRemoteTree("loop", "loop"), 2);
  EXPECT_TRUE(LogHas("/loop seen before, not entered again"));
  // No directory "loop" appears inside the received one, and f.txt is fetched once.
  EXPECT_EQ(Contents(fs::path(dir) / "loop"), Digests({{"f.txt", "x"}}));
  EndServer();
}

TEST_F(HostileTreeTest, ADirectoryAnMlsdListingNamesTwiceByItsUniqueFactIsReceivedOnce) {
  serverCaps.mlst = Feature::Yes;
  // "again" is "a" by another name, "up" and "a/back" are the tree itself;
  // each has a path of its own, so only the unique facts tell.
  const std::string root =
      "type=cdir;unique=U0; /t\r\n"
      "type=dir;unique=U1; a\r\n"
      "type=dir;unique=U1; again\r\n"
      "type=dir;unique=U0; up\r\n"
      "type=file;size=1;unique=U2; r.txt\r\n";
  // The cdir line gives the id of the listed directory itself. The walk can tell that "back" is
  // the root only because the root's own listing gave U0 in that way.
  const std::string a =
      "type=cdir;unique=U1; /t/a\r\n"
      "type=dir;unique=U0; back\r\n"
      "type=file;size=1;unique=U3; f.txt\r\n";
  auto retr = [](const std::string& name) {
    return Step{"RETR " + name, {reply("150 ok\r\n"), dataSend("x"), dataClose(), reply("226 ok\r\n")}};
  };
  // No CWD to again, up or back is scripted, so entering one of them would break the exchange.
  // Both listings are complete before the first RETR, and a directory's own files come before
  // those of its subdirectories.
  Serve(Join({{on("PWD", "257 \"/\"\r\n"), on("CWD t", "250 ok\r\n")},
              Listing("/t", root, "MLSD"),
              {on("CWD a", "250 ok\r\n")},
              Listing("/t/a", a, "MLSD"),
              {on("CWD /t", "250 ok\r\n"), on("CWD /", "250 ok\r\n"), on("CWD /t", "250 ok\r\n"),
               on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}}, retr("r.txt"), on("CWD /t/a", "250 ok\r\n"),
               Step{"PASV", {pasv()}}, retr("f.txt"), on("CWD /", "250 ok\r\n")}}));
  EXPECT_EQ(ReceiveRemoteTree("t", "t"), 2);
  for (const char* path : {"t/again", "t/up", "t/a/back"})
    EXPECT_TRUE(LogHas(std::string(path) + " seen before, not entered again")) << path;
  // The doubles leave no empty directories behind either: "a/" is the only directory in the
  // result.
  EXPECT_EQ(Contents(fs::path(dir) / "t"), Digests({{"r.txt", "x"}, {"a/", ""}, {"a/f.txt", "x"}}));
  EndServer();
}

TEST_F(HostileTreeTest, AServerWhosePathsGrowForEverIsStoppedAtTheDepthLimit) {
  const std::string self = "drwxr-xr-x 2 u g 0 Jan 1 00:00 d\r\n";
  std::vector<std::vector<Step>> parts = {{on("PWD", "257 \"/\"\r\n"), on("CWD d", "250 ok\r\n")}};
  std::string path;
  // The path differs at each level, so comparing paths finds no repeat and only the depth limit
  // can end the walk.
  for (unsigned depth = 0; depth < platform::kMaxTreeDepth; ++depth) {
    path += "/d";
    parts.push_back(Listing(path, self));
    // The deepest directory is listed but its child is not entered. With a limit of 3 the listings
    // would be /d, /d/d and /d/d/d, with three "CWD d": one from the opening part and two from
    // here.
    if (depth + 1 < platform::kMaxTreeDepth) parts.push_back({on("CWD d", "250 ok\r\n")});
  }
  // Back up by each parent's path, then the tree (all directories, no file)
  // is made locally and entered on the server by path.
  for (unsigned depth = platform::kMaxTreeDepth; depth-- > 0;) {
    // Each level is the two characters "/d", so cutting two gives the parent: "/d/d" becomes "/d".
    // The last cut leaves an empty string, which stands for "/".
    path.resize(path.size() - 2);
    parts.push_back({on("CWD " + (path.empty() ? std::string("/") : path), "250 ok\r\n")});
  }
  std::string down;
  for (unsigned depth = 0; depth < platform::kMaxTreeDepth; ++depth) {
    down += "/d";
    parts.push_back({on("CWD " + down, "250 ok\r\n")});
  }
  parts.push_back({on("CWD /", "250 ok\r\n")});
  Serve(Join(parts));
  // Reaching the limit cuts the tree short without making it a failure.
  EXPECT_EQ(ReceiveRemoteTree("d", "d"), 2);
  EndServer();
}

TEST_F(HostileTreeTest, TheCancelEndsTheWholeTree) {
  const std::string two = "-rw-r--r-- 1 u g 1 Jan 1 00:00 a.txt\r\n-rw-r--r-- 1 u g 1 Jan 1 00:00 b.txt\r\n";
  Serve(Join({{on("PWD", "257 \"/\"\r\n"), on("CWD t", "250 ok\r\n")},
              Listing("/t", two),
              {on("CWD /", "250 ok\r\n"), on("CWD /t", "250 ok\r\n"), on("TYPE I", "200 ok\r\n"),
               Step{"PASV", {pasv()}},
               Step{"RETR a.txt", {reply("150 ok\r\n"), dataDiscard(), reply("426 Transfer aborted.\r\n")}},
               on("CWD /", "250 ok\r\n")}}));
  // The user cancels while the first file moves.
  onEachWait([] {
    // This runs on every wait, those of the directory walk included. The dialog pointer holds the
    // cancel back until a transfer is under way.
    if (transferProgress.transferDialog) CancelTransfer();
  });
  // Even after the cancel the script expects the closing "CWD /": the session goes back to its
  // starting directory however the tree ends.
  EXPECT_NE(ReceiveRemoteTree("t", "t"), 2);
  onEachWait(nullptr);
  EXPECT_FALSE(fs::exists(fs::path(dir) / "t/b.txt"));
  EndServer();
}

// MLSD's size fact is the file's exact size: no SIZE goes out for the
// tree's files, and the size check holds them to it (a file that grew
// since its listing fails, ending the tree).
TEST_F(HostileTreeTest, AMachineListingsSizesStandForSizeAndTheCheckHoldsToThem) {
  // The server is marked as knowing SIZE, so its absence from the script below means that the
  // listing's fact was used, not that SIZE was unavailable.
  serverCaps.mlst = serverCaps.size = Feature::Yes;
  settings.MLSD = 1;
  const std::string facts = "type=file;size=3;modify=20240101000000; good.txt\r\n"
                            "type=file;size=5;modify=20240101000000; grown.txt\r\n"
                            "type=file;size=1;modify=20240101000000; never.txt\r\n";
  Serve({on("PWD", "257 \"/\"\r\n"), on("CWD t", "250 ok\r\n"), on("PWD", "257 \"/t\"\r\n"), Step{"PASV", {pasv()}},
         Step{"MLSD", {reply("150 ok\r\n"), dataSend(facts), dataClose(), reply("226 ok\r\n")}},
         on("CWD /", "250 ok\r\n"), on("CWD /t", "250 ok\r\n"), on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
         Step{"RETR good.txt", {reply("150 ok\r\n"), dataSend("abc"), dataClose(), reply("226 ok\r\n")}},
         Step{"PASV", {pasv()}},
         Step{"RETR grown.txt", {reply("150 ok\r\n"), dataSend("abc"), dataClose(), reply("226 ok\r\n")}},
         on("CWD /", "250 ok\r\n")});
  EXPECT_NE(ReceiveRemoteTree("t", "t"), 2);
  // Both files deliver the three bytes "abc". That fits good.txt, listed with 3, but not
  // grown.txt, listed with 5, so the tree ends before never.txt is asked for.
  EXPECT_TRUE(LogHas("size check failed: 3 bytes received, 5 announced"));
  EXPECT_EQ(readFile(dir + "/t/good.txt"), "abc");
  EXPECT_FALSE(fs::exists(fs::path(dir) / "t/grown.txt"));
  EXPECT_FALSE(fs::exists(fs::path(dir) / "t/never.txt"));
  EndServer();
}

// With "Keep file times", a tree's file takes MLSD's modify fact (UTC, to
// the second) without an MDTM; a file listed without one is asked for it.
TEST_F(HostileTreeTest, KeptTimesComeFromTheModifyFactWhereTheListingHasOne) {
  serverCaps.mlst = serverCaps.mdtm = Feature::Yes;
  settings.MLSD = 1;
  settings.KEEPTIME = 1;
  const std::string facts = "type=file;size=3;modify=20240229123456; a.txt\r\n"
                            "type=file;size=3; b.txt\r\n";
  const auto retr = [](const std::string& name) {
    return Step{"RETR " + name, {reply("150 ok\r\n"), dataSend("abc"), dataClose(), reply("226 ok\r\n")}};
  };
  // The one MDTM comes after the RETR of b.txt, the file without a modify fact. An MDTM for a.txt
  // would not fit the script.
  Serve({on("PWD", "257 \"/\"\r\n"), on("CWD t", "250 ok\r\n"), on("PWD", "257 \"/t\"\r\n"), Step{"PASV", {pasv()}},
         Step{"MLSD", {reply("150 ok\r\n"), dataSend(facts), dataClose(), reply("226 ok\r\n")}},
         on("CWD /", "250 ok\r\n"), on("CWD /t", "250 ok\r\n"), on("TYPE I", "200 ok\r\n"), Step{"PASV", {pasv()}},
         retr("a.txt"), Step{"PASV", {pasv()}}, retr("b.txt"), on("MDTM b.txt", "213 20200101000000\r\n"),
         on("CWD /", "250 ok\r\n")});
  EXPECT_EQ(ReceiveRemoteTree("t", "t"), 2);
  // A missing file gives -1, so it shows up as a wrong time in the comparison below.
  const auto mtime = [this](const char* name) {
    struct stat st {};
    return ::stat((dir + "/t/" + name).c_str(), &st) == 0 ? static_cast<int64_t>(st.st_mtime) : -1;
  };
  // Midnight UTC of that day is 1709164800, and 12:34:56 adds 45296 seconds. A fact read as local
  // time would be off by the zone's offset.
  EXPECT_EQ(mtime("a.txt"), 1709210096);  // 2024-02-29 12:34:56 UTC
  EXPECT_EQ(mtime("b.txt"), 1577836800);  // 2020-01-01 00:00:00 UTC
  EndServer();
}

// One command line and what the parser must make of it. An empty local means that the line names
// no local side.
struct RecursiveLine {
  const char* line;
  bool sending, recursive;
  const char* remote;
  const char* local;
};

TEST(RecursiveOption, StandsAnywhereAndAPathEndingInASlashIsATree) {
  const RecursiveLine cases[] = {
      {"-recursive ftp://host/pub/ local:dest", false, true, "pub/", "dest"},
      {"host:/pub local:dest -recursive", false, true, "/pub", "dest"},
      {"host:/pub/", false, true, "/pub/", ""},
      {"host:/pub/readme.txt", false, false, "/pub/readme.txt", ""},
      {"local:dir -recursive host:/incoming/dir", true, true, "/incoming/dir", "dir"},
      {"host:/pub/notes-recursive", false, false, "/pub/notes-recursive", ""},
  };
  for (const RecursiveLine& c : cases) {
    // A fresh request for each line, so that a flag set by one case cannot pass for the result of
    // the next.
    TransferRequest r;
    ASSERT_EQ(ParseTransferLine(std::string_view(c.line), r), TransferLineResult::Ok) << c.line;
    EXPECT_EQ(r.sending, c.sending) << c.line;
    EXPECT_EQ(r.recursive, c.recursive) << c.line;
    EXPECT_EQ(r.remotePath, c.remote) << c.line;
    EXPECT_EQ(r.localPath, c.local) << c.line;
  }
}

TEST(RecursiveOption, TheLocalDirectoryOfARemoteTreeIsItsLastNameMadeSafe) {
  // A slash at the end does not count as an empty last name: "/pub/" gives "pub", just as "/pub"
  // would.
  EXPECT_EQ(LocalTreeName("/pub/"), "pub");
  EXPECT_EQ(LocalTreeName("pub/sub"), "sub");
  EXPECT_EQ(LocalTreeName("a/-dash dir/"), Received("-dash dir"));
}

}  // namespace
