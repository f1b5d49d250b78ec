// A file above 4 GiB both ways through the built program against vsftpd:
// received and sent whole, counted whole in the statistics line, and checked
// against the size the server announced. The file is sparse on the server
// and on the sending side; the received copy lives on tmpfs when there is
// one, so the test costs the loopback and little disk.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/session_profile.h"
#include "tests/support/program_process.h"
#include "tests/support/real_ftp_server.h"

namespace {

using ftptest::RealFtpServer;
namespace fs = std::filesystem;

const std::string kProgram = std::string(FERRIX_BINARY_DIR) + "/app/ferrix";
// 4.5 GiB: above 2^32, where a 32-bit count keeps 512 MiB of it.
constexpr std::uintmax_t kSize = 4831838208u;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string scratchBase() { return fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp"; }

TEST(LargeFile, Above4GiBBothWaysWithVsftpd) {
  RealFtpServer server(RealFtpServer::Kind::Vsftpd);
  FTPTEST_START_OR_SKIP(server);
  ASSERT_TRUE(server.putFile("big.iso", "head"));
  fs::resize_file(server.pathOf("big.iso"), kSize);

  std::string tmpl = scratchBase() + "/ferrix-large-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl.data());
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  fs::create_directories(dir + "/work");
  fs::create_directories(dir + "/config");
  fs::create_directories(dir + "/runtime");
  fs::permissions(dir + "/runtime", fs::perms::owner_all);
  const std::string ini = dir + "/test.ini";
  std::ofstream(ini) << "[_config_]\nPASVMODE=1\n[srv]\nHOST=127.0.0.1\nPORT=" << server.port()
                     << "\nUID=" << server.user() << "\nPWD=" << EncodePassword(server.user(), server.password())
                     << "\n";
  const std::string log = dir + "/ferrix.log";
  std::vector<std::string> env = ftptest::EnvironmentWithout(
      {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "FERRIX_LOG=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR="});
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("FERRIX_LOG=" + log);
  env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
  env.push_back("XDG_RUNTIME_DIR=" + dir + "/runtime");
  auto ferrix = [&](const std::vector<std::string>& args) {
    ftptest::ProgramRun run = ftptest::RunProgram(kProgram, args, env, dir + "/work", dir, std::chrono::seconds(240));
    EXPECT_FALSE(run.timedOut) << "ferrix did not end";
    return run;
  };

  ftptest::ProgramRun got = ferrix({"-i", ini, "srv:/big.iso"});
  EXPECT_EQ(got.status, 0) << got.err << server.log();
  const std::string received = dir + "/work/big.iso";
  ASSERT_TRUE(fs::exists(received)) << got.err;
  EXPECT_EQ(fs::file_size(received), kSize);
  std::string head(4, '\0');
  std::ifstream(received, std::ios::binary).read(head.data(), 4);
  EXPECT_EQ(head, "head");
  fs::remove(received);  // tmpfs holds it in memory

  // A sparse file of the same size goes back.
  const std::string local = dir + "/work/up.iso";
  std::ofstream(local, std::ios::binary) << "tail";
  fs::resize_file(local, kSize);
  ftptest::ProgramRun sent = ferrix({"-i", ini, "local:up.iso", "srv:/up.iso"});
  EXPECT_EQ(sent.status, 0) << sent.err << server.log();
  struct stat st {};
  ASSERT_EQ(::stat(server.pathOf("up.iso").c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), kSize);

  // The whole count, the announced size held against it (vsftpd says
  // "(4831838208 bytes)"), and no failure.
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(contains(text, "(4831838208 bytes)")) << text;
  EXPECT_TRUE(contains(text, "Received 4831838208 bytes in ")) << text;
  EXPECT_TRUE(contains(text, "Transmitted 4831838208 bytes in ")) << text;
  EXPECT_FALSE(contains(text, "size check failed")) << text;
  EXPECT_FALSE(contains(text, "transfer failed")) << text;
}

}  // namespace
