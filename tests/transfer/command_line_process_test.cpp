// The command-line transfer as a script sees it: the built program run as a
// process on the offscreen platform against real FTP servers, judged by its
// exit status, its standard error, the files on both sides and the log that
// FERRIX_LOG names.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/session_profile.h"
#include "tests/support/program_process.h"
#include "tests/support/real_ftp_server.h"
#include "tests/support/tls_fixtures.h"

namespace {

using ftptest::RealFtpServer;
namespace fs = std::filesystem;

const std::string kProgram = std::string(FERRIX_BINARY_DIR) + "/app/ferrix";

std::string readAll(const std::string& path) { return ftptest::ReadWholeFile(path); }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Bytes of every value, so a line-end conversion or a lost block shows.
std::string binaryContent(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return s;
}

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit by itself
  std::string err;
};

class CommandLineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ferrix-cli-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::create_directories(dir_ + "/work");
    fs::create_directories(dir_ + "/config");
    fs::create_directories(dir_ + "/runtime");
    fs::permissions(dir_ + "/runtime", fs::perms::owner_all);
    logPath_ = dir_ + "/ferrix.log";
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // An INI file with the profile "srv" for the server, its password in the
  // stored form, and PASVMODE as the start-up default.
  std::string writeIni(const RealFtpServer& server, const std::string& password, bool passive = true) {
    std::string path = dir_ + "/test.ini";
    std::ofstream(path) << "[_config_]\nPASVMODE=" << (passive ? 1 : 0)
                        << "\nMAILADDR=me@example.org\nVERBOSE=1\n[srv]\nHOST=127.0.0.1\nPORT=" << server.port()
                        << "\nUID=" << server.user() << "\nPWD=" << EncodePassword(server.user(), password) << "\n";
    return path;
  }

  // Runs the program in the work directory, offscreen, with a safety limit
  // that only a hung program reaches.
  ProcessResult ferrix(const std::vector<std::string>& args) {
    std::vector<std::string> env = ftptest::EnvironmentWithout({"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                                                                "FERRIX_LOG=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR="});
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("FERRIX_LOG=" + logPath_);
    env.push_back("XDG_CONFIG_HOME=" + dir_ + "/config");
    env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/runtime");
    ftptest::ProgramRun run = ftptest::RunProgram(kProgram, args, env, dir_ + "/work", dir_);
    if (run.timedOut) ADD_FAILURE() << "ferrix did not end";
    return ProcessResult{run.status, run.err};
  }

  std::string work(const std::string& name) const { return dir_ + "/work/" + name; }

  std::string dir_;
  std::string logPath_;
};

class CommandLineAgainstServer : public CommandLineProcessTest, public ::testing::WithParamInterface<RealFtpServer::Kind> {
 protected:
  RealFtpServer::Options options() const {
    RealFtpServer::Options o;
    // vsftpd's own wait after a failed logon is left out (PAM's stays).
    o.vsftpdConfig = {"delay_failed_login=0"};
    return o;
  }
};

std::string kindName(const ::testing::TestParamInfo<RealFtpServer::Kind>& info) {
  return info.param == RealFtpServer::Kind::Vsftpd ? "Vsftpd" : "Pyftpdlib";
}

TEST_P(CommandLineAgainstServer, ReceivesAndSendsWithStatusZeroAndLogsToFerrixLog) {
  RealFtpServer server(GetParam(), options());
  FTPTEST_START_OR_SKIP(server);
  const std::string data = binaryContent(300 * 1024 + 17);
  ASSERT_TRUE(server.putFile("pub/data.bin", data));
  std::string ini = writeIni(server, server.password());

  ProcessResult got = ferrix({"-i", ini, "srv:/pub/data.bin"});
  EXPECT_EQ(got.status, 0) << got.err << server.log();
  EXPECT_FALSE(contains(got.err, "Ferrix: ")) << got.err;
  EXPECT_EQ(readAll(work("data.bin")), data);

  std::ofstream(work("up.bin"), std::ios::binary) << data;
  ProcessResult sent = ferrix({"-i", ini, "local:up.bin", "srv:/up.bin"});
  EXPECT_EQ(sent.status, 0) << sent.err << server.log();
  EXPECT_EQ(server.readFile("up.bin").value_or("(none)"), data);

  // Both runs appended to the one log: every line that reached the message
  // log, the password masked, and no debug lines with VERBOSE off (the
  // command-line transfer turns it off whatever the INI file says).
  std::string log = readAll(logPath_);
  std::vector<std::string> lines = linesOf(log);
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line); };
  auto receiving = at("receiving /pub/data.bin from 127.0.0.1 as data.bin");
  auto sending = at("sending up.bin to 127.0.0.1 as /up.bin");
  ASSERT_NE(receiving, lines.end()) << log;
  ASSERT_NE(sending, lines.end()) << log;
  EXPECT_LT(receiving, sending);
  EXPECT_NE(at("USER " + server.user()), lines.end()) << log;
  EXPECT_NE(at("PASS xxxxxx"), lines.end()) << log;
  EXPECT_NE(at("RETR /pub/data.bin"), lines.end()) << log;
  EXPECT_NE(at("STOR /up.bin"), lines.end()) << log;
  int succeeded = 0;
  for (const auto& line : lines) {
    EXPECT_NE(line.front(), '[') << line;
    EXPECT_FALSE(contains(line, server.password())) << line;
    if ((line.starts_with("Received 307217 bytes") || line.starts_with("Transmitted 307217 bytes")) &&
        line.ends_with("transfer succeeded"))
      ++succeeded;
  }
  EXPECT_EQ(succeeded, 2) << log;
}

