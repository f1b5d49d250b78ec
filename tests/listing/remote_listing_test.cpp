// Filling the remote pane on the wire: the directory from PWD, the cache that
// spares a second LIST, refreshes that overwrite it, the failure paths that
// leave "..", typed listings, the remote mask and the quiet listing settings.
#include "listing/remote_listing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/remote_commands.h"
#include "ftp/server_types.h"
#include "listing/file_pane.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "core/session_profile.h"
#include "tests/support/scripted_ftp_server.h"
#include "tests/support/wire_test.h"

namespace {

using namespace ftptest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Lines = std::vector<std::string>;

// Plays scripted server dialogues against the fetching and refreshing of the remote pane, and
// checks the lists, the cache, the log and the exact commands sent. Tests build the script from
// Pwd, PwdOf and Listing joined by Steps, hand it to Serve, make the calls, and end with
// Transcript, which closes the connection and returns the commands received. No directory change
// is ever sent: the next scripted PWD answer alone moves the pane. The screen here records each
// directory text, so the order of moves can be compared too. The last tests read PWD replies
// without any server.
struct PaneScreen : FakeScreen {
  std::vector<std::string> remoteDirTexts;
  void setRemoteDirText(std::string_view text) override { remoteDirTexts.emplace_back(text); }
};

// `answer` is the text after the code, taken as it is, so a test can also script replies without
// quotes.
Step Pwd(const std::string& answer) { return Step{"PWD", {reply("257 " + answer + "\r\n")}}; }
Step PwdOf(const std::string& dir) { return Pwd("\"" + dir + "\" is the current directory"); }
const Step kPasv{"PASV", {pasv()}};
// A listing over a passive data connection, answered by `done` after the data.
std::vector<Step> Listing(const std::string& data, const std::string& command = "LIST",
                          const std::string& done = "226 Directory send OK.\r\n") {
  // The data connection closes before the completion reply goes out, so `done` can report a
  // failure after all the data has arrived.
  return {kPasv,
          {command, {reply("150 Here comes the directory listing.\r\n"), dataSend(data), dataClose(), reply(done)}}};
}
// The two overloads let Steps take single steps and whole listings side by side.
void Append(std::vector<Step>& out, const Step& step) { out.push_back(step); }
void Append(std::vector<Step>& out, const std::vector<Step>& steps) {
  out.insert(out.end(), steps.begin(), steps.end());
}
// The comma fold runs from left to right, so the script has the order of the arguments.
template <class... Parts>
std::vector<Step> Steps(const Parts&... parts) {
  std::vector<Step> out;
  (Append(out, parts), ...);
  return out;
}

// Gives one directory, b, and one file, a.txt; the "total" line becomes no entry.
const std::string kListingA =
    "total 8\r\n"
    "drwxr-xr-x 2 ftp ftp 512 Dec 24 10:30 b\r\n"
    "-rw-r--r-- 1 ftp ftp 1234 Dec 24 10:30 a.txt\r\n";
// Shares no name with kListingA, so the pane's content tells which of the two was read.
const std::string kListingB = "-rw-r--r-- 1 ftp ftp 99 Dec 24 10:30 in-b.txt\r\n";

// Starts each test with passive data connections, known capabilities and type A already set, so
// that a plain listing costs just PWD, PASV and LIST.
class RemoteListingTest : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    screen.install();
    temporaryFilesInDir();
    currentProfile.passive = 1;
    // With 0 here, SYST or HELP would come between PWD and the listing.
    serverCaps.serverCapsKnown = 1;
    // With another type noted here, TYPE A would be sent before PASV.
    control.lastTypeSent = 'A';
  }
  // Call it last: it closes the control connection, then waits up to five seconds for the script
  // to finish before the commands are read.
  Lines Transcript() {
    control.controlSocket = CloseSocketLogged(control.controlSocket);
    EXPECT_TRUE(server->waitDone(5000));
    return server->received();
  }

  PaneScreen screen;
  ListBox& dirs = remotePane.dirList;
  ListBox& files = remotePane.fileList;
};

