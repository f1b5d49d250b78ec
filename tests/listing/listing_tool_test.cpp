// The ferrix-listing diagnostic tool, run as a user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/engine_fixture.h"

namespace {

// Runs the listing tool as a child process and checks its exit status and what it prints. A test
// writes a listing file with listing(), puts the path into the arguments and gives them to run().
// Every call of listing() writes the same path, so a listing must be run before the next one
// replaces it.
struct ToolRun {
  // Stays -1 when the pipe cannot be opened or the tool does not exit normally.
  int status;
  std::string output;  // standard output and standard error
};

class ListingToolTest : public EngineTest {
 protected:
  std::string listing(const std::string& text) {
    std::string path = dir + "/listing.txt";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the tool opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ToolRun run(const std::string& arguments) {
    // The shell splits this string, so arguments with special characters need their own quotes.
    std::string command = std::string(FERRIX_LISTING_TOOL) + " " + arguments + " 2>&1";
    ToolRun result{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // Called only after reading to the end; it returns a wait status, which still has to be
    // decoded.
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
  }
};

TEST_F(ListingToolTest, PrintsDirectoriesSortedThenFilesInListingOrder) {
  std::string path = listing(
      "total 3\r\n"
      "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 pub\r\n"
      "-rw-r--r--   1 ftp      ftp          1234 Dec 24 10:30 zeta\r\n"
      "drwxr-xr-x   2 ftp      ftp           512 Dec 24 10:30 Apps\r\n"
      "lrwxrwxrwx   1 ftp      ftp             7 Dec 24 10:30 my link -> pub/v2\r\n");
  ToolRun plain = run("--type 6010 " + path);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.output, "D\t..\nD\tApps\nD\tpub\nF\tzeta\nF\tmy link\n");

  // With --vlink 1 the link is sorted among the directories; --longdir 1 pads the name and shows
  // 10:30 as 1030.
  ToolRun options = run("--type 6010 --vlink 1 --longdir 1 " + path);
  EXPECT_EQ(options.status, 0);
  EXPECT_EQ(options.output, "D\t..\nD\tApps\nD\tmy link\nD\tpub\nF\tzeta        \t| Dec 24 1030 1234\n");
}

TEST_F(ListingToolTest, DirectoryAndUserIdReachTheRules) {
  // The single quotes keep the shell from expanding $USER.
  ToolRun vms = run("--type 6011 --dir 'DISK$USER:[USER]' " +
                listing("DISK$USER:[USER]A.TXT;1  1/3\nDISK$USER:[USER]SUB.DIR;1\n"));
  EXPECT_EQ(vms.status, 0);
  EXPECT_EQ(vms.output, "D\t..\nD\tSUB\nF\tA.TXT;1\n");

  // The user id matches in either letter case, and its prefix is dropped only from that user's own
  // names.
  ToolRun knet = run("--type 6024 --user usr1 " + listing("USR1.SOURCE.CNTL   PO  FB 80\nSYS1.DATA PS\n"));
  EXPECT_EQ(knet.output, "D\t..\nD\tSOURCE.CNTL\nF\tSYS1.DATA\n");

  ToolRun rsx = run("--type 6019 " + listing("001002.DIR;1\n"));
  EXPECT_EQ(rsx.output, "D\t[001,002]\n");
}

TEST_F(ListingToolTest, BadArgumentsSayWhatIsWrong) {
  std::string path = listing("docs\n");
  // 70000 is a number but does not fit in 16 bits, and gets the same message as a word.
  struct Case {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"--type 6010 " + dir + "/missing", "cannot open"},
      {"--type unix " + path, "--type needs a host type number"},
      {"--type 70000 " + path, "--type needs a host type number"},
      {path, "--type is required"},
      {"--type 6010", "no listing file given"},
      {"--type 6010 --vlink 2 " + path, "--vlink takes 0 or 1"},
      {"--type 6010 --longdir", "--longdir needs a value"},
      {"--type 6010 --colour 1 " + path, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    ToolRun r = run(c.arguments);
    EXPECT_NE(r.status, 0) << c.arguments;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

}  // namespace
