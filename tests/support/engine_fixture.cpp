#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config_store.h"
#include "core/message_log.h"
#include "ftp/control_connection.h"
#include "ftp/logon.h"
#include "ftp/server_types.h"
#include "listing/listing_cache.h"
#include "listing/listing_state.h"
#include "listing/remote_listing.h"
#include "profiles/session_profile.h"
#include "transfer/send.h"
#include "transfer/transfer_progress.h"
#include "ui/prompts.h"
#include "ui/startup.h"

void EngineTest::SetUp() {
  char tmpl[] = "/tmp/ferrix-test-XXXXXX";
  dir = ::mkdtemp(tmpl);
  iniPath = dir + "/Ferrix.INI";
  helpPath = dir + "/Ferrix.hlp";
  extPath = dir + "/Ferrix.EXT";
  ResetSettings();
  ResetMessageLog();
  ResetPrompts();
  ResetControlConnection();
  ResetServerCaps();
  ResetLogon();
  ResetProfiles();
  ResetListingState();
  ResetListingCache();
  ResetRemoteListing();
  ResetStartup();
  ResetTransferProgress();
  ResetTransferDrivers();
  InstallScreen(&fake);
  platform::InstallTimerService(&clock);
  winsock::InstallBlockingWait(&wait);
}

void EngineTest::TearDown() {
  if (tmpdirSet_) hadTmpdir_ ? ::setenv("TMPDIR", savedTmpdir_.c_str(), 1) : ::unsetenv("TMPDIR");
  ResetControlConnection();
  ResetListingCache();
  winsock::InstallBlockingWait(nullptr);
  platform::InstallTimerService(nullptr);
  InstallScreen(nullptr);
  winsock::SetHostResolver({});
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

std::vector<std::string> EngineTest::logLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < messageLog.lineCount; ++i) lines.emplace_back(messageLog.logLines[i]);
  return lines;
}

void EngineTest::writeIni(const std::string& text) { std::ofstream(iniPath) << text; }

std::string EngineTest::readFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void EngineTest::temporaryFilesInDir() {
  if (!tmpdirSet_) {
    const char* tmp = std::getenv("TMPDIR");
    hadTmpdir_ = tmp != nullptr;
    if (tmp) savedTmpdir_ = tmp;
    tmpdirSet_ = true;
  }
  ::setenv("TMPDIR", dir.c_str(), 1);
}