TEST_F(RemoteListingTest, RevisitedDirectoriesComeFromTheCacheWithoutList) {
  // The third PWD has no listing behind it: the return to /a must be served from the cache.
  Serve(Steps(PwdOf("/a"), Listing(kListingA), PwdOf("/a/b"), Listing(kListingB), PwdOf("/a")));

  FetchRemoteListing();
  // Saved now, because the next fetch moves listingFile on to the file of /a/b.
  const std::string fileOfA = listingCache.listingFile;
  EXPECT_EQ(listingState.currentRemoteDir, "/a");
  FetchRemoteListing();
  EXPECT_EQ(dirs.entries(), Lines{".."});
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});
  // Leaves only the third fetch's lines in the log.
  ResetMessageLog();
  FetchRemoteListing();

  EXPECT_EQ(dirs.entries(), (Lines{"..", "b"}));
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(listingCache.listingFile, fileOfA);
  EXPECT_THAT(logLines(), Contains("[0] using cache " + fileOfA));
  EXPECT_EQ(screen.remoteDirTexts, (Lines{"/a", "/a/b", "/a"}));
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD", "PASV", "LIST", "PWD"}));
}

TEST_F(RemoteListingTest, RefreshListsAgainAndOverwritesTheCachedFile) {
  Serve(Steps(PwdOf("/a"), Listing(kListingA), PwdOf("/a"), Listing(kListingB), PwdOf("/a")));

  FetchRemoteListing();
  const std::string fileOfA = listingCache.listingFile;
  RefreshRemoteListing();
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});
  // Shows that the cache holds the refreshed listing: this fetch asks only PWD and still gives
  // in-b.txt.
  FetchRemoteListing();

  // The refresh reused the entry of /a instead of adding a second one.
  EXPECT_EQ(listingCache.count, 1);
  EXPECT_EQ(listingCache.listingFile, fileOfA);
  // The stored file has plain line feeds, though the server sent CR LF.
  EXPECT_EQ(readFile(fileOfA), "-rw-r--r-- 1 ftp ftp 99 Dec 24 10:30 in-b.txt\n");
  EXPECT_EQ(dirs.entries(), Lines{".."});
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD", "PASV", "LIST", "PWD"}));
}

TEST_F(RemoteListingTest, NamesDifferingInLetterCaseShareOneEntry) {
  // The second directory has only a PWD step, since the cache compares names without regard to
  // letter case.
  Serve(Steps(PwdOf("/Pub"), Listing(kListingA), PwdOf("/PUB")));

  FetchRemoteListing();
  FetchRemoteListing();

  EXPECT_EQ(listingCache.count, 1);
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD"}));
}

// Directories that PWD did not name are listed every time, each into a new entry.
TEST_F(RemoteListingTest, UndecipherableDirectoriesAreNeverTakenFromTheCache) {
  // Two ways to get no name: a 257 reply without quotes, and a refused PWD.
  Serve(Steps(Pwd("/usr/home is current"), Listing(kListingA), Step{"PWD", {reply("550 no\r\n")}}, Listing(kListingB)));

  FetchRemoteListing();
  FetchRemoteListing();

  EXPECT_EQ(screen.remoteDirTexts, (Lines{"undecipherable", "undecipherable"}));
  EXPECT_EQ(listingCache.count, 2);
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD", "PASV", "LIST"}));
}

TEST_F(RemoteListingTest, CdcCyberFetchesWithoutPwdButRefreshAsks) {
  currentProfile.hostType = kHostCdcCyber;
  // For this host type a fetch goes straight to PASV, while a refresh still sends PWD and so
  // learns the name /x.
  Serve(Steps(Listing(""), PwdOf("/x"), Listing("")));

  FetchRemoteListing();
  EXPECT_EQ(listingState.currentRemoteDir, "undecipherable");
  RefreshRemoteListing();

  EXPECT_EQ(screen.remoteDirTexts, (Lines{"undecipherable", "/x"}));
  EXPECT_EQ(Transcript(), (Lines{"PASV", "LIST", "PWD", "PASV", "LIST"}));
}

