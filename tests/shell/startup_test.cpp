// Start-up and shutdown: the command-line options, the settings read at
// start-up, the window placement and first command, and the shutdown order
// on the wire.
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "core/session_profile.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/scripted_ftp_server.h"

namespace fs = std::filesystem;

// Drives the program's start and end as functions: options and settings, the plan for the first
// window, the banner, and the order in which sockets are closed. Command words go to
// LoadProgramSettings, which picks the settings file and profile and returns the words left over;
// PrepareStartup turns the same input into a placement, a show state and a first command. The
// results land in globals such as iniPath, settings and currentProfile. The fixture therefore
// gives each test a private current directory and configuration directory, and puts the process's
// own back afterwards.
class StartupTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    oldDir_ = fs::current_path();
    fs::current_path(dir);
    // getenv returns a pointer into the environment, which the setenv below may invalidate, so the
    // value is copied first. An empty optional records that the variable was not set, which
    // differs from being set to nothing.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg) oldXdg_ = xdg;
    ::setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    located = dir + "/cfg/ferrix/Ferrix.INI";
  }
  // The current directory and the environment belong to the whole process, so a test that left
  // them changed would affect the tests after it. Both are put back before the base class tears
  // down.
  void TearDown() override {
    fs::current_path(oldDir_);
    if (oldXdg_)
      ::setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    EngineTest::TearDown();
  }
  void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // can be read at once. Opening it this way also empties an existing file, which lets a loop
    // rewrite the same path.
    std::ofstream(path) << text;
  }

  std::string located;  // where Ferrix.INI is found without -i: the configuration directory

 private:
  fs::path oldDir_;
  std::optional<std::string> oldXdg_;
};

