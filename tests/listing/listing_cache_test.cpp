// The listing cache: entries by directory with A to Z folded, 19 at most with
// the oldest dropped and its file deleted, "undecipherable" never found,
// private temporary files that go when the cache is cleared or the program
// ends, and the directories it offers to the history prompt.
#include "listing/listing_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/message_log.h"
#include "tests/support/engine_fixture.h"
#include "core/prompts.h"
#include "shell/startup.h"

namespace {

using ::testing::Contains;
using Lines = std::vector<std::string>;

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class ListingCacheTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    temporaryFilesInDir();
  }
  // The directory's entry made, and its file.
  std::string Add(const std::string& directory) {
    EXPECT_EQ(LookupListingCache(directory), kListingCacheCreated) << directory;
    return listingCache.listingFile;
  }
};

TEST_F(ListingCacheTest, ANewEntryGetsAPrivateTemporaryFile) {
  std::string path = Add("/pub");

  EXPECT_EQ(path.rfind(dir + "/DIR", 0), 0u) << path;
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(listingCache.count, 1);
  EXPECT_NE(Add("/pub/incoming"), path);
}

struct LookupCase {
  const char* name;
  std::string stored, asked;
  bool found;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

const LookupCase kLookups[] = {
    {"SameName", "/pub", "/pub", true},
    {"OtherCaseOfAToZ", "/Pub/Incoming", "/pUB/iNCOMING", true},
    {"TrailingSlashIsAnotherName", "/pub", "/pub/", false},
    {"PrefixIsAnotherName", "/pub/in", "/pub", false},
    // Only A to Z fold: É and é are different directories.
    {"NonAsciiLettersKeepTheirCase", "/\xC3\x89t\xC3\xA9", "/\xC3\xA9t\xC3\xA9", false},
    {"UndecipherableIsNeverFound", "undecipherable", "undecipherable", false},
};

class Lookup : public ListingCacheTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(Lookup, FindsTheEntryOrMakesANewOne) {
  const LookupCase& c = GetParam();
  Add("/elsewhere");
  std::string path = Add(c.stored);

  int result = LookupListingCache(c.asked);

  EXPECT_EQ(result, c.found ? 1 : kListingCacheCreated);
  EXPECT_EQ(listingCache.listingFile == path, c.found);
  EXPECT_EQ(listingCache.count, c.found ? 2 : 3);
}

INSTANTIATE_TEST_SUITE_P(Cache, Lookup, ::testing::ValuesIn(kLookups),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ListingCacheTest, TheTwentiethDirectoryDropsTheFirstAndDeletesItsFile) {
  std::vector<std::string> files;
  for (int i = 0; i < kListingCacheLimit; ++i) files.push_back(Add("/d" + std::to_string(i)));
  EXPECT_EQ(listingCache.count, kListingCacheLimit);
  for (int i = 0; i < kListingCacheLimit; ++i) EXPECT_EQ(LookupListingCache("/d" + std::to_string(i)), i);

  Add("/d19");

  EXPECT_EQ(listingCache.count, kListingCacheLimit);
  EXPECT_FALSE(Exists(files[0]));
  EXPECT_TRUE(Exists(files[1]));
  EXPECT_EQ(LookupListingCache("/d1"), 0);
  EXPECT_EQ(LookupListingCache("/d19"), kListingCacheLimit - 1);
  EXPECT_TRUE(listingCache.entries[kListingCacheLimit].directory.empty());
  // The first directory comes back as a new entry, at the second's expense.
  Add("/d0");
  EXPECT_FALSE(Exists(files[1]));
  EXPECT_EQ(LookupListingCache("/d0"), kListingCacheLimit - 1);
}

TEST_F(ListingCacheTest, ClearingDeletesEveryFileAndKeepsTheListingFileName) {
  std::vector<std::string> files = {Add("/a"), Add("/b"), Add("/c")};

  ClearListingCache();

  EXPECT_EQ(listingCache.count, 0);
  for (const std::string& f : files) EXPECT_FALSE(Exists(f)) << f;
  EXPECT_EQ(listingCache.listingFile, files.back());
  EXPECT_TRUE(Exists(Add("/a")));
}

TEST_F(ListingCacheTest, ShutdownEmptiesTheCache) {
  std::string path = Add("/a");

  ShutdownProgram();

  EXPECT_EQ(listingCache.count, 0);
  EXPECT_FALSE(Exists(path));
}

TEST_F(ListingCacheTest, TheHistoryPromptOffersTheDirectoriesInCacheOrder) {
  Add("/z");
  Add("/a");
  Add("undecipherable");

  EXPECT_EQ(PromptHistoryDirectories(), (Lines{"/z", "/a", "undecipherable"}));
}

// A listing file that someone removed, or replaced by a link, is never
// opened under that name again: the entry gets a fresh file of its own.
TEST_F(ListingCacheTest, AListingFileThatIsGoneOrNotOursIsReplaced) {
  std::string removed = Add("/a");
  ::unlink(removed.c_str());
  ASSERT_TRUE(PrepareListingFile());
  EXPECT_NE(listingCache.listingFile, removed);
  EXPECT_TRUE(Exists(listingCache.listingFile));
  EXPECT_EQ(LookupListingCache("/a"), 0);
  const std::string fresh = listingCache.listingFile;

  std::string target = dir + "/someone-elses";
  ::unlink(fresh.c_str());
  ASSERT_EQ(::symlink(target.c_str(), fresh.c_str()), 0);
  ASSERT_TRUE(PrepareListingFile());
  EXPECT_NE(listingCache.listingFile, fresh);
  EXPECT_FALSE(Exists(target));

  std::string kept = listingCache.listingFile;
  ASSERT_TRUE(PrepareListingFile());
  EXPECT_EQ(listingCache.listingFile, kept);
}

TEST_F(ListingCacheTest, WithoutATemporaryDirectoryTheEntryIsNeverFound) {
  ::setenv("TMPDIR", (dir + "/missing").c_str(), 1);

  EXPECT_EQ(LookupListingCache("/a"), kListingCacheCreated);

  EXPECT_EQ(listingCache.listingFile, "");
  EXPECT_THAT(logLines(), Contains("couldn't create a temporary listing file (2)"));
  EXPECT_EQ(LookupListingCache("/a"), kListingCacheCreated);
  EXPECT_FALSE(PrepareListingFile());
}

}  // namespace