TEST_F(RemoteListingTest, IdentifiesTheServerBeforeEachListingWhileItsCapabilitiesAreUnknown) {
  serverCaps.serverCapsKnown = 0;
  Step help{"HELP", {reply("214-The following commands are recognized.\r\n MKD RMD DELE\r\n214 Help OK.\r\n")}};
  Step syst{"SYST", {reply("215 UNIX Type: L8\r\n")}};
  // The first fetch asks SYST and HELP. The second asks HELP alone, since the host type is known
  // by then, and it does so even though the listing itself comes from the cache.
  Serve(Steps(PwdOf("/a"), syst, help, Listing(kListingA), PwdOf("/a"), help));

  FetchRemoteListing();
  FetchRemoteListing();

  EXPECT_EQ(currentProfile.hostType, kHostUnix);
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "SYST", "HELP", "PASV", "LIST", "PWD", "HELP"}));
}

// One way for a listing to fail: the steps that follow PWD, the number logged, and what the
// directory list holds afterwards.
struct FailureCase {
  const char* name;
  std::vector<Step> listing;
  // 0 when LIST is refused before any data, although the reply is a 550; 4 when a 426 follows the
  // data.
  unsigned result;
  uint16_t hostType = kHostAuto;
  // A failure normally leaves just the parent; the RSX-11M row overrides this, because there the
  // earlier directories stay.
  Lines dirsAfter = {".."};
};

// GoogleTest finds this by its name and signature and prints the case's name in its messages
// instead of the raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {.name = "ListRefused", .listing = {kPasv, {"LIST", {reply("550 No files found.\r\n")}}}, .result = 0},
    {.name = "CompletionFailed", .listing = Listing(kListingA, "LIST", "426 Connection closed; transfer aborted.\r\n"),
     .result = 4},
    {.name = "ListRefusedOnRsx11m",
     .listing = {kPasv, {"LIST", {reply("550 No files found.\r\n")}}},
     .result = 0,
     .hostType = kHostRsx11m,
     .dirsAfter = {"EARLIER"}},
};

class ListingFailure : public RemoteListingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ListingFailure, LeavesOnlyTheParentAndLogsTheResult) {
  const FailureCase& c = GetParam();
  currentProfile.hostType = c.hostType;
  // Entries from before the fetch show what a failure clears: the file list in every case, the
  // directory list only where dirsAfter says so.
  dirs.addString("EARLIER");
  files.addString("stale");
  Serve(Steps(PwdOf("/a"), c.listing));

  FetchRemoteListing();