TEST_P(CommandLineAgainstServer, AsciiInTheActiveWayGivesLinuxLineEnds) {
  RealFtpServer server(GetParam(), options());
  FTPTEST_START_OR_SKIP(server);
  ASSERT_TRUE(server.putFile("notes.txt", "one\ntwo\n"));
  std::string ini = writeIni(server, server.password(), false);

  ProcessResult run = ferrix({"-i", ini, "srv:/notes.txt", "local:copy.txt", "-ascii"});
  EXPECT_EQ(run.status, 0) << run.err << server.log();
  EXPECT_EQ(readAll(work("copy.txt")), "one\ntwo\n");
  EXPECT_TRUE(contains(readAll(logPath_), "PORT 127,0,0,1,")) << readAll(logPath_);
}

TEST_P(CommandLineAgainstServer, MissingRemoteFileEndsWithStatusOneAndSaysWhy) {
  RealFtpServer server(GetParam(), options());
  FTPTEST_START_OR_SKIP(server);
  std::string ini = writeIni(server, server.password());

  ProcessResult run = ferrix({"-i", ini, "srv:/pub/missing.bin"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "Ferrix: 550 ")) << run.err;
  EXPECT_TRUE(contains(run.err, "\nTransfer failed for /pub/missing.bin from 127.0.0.1\n")) << run.err;
  EXPECT_FALSE(fs::exists(work("missing.bin")));
}

TEST_P(CommandLineAgainstServer, WrongPasswordIsTriedFourTimesThenStatusOne) {
  RealFtpServer server(GetParam(), options());
  FTPTEST_START_OR_SKIP(server);
  std::string ini = writeIni(server, "not-" + server.password());

  ProcessResult run = ferrix({"-i", ini, "srv:/pub/any.bin"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(contains(run.err, "Connect failed to 127.0.0.1")) << run.err;
  std::vector<std::string> lines = linesOf(readAll(logPath_));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "logon failure, so quitting"), 4);
  EXPECT_FALSE(fs::exists(work("any.bin")));
}

INSTANTIATE_TEST_SUITE_P(RealServers, CommandLineAgainstServer,
                         ::testing::Values(RealFtpServer::Kind::Pyftpdlib, RealFtpServer::Kind::Vsftpd), kindName);

TEST_F(CommandLineProcessTest, SyntaxErrorEndsWithStatusOneWithoutAWindowToClick) {
  std::ofstream(dir_ + "/empty.ini") << "";
  ProcessResult run = ferrix({"-i", dir_ + "/empty.ini", "server"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "Ferrix: Syntax: Ferrix host:full_path [local:full_path] [-ascii]\n"
                                "        Ferrix local:full_path host:full_path [-ascii]\n"))
      << run.err;
}

}  // namespace

// The command line over TLS asks nobody about a certificate: one that does not
// verify fails the transfer with status 1 and the reason on standard error,
// unless its fingerprint is kept; ftpes:// requires TLS.
TEST_F(CommandLineProcessTest, CertificatesOnTheCommandLine) {
  using ftptest::TestCertificates;
  using Cert = TestCertificates::Kind;
  ASSERT_TRUE(TestCertificates::Get().error().empty()) << TestCertificates::Get().error();
  struct Case {
    const char* name;
    Cert cert;
    const char* kept;  // "", "own" or "other"
    int status;
    const char* says;
  } cases[] = {
      {"Trusted", Cert::Trusted, "", 0, ""},
      {"UnknownCa", Cert::UnknownCa, "", 1, "TLS certificate verification failed for 127.0.0.1: unable to get local issuer certificate"},
      {"WrongHost", Cert::WrongHost, "", 1, "IP address mismatch"},
      {"Expired", Cert::Expired, "", 1, "certificate has expired"},
      {"KeptFingerprint", Cert::UnknownCa, "own", 0, ""},
      {"ChangedFingerprint", Cert::Expired, "other", 1, "the certificate has changed since it was trusted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealFtpServer::Options o;
    o.tlsCertificate = TestCertificates::Get().pemFile(c.cert);
    RealFtpServer server(RealFtpServer::Kind::Pyftpdlib, o);
    FTPTEST_START_OR_SKIP(server);
    ASSERT_TRUE(server.putFile("pub/s.txt", "secure\n"));
    std::string path = dir_ + "/tls.ini";
    {
      std::ofstream ini(path);
      ini << "[_config_]\nPASVMODE=1\n[srv]\nHOST=127.0.0.1\nPORT=" << server.port() << "\nUID=" << server.user()
          << "\nPWD=" << EncodePassword(server.user(), server.password()) << "\n";
      const std::string key = "127.0.0.1:" + std::to_string(server.port());
      if (std::string(c.kept) == "own") ini << "[_certificates_]\n" << key << "=" << TestCertificates::Get().sha256(c.cert) << "\n";
      if (std::string(c.kept) == "other")
        ini << "[_certificates_]\n" << key << "=" << TestCertificates::Get().sha256(Cert::Trusted) << "\n";
    }
    fs::remove(work("s.txt"));
    setenv("SSL_CERT_FILE", TestCertificates::Get().caFile().c_str(), 1);
    ProcessResult run = ferrix({"-i", path, "ftpes://srv/pub/s.txt"});
    unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(contains(run.err, c.says)) << run.err;
    if (c.status == 0) {
      EXPECT_EQ(ftptest::ReadWholeFile(work("s.txt")), "secure\n");
    } else {
      EXPECT_FALSE(fs::exists(work("s.txt")));
    }
  }
}