TEST_F(StartupTest, CommandLineOptions) {
  write(located, "[_config_]\nSESSION=fromsession\n");
  write(dir + "/my.ini", "[_config_]\nSESSION=mysession\n");
  write(dir + "/sub dir/q.ini", "");
  // Options are recognised in one order only, -i and then -p, in either letter case. After "-p
  // work" a following "-i x.ini" is thus left in the rest. "-ifoo" counts as -i, and its value is
  // still the next word. Without -p the profile is the SESSION entry of whichever file was chosen.
  struct Case {
    const char* commandLine;
    std::string ini;  // relative to the test directory; "" for the configuration directory's
    const char* profile;
    const char* rest;
    const char* box;  // "" when none
  } cases[] = {
      {"-i my.ini -p work host:/a/b c:\\b", "my.ini", "work", "host:/a/b c:\\b", ""},
      {"-p work", "", "work", "", ""},
      {"-p work -i x.ini", "", "work", "-i x.ini", ""},
      {"-I my.ini -P work rest", "my.ini", "work", "rest", ""},
      {"-i my.ini", "my.ini", "mysession", "", ""},
      {"", "", "fromsession", "", ""},
      {"host:/f", "", "fromsession", "host:/f", ""},
      {"-ifoo my.ini x", "my.ini", "mysession", "x", ""},
      {"-i   my.ini   -p   work   rest  text", "my.ini", "work", "rest text", ""},
      {"-i \"sub dir/q.ini\" -p \"My Server\" x", "sub dir/q.ini", "My Server", "x", ""},
      {"-i missing.ini x", "", "fromsession", "x", "Failed to locate missing.ini, using "},
      {"-i", "", "fromsession", "", "Failed to locate , using "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // The fake collects message boxes across calls, so they are cleared to count only those of
    // this case.
    fake.boxes.clear();
    std::string rest = JoinCommandWords(LoadProgramSettings(SplitCommandWords(c.commandLine)));
    EXPECT_EQ(iniPath, c.ini.empty() ? located : dir + "/" + c.ini);
    EXPECT_EQ(currentProfile.profileName, c.profile);
    EXPECT_EQ(rest, c.rest);
    if (*c.box) {
      ASSERT_EQ(fake.boxes.size(), 1u);
      // The message ends with the file used instead. With a bare "-i" the missing name is empty,
      // which leaves the space before the comma.
      EXPECT_EQ(fake.boxes[0].text, c.box + located);
      EXPECT_EQ(fake.boxes[0].caption, "Ferrix");
      EXPECT_EQ(fake.boxes[0].flags, MB_OK);
    } else {
      EXPECT_TRUE(fake.boxes.empty());
    }
  }
}

// A file received from a server lands in the current directory; were the
// settings read from there, it would choose the next run's viewer.
TEST_F(StartupTest, SettingsNeverComeFromTheCurrentDirectory) {
  write(dir + "/Ferrix.INI", "[_config_]\nVIEWER=planted-viewer\nSESSION=planted\n");
  write(dir + "/Ferrix.EXT", ".PLANTED\n");
  write(dir + "/Ferrix.hlp", "<html>planted</html>");
  // Nothing has been written to the configuration directory yet. Its path is chosen all the same
  // and the defaults apply, with no fallback to the files just placed in the current directory.
  LoadProgramSettings({});
  EXPECT_EQ(iniPath, located);
  EXPECT_EQ(extPath, dir + "/cfg/ferrix/Ferrix.EXT");
  // Only the end of the help path is fixed, since its leading directory depends on the
  // installation; 18 is the length of the text searched for.
  EXPECT_EQ(helpPath.rfind("/ferrix/Ferrix.hlp"), helpPath.size() - 18);
  EXPECT_NE(helpPath, dir + "/Ferrix.hlp");
  EXPECT_EQ(settings.VIEWER, "xdg-open");
  EXPECT_EQ(currentProfile.profileName, "");

  write(located, "[_config_]\nVIEWER=mine\n");
  LoadProgramSettings({});
  EXPECT_EQ(settings.VIEWER, "mine");
  // A path the user names keeps its meaning, relative ones included.
  LoadProgramSettings({"-i", "Ferrix.INI"});
  EXPECT_EQ(iniPath, dir + "/Ferrix.INI");
  EXPECT_EQ(settings.VIEWER, "planted-viewer");
}

TEST_F(StartupTest, AnAbsoluteIniPathIsNeverReRootedUnderTheCurrentDirectory) {
  std::string named = dir + "/abs/a.ini";
  write(named, "");
  write(dir + "/" + named, "");  // the same text under the current directory
  // Because of the second file, a path wrongly joined to the current directory would also exist
  // and raise no message box. Only the comparison of iniPath tells the two apart.
  LoadProgramSettings({"-i", named});
  EXPECT_EQ(iniPath, named);
  EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(StartupTest, AProfileNameIsCutToItsField) {
  LoadProgramSettings({"-p", std::string(120, 'n')});
  EXPECT_EQ(currentProfile.profileName, std::string(kMaxProfileText, 'n'));
}

TEST_F(StartupTest, SettingsAreReadWithTheirDefaults) {
  write(located, "");
  // Stale values are put in first, so each default checked below has to be written by the load
  // itself. A setting that the load skipped would still show 77 or "stale". Each entry points to a
  // number or a text member, and the null pointer is passed over.
  for (const SettingDef& def : kSettings) {
    if (def.number) settings.*def.number = 77;
    if (def.text) settings.*def.text = "stale";
  }
  LoadProgramSettings({});
  EXPECT_EQ(settings.MAILADDR, "");
  EXPECT_EQ(settings.VIEWER, "xdg-open");
  EXPECT_EQ(settings.VERBOSE, 0);
  EXPECT_EQ(settings.HASH, 1);
  EXPECT_EQ(settings.BELL, 1);
  EXPECT_EQ(settings.DOUPDATE, 1);
  EXPECT_EQ(settings.AUTOSTART, 1);
  EXPECT_EQ(settings.FONT, 1);
  EXPECT_EQ(settings.VRFYDEL, 1);
  EXPECT_EQ(settings.RBP, 4096);
  EXPECT_EQ(settings.SBP, 512);
}

TEST_F(StartupTest, SettingsComeFromConfigAndTheStartupProfile) {
  write(located,
        "[_config_]\nSESSION=work\nMAILADDR=" + std::string(200, 'm') + "\nVIEWER=" +
            std::string(200, 'v') +
            "\nVERBOSE=1\nHASH=0\nRECU=0\nSTOU=1\nBELL=0\nPROMPT=1\nDOUPDATE=0\nSORTLBX=1\n"
            "AUTOSAVE=1\nLONGDIR=1\nDBLCLK=2\nAUTOSTART=0\nLAYOUT=1\nBONTOP=1\nFONT=4\nSCALE=1\n"
            "VRFYDEL=0\nRBP=1024\nSBP=2048\n"
            "[work]\nHOST=ftp.work.example\nRECU=1\nBELL=1\nHASH=1\n");
  LoadProgramSettings({});
  // Overlong texts are cut, not refused: of 200 characters the mail address keeps 126 and the
  // viewer 119.
  EXPECT_EQ(settings.MAILADDR, std::string(126, 'm'));
  EXPECT_EQ(mailAddress, settings.MAILADDR);
  EXPECT_EQ(settings.VIEWER, std::string(119, 'v'));
  EXPECT_EQ(settings.VERBOSE, 1);
  EXPECT_EQ(settings.HASH, 0);  // read from _config_ only
  EXPECT_EQ(settings.RECU, 1);  // the profile's section wins
  EXPECT_EQ(settings.STOU, 1);
  // BELL is 0 in _config_ and 1 in [work], so the profile's value shows. STOU and PROMPT are
  // missing from [work] and keep their _config_ values.
  EXPECT_EQ(settings.BELL, 1);
  EXPECT_EQ(settings.PROMPT, 1);
  EXPECT_EQ(settings.DOUPDATE, 0);
  EXPECT_EQ(settings.SORTLBX, 1);
  EXPECT_EQ(settings.AUTOSAVE, 1);
  EXPECT_EQ(settings.LONGDIR, 1);
  EXPECT_EQ(settings.DBLCLK, 2);
  EXPECT_EQ(settings.AUTOSTART, 0);
  EXPECT_EQ(settings.LAYOUT, 1);
  EXPECT_EQ(settings.BONTOP, 1);
  EXPECT_EQ(settings.FONT, 4);
  EXPECT_EQ(settings.SCALE, 1);
  EXPECT_EQ(settings.VRFYDEL, 0);
  EXPECT_EQ(settings.RBP, 1024);
  EXPECT_EQ(settings.SBP, 2048);
  EXPECT_EQ(currentProfile.profileName, "work");
  EXPECT_EQ(currentProfile.host, "ftp.work.example");
}

TEST(WindowPlacementTest, LocIsReadPartByPart) {
  struct Case {
    const char* loc;
    WindowPlacement expected;
  } cases[] = {
      {"", {10, 10, 500, 440}},
      {"40,60,700,500", {40, 60, 700, 500}},
      {"40,60,700", {40, 60, 500, 440}},
      {"40,60", {40, 10, 500, 440}},
      {"40", {40, 10, 500, 440}},
      {" -5, +7,abc,300", {-5, 7, 500, 300}},
      {"12px,34,56,78", {12, 34, 56, 78}},
      {"x,y", {10, 10, 500, 440}},
      {"99999999999,1,2,3", {2147483647, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loc);
    // A first number counts even on its own, but a second or third only when a comma follows it.
    // "40,60" therefore keeps the default 10 for the second, and "40,60,700" keeps the default
    // width of 500. Leading blanks and signs are accepted, and reading stops at the first
    // character that is no digit, so "12px" gives 12. A part without a number keeps its default,
    // and one too large becomes the highest int.
    EXPECT_EQ(ParseWindowPlacement(c.loc, WindowPlacement{}), c.expected);
  }
}

TEST_F(StartupTest, WhatTheWindowIsAskedToDoFirst) {
  struct Case {
    const char* commandLine;
    const char* config;
    bool minimizedRequested;
    StartShow show;
    int command;
  } cases[] = {
      {"", "", false, StartShow::Normal, 9000},
      {"abc", "", false, StartShow::Normal, 9000},  // three characters are no transfer
      {"abcd", "", false, StartShow::Minimized, 7654},
      {"", "AUTOSTART=0\n", false, StartShow::Normal, 0},
      {"", "MAXIMIZE=1\n", false, StartShow::Maximized, 9000},
      {"", "MAXIMIZE=2\n", false, StartShow::Normal, 9000},
      {"", "MAXIMIZE=1\n", true, StartShow::Minimized, 9000},
      {"host:/a", "MAXIMIZE=1\nAUTOSTART=0\n", false, StartShow::Minimized, 7654},
      {"-p work -i x.ini", "", false, StartShow::Minimized, 7654},
  };
  // Leftover text of four or more characters counts as a transfer, which outranks the other
  // settings: it starts minimised with command 7654 even with MAXIMIZE=1 and AUTOSTART=0.
  // Otherwise a request for a minimised start wins over MAXIMIZE, of whose values only 1
  // maximises, and AUTOSTART=0 leaves no first command.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.commandLine) + " / " + c.config);
    // LOC is the same in every case, so the placement must come out alike whatever the show state.
    write(located, std::string("[_config_]\nLOC=40,60,700,500\n") + c.config);
    StartupPlan plan = PrepareStartup(SplitCommandWords(c.commandLine), c.minimizedRequested);
    EXPECT_EQ(plan.show, c.show);
    EXPECT_EQ(plan.command, c.command);
    EXPECT_EQ(startup.commandLineTransfer, c.command == 7654 ? 1 : 0);
    EXPECT_EQ(plan.placement, (WindowPlacement{40, 60, 700, 500}));
    EXPECT_EQ(startup.localDirectory, fs::current_path().string());
  }
}

TEST_F(StartupTest, TheBannerComesBeforeAShownWindowAndAfterAMinimisedOne) {
  const std::vector<std::string> banner = {
      "WINSOCK.DLL: POSIX sockets with WinSock 1.1 calls",
      "Ferrix 94.12.31, an FTP client for the Linux desktop"};
  for (StartShow show : {StartShow::Normal, StartShow::Maximized, StartShow::Minimized}) {
    ResetMessageLog();
    // 99 matches neither expected count, so the check below also fails if the callback is never
    // called.
    std::size_t linesWhenShown = 99;
    ShowWithBanner(show, [&](StartShow shown) {
      EXPECT_EQ(shown, show);
      linesWhenShown = logLines().size();
    });
    // The callback sees the log as it is when the window appears: both banner lines are there for
    // a normal or maximised window, none for a minimised one. The full log is the same in the end.
    EXPECT_EQ(linesWhenShown, show == StartShow::Minimized ? 0u : 2u);
    EXPECT_EQ(logLines(), banner);
  }
}

TEST(CommandWordsTest, ArgumentsStayWordsAndTypedLinesSplitAsAShellSplits) {
  const char* argv[] = {"ferrix", "-i", "my dir/a.ini", "-p", "work", "", "local:/tmp/a\"b c.txt"};
  // The program name is dropped and the other arguments pass through untouched, including the
  // empty one and the quote inside the last.
  EXPECT_EQ(ProgramArguments(7, argv),
            (CommandWords{"-i", "my dir/a.ini", "-p", "work", "", "local:/tmp/a\"b c.txt"}));
  EXPECT_EQ(ProgramArguments(1, argv), CommandWords{});
  // Quotes may start in the middle of a word and are removed, and a quoted nothing still makes a
  // word. The backslash in c:\d is kept as an ordinary character, so such paths need no escaping.
  EXPECT_EQ(SplitCommandWords("  -i \"my dir/a.ini\"  x:'/a b' c:\\d \"\""),
            (CommandWords{"-i", "my dir/a.ini", "x:/a b", "c:\\d", ""}));
  // An empty word still gets its separating space, hence the blank at the front.
  EXPECT_EQ(JoinCommandWords({"", "a", "b"}), " a b");
}

namespace {
// Counts calls of the hook below. It is shared by the tests, so each one sets it to 0 before
// installing the hook.
int cacheClears = 0;
void countCacheClear() { ++cacheClears; }

// Port 0 lets the system choose a free port on the loopback address, so runs do not collide. The
// caller owns the socket; in the test below it is handed to control, and ShutdownProgram closes
// it.
winsock::SOCKET listeningSocket() {
  winsock::SOCKET s = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 0);
  winsock::SockAddrIn local{winsock::AF_INET_, 0, winsock::inet_addr("127.0.0.1")};
  winsock::bind(s, local);
  winsock::listen(s, 1);
  return s;
}
}  // namespace

TEST_F(StartupTest, ShutdownClosesDataThenListenThenQuitsAndClosesControl) {
  using namespace ftptest;
  ScriptedFtpServer server(greeted({on("QUIT", "221 bye\r\n")}));
  settings.VERBOSE = 1;
  SOCKET s = ConnectToHost("127.0.0.1", server.port(), "tcp");
  ASSERT_GE(s, 0);
  // Takes the server's greeting off the connection, so that the next reply to be read is the one
  // to QUIT.
  ReadReply(s);
  control.controlSocket = s;
  control.connected = 1;
  control.listenSocket = listeningSocket();
  control.dataSocket = winsock::socket(winsock::AF_INET_, winsock::SOCK_STREAM_, 0);
  // The expected lines are built now because shutdown sets these fields to -1 and the socket
  // numbers would be lost.
  const std::string data = "[" + std::to_string(control.dataSocket) + "] Socket closed.";
  const std::string listen = "[" + std::to_string(control.listenSocket) + "] Socket closed.";
  const std::string controlClosed = "[" + std::to_string(s) + "] Socket closed.";
  cacheClears = 0;
  SetShutdownListingCacheClear(&countCacheClear);
  ResetMessageLog();

  ShutdownProgram();
  // The hook is taken out again before the checks, so that a failing ASSERT cannot leave it
  // installed for later tests.
  SetShutdownListingCacheClear(nullptr);

  EXPECT_EQ(control.dataSocket, -1);
  EXPECT_EQ(control.listenSocket, -1);
  EXPECT_EQ(control.controlSocket, -1);
  EXPECT_EQ(control.connected, 0);
  EXPECT_EQ(cacheClears, 1);
  // The server runs alongside the test, so its record of commands is read only after it has
  // finished.
  server.waitDone(2000);
  EXPECT_EQ(server.received(), (std::vector<std::string>{"QUIT"}));
  EXPECT_TRUE(server.errors().empty());
  std::vector<std::string> log = logLines();
  // A line that is missing gets the log's size as its position. Asserting that the last line is
  // present therefore covers the rest: each earlier one must lie before it, which a missing line
  // cannot.
  auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
  ASSERT_LT(at(controlClosed), static_cast<long>(log.size()));
  EXPECT_LT(at(data), at(listen));
  EXPECT_LT(at(listen), at("QUIT"));
  EXPECT_LT(at("QUIT"), at(controlClosed));
}

TEST_F(StartupTest, ShutdownWithNothingOpenSendsNothing) {
  cacheClears = 0;
  SetShutdownListingCacheClear(&countCacheClear);
  ShutdownProgram();
  SetShutdownListingCacheClear(nullptr);
  // The cache hook runs even when no connection was open, while the log stays empty because there
  // was nothing to close or quit.
  EXPECT_EQ(cacheClears, 1);
  EXPECT_TRUE(logLines().empty());
}