  EXPECT_EQ(dirs.entries(), c.dirsAfter);
  EXPECT_THAT(files.entries(), IsEmpty());
  EXPECT_EQ(logLines().back(), "DoDirList returned " + std::to_string(c.result));
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST"}));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Wire, ListingFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

// The failed listing keeps its entry: going back shows what arrived, without
// asking the server, until a refresh.
TEST_F(RemoteListingTest, AFailedListingStaysCachedUntilARefresh) {
  Serve(Steps(PwdOf("/a"), Listing(kListingA, "LIST", "426 Connection closed; transfer aborted.\r\n"), PwdOf("/a")));

  FetchRemoteListing();
  EXPECT_THAT(files.entries(), IsEmpty());
  FetchRemoteListing();

  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD"}));
}

// A listing that never ends is ended at MAXLISTING: nothing of it is shown,
// then or later from the cache, even when the server calls it complete.
TEST_F(RemoteListingTest, AListingPastItsBoundFailsAndLeavesNothingToShow) {
  // The setting counts MiB, so the bound is 1,048,576 bytes.
  settings.MAXLISTING = 1;
  std::string endless;
  // Builds more than three times the bound, so the limit is reached while much of the data is
  // still to come.
  for (int i = 0; endless.size() <= 3 * 1024 * 1024; ++i)
    endless += "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 f" + std::to_string(i) + "\r\n";
  Serve(Steps(PwdOf("/a"), kPasv,
              Step{"LIST", {reply("150 Here comes the directory listing.\r\n"), dataSend(endless), dataClose(),
                            reply("226 Directory send OK.\r\n")}},
              PwdOf("/a")));

  FetchRemoteListing();
  EXPECT_EQ(dirs.entries(), Lines{".."});
  EXPECT_THAT(files.entries(), IsEmpty());
  ExpectLogInOrder({R"(listing ended: more than 1 MiB of data \(MAXLISTING\))", "DoDirList returned [0-9]+"});
  // The file is emptied but its cache entry remains, which is why the second fetch sends only PWD
  // and shows no files.
  EXPECT_EQ(readFile(listingCache.listingFile), "");

  FetchRemoteListing();
  EXPECT_THAT(files.entries(), IsEmpty());
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PWD"}));
}

TEST_F(RemoteListingTest, AListingWithinItsBoundIsWhole) {
  settings.MAXLISTING = 1;
  std::string big;
  // Stops at the first size of 1,000,000 bytes or more, just under the bound of 1,048,576. A line
  // has at most 44 bytes, so over 22,000 lines are sent.
  for (int i = 0; big.size() < 1000 * 1000; ++i) big += "-rw-r--r-- 1 ftp ftp 1 Dec 24 10:30 f" + std::to_string(i) + "\r\n";
  Serve(Steps(PwdOf("/a"), Listing(big)));

  FetchRemoteListing();

  EXPECT_GT(files.count(), 20000);
  EXPECT_FALSE(LogHas("listing ended.*"));
  // Called only to close the connection and wait for the server; the commands are not compared
  // here.
  Transcript();
}

TEST_F(RemoteListingTest, NotConnectedEmptiesThePaneAndSendsNothing) {
  dirs.addString("x");
  files.addString("y");

  // No Serve came before, so there is no connection: both calls return 0, empty the lists and the
  // directory text, and make no cache entry.
  EXPECT_EQ(FetchRemoteListing(), 0);
  EXPECT_EQ(RefreshRemoteListing(), 0);

  EXPECT_THAT(dirs.entries(), IsEmpty());
  EXPECT_THAT(files.entries(), IsEmpty());
  EXPECT_EQ(screen.remoteDirTexts, (Lines{"", ""}));
  EXPECT_EQ(listingCache.count, 0);
}

TEST_F(RemoteListingTest, TypedNlstOverwritesTheListingOfTheCurrentDirectory) {
  Serve(Steps(PwdOf("/a"), Listing(kListingA), Listing("docs.txt\r\nfile.txt\r\n", "NLST *.txt"), PwdOf("/a")));

  FetchRemoteListing();
  const std::string fileOfA = listingCache.listingFile;
  // The typed command writes into the current listing file, which is the cached file of /a. The
  // result 2 is the first digit of the 226 reply.
  EXPECT_EQ(SendUserCommand(control.controlSocket, "NLST *.txt"), 2);
  EXPECT_EQ(readFile(fileOfA), "docs.txt\nfile.txt\n");
  FetchRemoteListing();

  // Bare names still pass through the listing rules, which put docs.txt among the directories.
  EXPECT_EQ(dirs.entries(), (Lines{"..", "docs.txt"}));
  EXPECT_EQ(files.entries(), Lines{"file.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "LIST", "PASV", "NLST *.txt", "PWD"}));
}

// The blank after a.txt belongs to the name, and the cdir line describes /a itself, so it gives no
// entry.
const std::string kMachineA =
    "type=cdir;modify=20261220101530; /a\r\n"
    "type=dir;modify=20261220101530; b c\r\n"
    "type=file;size=1234;modify=20261220101530; a.txt \r\n";

TEST_F(RemoteListingTest, MlsdWhenOfferedItsCacheAndTheOptionAndMaskThatTurnItOff) {
  serverCaps.mlst = Feature::Yes;
  // The lone PwdOf("/a") is the cached return; the one after it belongs to the refresh with a
  // mask.
  Serve(Steps(PwdOf("/a"), Listing(kMachineA, "MLSD"), PwdOf("/b"), Listing(kListingB), PwdOf("/a"),
              PwdOf("/a"), Listing(kListingB, "LIST *.txt")));

  FetchRemoteListing();
  EXPECT_EQ(dirs.entries(), (Lines{"..", "b c"}));
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(ListEntryName(files, 0), "a.txt ");  // the name is exact on the wire
  // Turns MLSD off although the server offers it, so /b is fetched by LIST.
  settings.MLSD = 0;
  FetchRemoteListing();
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});
  // /a comes back from the cache, still read as the MLSD listing it is.
  FetchRemoteListing();
  EXPECT_EQ(dirs.entries(), (Lines{"..", "b c"}));
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  settings.MLSD = 1;
  // A mask forces LIST even with MLSD on again, since the mask is sent as LIST's argument.
  remotePane.mask = "*.txt";
  RefreshRemoteListing();
  EXPECT_EQ(files.entries(), Lines{"in-b.txt"});

  EXPECT_EQ(Transcript(),
            (Lines{"PWD", "PASV", "MLSD", "PWD", "PASV", "LIST", "PWD", "PWD", "PASV", "LIST *.txt"}));
}

TEST_F(RemoteListingTest, TypedListStillSendsListAndItsOutputIsReadByTheListRules) {
  serverCaps.mlst = Feature::Yes;
  Serve(Steps(PwdOf("/a"), Listing(kMachineA, "MLSD"), Listing(kListingA, "LIST"), PwdOf("/a")));

  FetchRemoteListing();
  // Replaces the MLSD text in the file of /a with LIST output. The entry must change its format
  // too, or the next fetch would read these lines by the wrong rules.
  EXPECT_EQ(SendUserCommand(control.controlSocket, "LIST"), 2);
  FetchRemoteListing();

  EXPECT_EQ(dirs.entries(), (Lines{"..", "b"}));
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "PASV", "MLSD", "PASV", "LIST", "PWD"}));
}

