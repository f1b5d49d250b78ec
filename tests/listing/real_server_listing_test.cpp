// Remote listings from real servers (pyftpdlib and vsftpd on 127.0.0.1), in
// both data connection ways: fetched, identified, parsed into the lists,
// taken from the cache on a revisit and refreshed from the server's disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/remote_listing.h"
#include "core/session_profile.h"
#include "operations/multi_file_transfer.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/real_server_test.h"

namespace {

using ftptest::RealFtpServer;
using ::testing::Contains;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using Lines = std::vector<std::string>;

class RealServerListing : public RealServerTest,
                          public ::testing::WithParamInterface<std::tuple<RealFtpServer::Kind, bool>> {
 protected:
  void SetUp() override {
    RealServerTest::SetUp();
    temporaryFilesInDir();
    settings.VERBOSE = 1;
    if (!StartServer(std::get<0>(GetParam()))) return;
    currentProfile.passive = std::get<1>(GetParam()) ? 1 : 0;
  }

  // Selects every remote file, receives them into a fresh local directory and
  // returns their contents, sorted.
  Lines ReceiveEveryFile() {
    namespace fs = std::filesystem;
    const fs::path home = fs::current_path();
    fs::create_directory(dir + "/local");
    fs::current_path(dir + "/local");
    files.setSel(true, -1);
    ReceiveSelectedFiles();
    fs::current_path(home);
    Lines received;
    for (const auto& e : fs::directory_iterator(dir + "/local")) received.push_back(readFile(e.path().string()));
    std::sort(received.begin(), received.end());
    return received;
  }

  ListBox& dirs = remotePane.dirList;
  ListBox& files = remotePane.fileList;
};

TEST_P(RealServerListing, ListsParsesCachesAndRefreshes) {
  ASSERT_TRUE(server->putFile("a file.txt", "one\n"));
  ASSERT_TRUE(server->putFile("readme", "two\n"));
  ASSERT_TRUE(server->putFile("my  dir/inside.txt", "three\n"));
  ASSERT_TRUE(server->putFile("pub/in pub.bin", "four\n"));
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << serverLog();

  FetchRemoteListing();

  EXPECT_EQ(listingState.currentRemoteDir, "/");
  EXPECT_EQ(currentProfile.hostType, kHostUnix);
  EXPECT_EQ(dirs.entries(), (Lines{"..", "my  dir", "pub"})) << serverLog();
  // The file list keeps the server's order, which pyftpdlib does not fix.
  EXPECT_THAT(files.entries(), UnorderedElementsAre("a file.txt", "readme")) << readFile(listingCache.listingFile);
  const std::string fileOfRoot = listingCache.listingFile;

  ASSERT_EQ(ChangeRemoteDir(control.controlSocket, "pub"), 2);
  FetchRemoteListing();
  EXPECT_EQ(listingState.currentRemoteDir, "/pub");
  EXPECT_EQ(dirs.entries(), Lines{".."});
  EXPECT_EQ(files.entries(), Lines{"in pub.bin"}) << readFile(listingCache.listingFile);

  ASSERT_EQ(ChangeRemoteDir(control.controlSocket, ".."), 2);
  ResetMessageLog();
  FetchRemoteListing();
  EXPECT_THAT(logLines(), Contains("[0] using cache " + fileOfRoot));
  EXPECT_THAT(logLines(), Not(Contains("LIST")));
  EXPECT_THAT(files.entries(), UnorderedElementsAre("a file.txt", "readme"));

  ASSERT_TRUE(server->putFile("new.txt", "five\n"));
  RefreshRemoteListing();
  // pyftpdlib lists MLST in its FEAT, vsftpd does not.
  EXPECT_THAT(logLines(), Contains(std::get<0>(GetParam()) == RealFtpServer::Kind::Pyftpdlib ? "MLSD" : "LIST"));
  EXPECT_THAT(files.entries(), UnorderedElementsAre("a file.txt", "new.txt", "readme"));
  EXPECT_EQ(listingCache.listingFile, fileOfRoot);
  EXPECT_EQ(listingCache.count, 2);

  ClearListingCache();
  EXPECT_EQ(::access(fileOfRoot.c_str(), F_OK), -1);
}

// The list shows such names as it always did; the transfer takes them from
// the entries' records, as the server gave them.
TEST_P(RealServerListing, NamesEndingInABlankOrHoldingTheSeparatorAreReceivedWhole) {
  ASSERT_TRUE(server->putFile("ends in a blank ", "one\n"));
  ASSERT_TRUE(server->putFile("tab\t| bar", "two\n"));
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  FetchRemoteListing();
  ASSERT_THAT(files.entries(), UnorderedElementsAre("ends in a blank", "tab\t| bar"))
      << readFile(listingCache.listingFile);

  Lines received = ReceiveEveryFile();
  std::string log;
  for (const std::string& l : logLines()) log += l + "\n";
  EXPECT_EQ(received, (Lines{"one\n", "two\n"})) << log << serverLog();
}

// Names in several scripts, with blanks and leading dashes: pyftpdlib lists
// them by MLSD, vsftpd (no MLST) by LIST, and both give the same panes and
// the same files, byte for byte and name for name.
TEST_P(RealServerListing, Utf8NamesByMlsdOrListAreListedAndReceivedWhole) {
  const Lines names = {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt",  // Привет.txt
                       "\xCE\xB1\xCE\xB2\xCE\xB3 \xCE\xB4.txt",                    // αβγ δ.txt
                       "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.bin",                // 日本語.bin
                       "two  blanks.txt", "-rf", "--help", "empty"};
  for (const std::string& n : names) ASSERT_TRUE(server->putFile(n, n == "empty" ? "" : "bytes of " + n + "\n"));
  ASSERT_TRUE(server->putFile("\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0 \xE6\x97\xA5/x", "x"));  // папка 日
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  const bool machine = std::get<0>(GetParam()) == RealFtpServer::Kind::Pyftpdlib;
  // pyftpdlib lists MLST and UTF8 in its FEAT; vsftpd neither.
  EXPECT_EQ(serverCaps.mlst, machine ? Feature::Yes : Feature::No);
  EXPECT_EQ(serverCaps.utf8, machine ? Feature::Yes : Feature::No);

  ResetMessageLog();
  FetchRemoteListing();
  EXPECT_THAT(logLines(), Contains(machine ? "MLSD" : "LIST"));
  EXPECT_EQ(dirs.entries(), (Lines{"..", "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0 \xE6\x97\xA5"}))
      << readFile(listingCache.listingFile);
  Lines shown = files.entries();
  std::sort(shown.begin(), shown.end());
  Lines expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected) << readFile(listingCache.listingFile);

