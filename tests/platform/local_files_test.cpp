/*
 * Checks that temporary files are really created, distinct and open to their owner alone, and that
 * the configuration directory comes from XDG_CONFIG_HOME or, without it, from .config under HOME.
 */
#include "platform/local_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

using namespace platform;

TEST(LocalFiles, TempFileHasThePrefixAndIsPrivate) {
  std::string path = GetTempFileName("DIR");
  ASSERT_FALSE(path.empty());
  std::string name = path.substr(path.find_last_of('/') + 1);
  EXPECT_EQ(name.rfind("DIR", 0), 0u) << name;
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string second = GetTempFileName("DIR");
  EXPECT_NE(second, path);
  ::unlink(path.c_str());
  ::unlink(second.c_str());
}

TEST(LocalFiles, ConfigDirectoryFollowsXdg) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied because the setenv below may invalidate the pointer getenv returned.
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-here", 1);
  EXPECT_EQ(ConfigDirectory(), "/tmp/xdg-here/ferrix");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(ConfigDirectory(), "/home/someone/.config/ferrix");
  if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