// Before any listing there is no listing file yet: a typed one makes its own,
// in the temporary directory, and the cache's clearing takes it.
TEST_F(RemoteListingTest, TypedListingBeforeAnyListingGetsATemporaryFile) {
  // The typed command needs no PWD, so the script starts with PASV.
  Serve(Listing("x\r\n", "LIST -la"));

  EXPECT_EQ(SendUserCommand(control.controlSocket, "LIST -la"), 2);

  // rfind with position 0 tests only the start of the path, so this checks for the prefix.
  EXPECT_EQ(listingCache.listingFile.rfind(dir + "/DIR", 0), 0u) << listingCache.listingFile;
  EXPECT_EQ(readFile(listingCache.listingFile), "x\n");
  ClearListingCache();
  EXPECT_EQ(::access(listingCache.listingFile.c_str(), F_OK), -1);
  EXPECT_EQ(Transcript(), (Lines{"PASV", "LIST -la"}));
}

// `transcript` holds the commands expected; a third one, if present, is the LIST to be refused.
struct MaskCase {
  const char* name;
  std::string mask;
  Lines transcript;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// A line break inside the mask would end the LIST command early and send "DELE x" as a command of
// its own, so that row expects nothing after PASV.
const MaskCase kMasks[] = {
    {"EmptyMaskSendsPlainList", "", {"PWD", "PASV", "LIST"}},
    {"MaskFollowsList", "*.txt", {"PWD", "PASV", "LIST *.txt"}},
    {"MaskWithALineBreakIsNotSent", "*.txt\r\nDELE x", {"PWD", "PASV"}},
};

class RemoteMask : public RemoteListingTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RemoteMask, IsSentAfterList) {
  const MaskCase& c = GetParam();
  remotePane.mask = c.mask;
  std::vector<Step> steps = {PwdOf("/a"), kPasv};
  // With two commands expected, no LIST step is scripted; otherwise the 550 reply ends the listing
  // without any data.
  if (c.transcript.size() == 3) steps.push_back({c.transcript[2], {reply("550 No files found.\r\n")}});
  Serve(steps);