  Lines sent;
  for (const std::string& n : names) sent.push_back(n == "empty" ? "" : "bytes of " + n + "\n");
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(ReceiveEveryFile(), sent) << serverLog();
}

// Names with control and bidirectional characters: listed as the server's
// bytes, asked for by them, and stored under their safe form.
TEST_P(RealServerListing, HostileNamesAreListedRawAndReceivedSafe) {
  // vsftpd lists an unprintable byte as "?": only pyftpdlib sends such names.
  if (std::get<0>(GetParam()) != RealFtpServer::Kind::Pyftpdlib) GTEST_SKIP() << "vsftpd lists them as ?";
  const std::string bidi = "bidi\u202Etxt.exe", tab = "tab\there.txt", esc = "esc\x1b[2J.txt";
  for (const std::string& name : {bidi, tab, esc}) ASSERT_TRUE(server->putFile(name, name + "\n"));
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::create_directory(dir + "/local");
  std::filesystem::current_path(dir + "/local");

  FetchRemoteListing();
  ASSERT_THAT(files.entries(), UnorderedElementsAre(bidi, tab, esc)) << readFile(listingCache.listingFile);
  for (int i = 0; i < files.count(); ++i) files.setSel(true, i);
  ReceiveSelectedFiles();

  EXPECT_EQ(readFile("bidi_txt.exe"), bidi + "\n") << serverLog();
  EXPECT_EQ(readFile("tab_here.txt"), tab + "\n");
  EXPECT_EQ(readFile("esc_[2J.txt"), esc + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 3);
  std::filesystem::current_path(home);
}

INSTANTIATE_TEST_SUITE_P(Servers, RealServerListing,
                         ::testing::Combine(::testing::Values(RealFtpServer::Kind::Pyftpdlib,
                                                              RealFtpServer::Kind::Vsftpd),
                                            ::testing::Bool()),
                         [](const auto& p) {
                           std::string name =
                               std::get<0>(p.param) == RealFtpServer::Kind::Pyftpdlib ? "Pyftpdlib" : "Vsftpd";
                           return name + (std::get<1>(p.param) ? "Passive" : "Active");
                         });

}  // namespace
