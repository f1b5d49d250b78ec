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
  EXPECT_THAT(logLines(), Contains("LIST"));
  EXPECT_THAT(files.entries(), UnorderedElementsAre("a file.txt", "new.txt", "readme"));
  EXPECT_EQ(listingCache.listingFile, fileOfRoot);
  EXPECT_EQ(listingCache.count, 2);

  ClearListingCache();
  EXPECT_EQ(::access(fileOfRoot.c_str(), F_OK), -1);
}

// The list shows such names as it always did; the transfer takes them from
// the entries' records, as the server gave them.
TEST_P(RealServerListing, NamesEndingInABlankOrHoldingTheSeparatorAreReceivedWhole) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(server->putFile("ends in a blank ", "one\n"));
  ASSERT_TRUE(server->putFile("tab\t| bar", "two\n"));
  control.controlSocket = LogonWithRetries(currentProfile);
  ASSERT_NE(control.controlSocket, -1) << serverLog();
  FetchRemoteListing();
  ASSERT_THAT(files.entries(), UnorderedElementsAre("ends in a blank", "tab\t| bar"))
      << readFile(listingCache.listingFile);

  const fs::path home = fs::current_path();
  fs::create_directory(dir + "/local");
  fs::current_path(dir + "/local");
  files.setSel(true, -1);
  ReceiveSelectedFiles();
  fs::current_path(home);

  Lines received;
  for (const auto& e : fs::directory_iterator(dir + "/local")) received.push_back(readFile(e.path().string()));
  std::sort(received.begin(), received.end());
  std::string log;
  for (const std::string& l : logLines()) log += l + "\n";
  EXPECT_EQ(received, (Lines{"one\n", "two\n"})) << log << serverLog();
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