  RefreshRemoteListing();

  EXPECT_EQ(logLines().back(), "DoDirList returned 0");
  EXPECT_EQ(Transcript(), c.transcript);
}

INSTANTIATE_TEST_SUITE_P(Wire, RemoteMask, ::testing::ValuesIn(kMasks),
                         [](const auto& p) { return std::string(p.param.name); });

// A listing neither beeps, nor opens the transfer dialog, nor picks its type
// by extension (AMODE would take "LIST" for a binary transfer and send TYPE I);
// the settings are back afterwards.
TEST_F(RemoteListingTest, ListsInTypeAQuietlyAndRestoresTheSettings) {
  settings.BELL = settings.HASH = settings.AMODE = 1;
  // Makes the listing switch the type, so TYPE A must appear before PASV.
  control.lastTypeSent = 'I';
  bool loudDuringListing = false;
  // PWD comes before the listing and may wait with the settings still on;
  // what must be quiet is the listing's own data transfer.
  onEachWait([&] {
    // An open data socket marks the listing's own transfer; waits without one are ignored.
    if (control.dataSocket != -1 && (settings.BELL || settings.HASH || settings.AMODE)) loudDuringListing = true;
  });
  Serve(Steps(PwdOf("/a"), Step{"TYPE A", {reply("200 Switching to ASCII mode.\r\n")}}, Listing(kListingA)));

  FetchRemoteListing();

  EXPECT_FALSE(loudDuringListing);
  EXPECT_THAT(screen.beeps, IsEmpty());
  // All three were set to 1, so a sum of 3 means each is back.
  EXPECT_EQ(settings.BELL + settings.HASH + settings.AMODE, 3);
  EXPECT_EQ(files.entries(), Lines{"a.txt"});
  EXPECT_EQ(Transcript(), (Lines{"PWD", "TYPE A", "PASV", "LIST"}));
}

// A whole PWD reply line and the directory expected from it.
struct PwdCase {
  const char* name;
  std::string reply;
  std::string dir;
};

void PrintTo(const PwdCase& c, std::ostream* os) { *os << c.name; }

// A double quote is looked for first, then a single one. Without any quote the result is
// "undecipherable", while an empty quoted name stays empty. If the closing quote is missing, the
// rest of the line is the name. The limit counts bytes: 249 letters and a two-byte one make 251,
// so the result has 249.
const PwdCase kPwdReplies[] = {
    {"DoubleQuotes", "257 \"/pub/incoming\" is the current directory", "/pub/incoming"},
    {"SingleQuotes", "257 '/usr/home'", "/usr/home"},
    {"NoQuotes", "257 /usr/home", "undecipherable"},
    {"DoubleQuotesWinOverSingle", "257 'x' \"/a\"", "/a"},
    {"ApostropheInsideDoubleQuotes", "257 \"/it's\" ok", "/it's"},
    {"NoClosingQuote", "257 \"/open", "/open"},
    {"EmptyName", "257 \"\"", ""},
    {"LongNameCutAt250", "257 \"" + std::string(300, 'x') + "\"", std::string(250, 'x')},
    // 249 ASCII bytes and a two-byte letter across the limit: the letter goes whole.
    {"CutKeepsUtf8Whole", "257 \"" + std::string(249, 'x') + "\xC3\xA9\"", std::string(249, 'x')},
};

// Needs no server or screen, since the reply text is passed directly to the function.
class PwdReply : public ::testing::TestWithParam<PwdCase> {};

TEST_P(PwdReply, GivesTheDirectory) { EXPECT_EQ(DirectoryFromPwdReply(GetParam().reply.c_str()), GetParam().dir); }

INSTANTIATE_TEST_SUITE_P(Replies, PwdReply, ::testing::ValuesIn(kPwdReplies),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
