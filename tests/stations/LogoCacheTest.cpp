/*
 * Checks the on-disk logo cache against real temporary folders: how addresses map to file names,
 * what a store leaves on disk, which logos go when the byte bound is passed, and what happens when
 * the folder is unusable. Store and Find are called in a set order, since a Find also counts as a
 * use and so changes what is evicted next. The last part runs the default folder choice under
 * controlled environment variables, which are put back after each case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "stations/LogoCache.h"
#include "tests/stations/LogoFixtures.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using awc::stations::ImageType;
using awc::stations::LogoCache;

// Counts regular files directly in the folder, not in subfolders. The iterator throws if the
// folder does not exist.
std::size_t FilesIn(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

TEST(LogoFileStemTest, IsTheFnv1aHashInHexSoThatEveryBuildFindsTheSameFile) {
  // The published FNV-1a 64-bit test vectors.
  EXPECT_EQ(awc::stations::LogoFileStem(""), "cbf29ce484222325");
  EXPECT_EQ(awc::stations::LogoFileStem("a"), "af63dc4c8601ec8c");
  EXPECT_EQ(awc::stations::LogoFileStem("foobar"), "85944171f73967e8");
}

TEST(LogoCacheTest, KeepsALogoWholeUnderItsTypesExtensionAndFindsItAgain) {
  TempDir dir;
  const fs::path folder = dir.path() / "logos";
  const LogoCache cache(folder, awc::stations::kDefaultLogoCacheBytes);
  const std::string address = "http://radio.example/favicon.gif";
  EXPECT_EQ(cache.Find(address), std::nullopt);

  const std::string gif = logo_fixtures::Gif(16, 16);
  const auto stored = cache.Store(address, gif, ImageType::kGif);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, folder / (awc::stations::LogoFileStem(address) + ".gif"));
  EXPECT_EQ(ReadFile(*stored), gif);
  EXPECT_EQ(FilesIn(folder), 1u) << "no temporary file is left behind";

  // A fresh object on the same folder has no memory of the store, so the file on disk alone must
  // be enough.
  EXPECT_EQ(LogoCache(folder, awc::stations::kDefaultLogoCacheBytes).Find(address), stored)
      << "a later run finds it";
  EXPECT_EQ(cache.Find("http://radio.example/other.gif"), std::nullopt);
}

TEST(LogoCacheTest, EvictsTheLeastRecentlyUsedBeyondItsBound) {
  TempDir dir;
  const std::string logo = logo_fixtures::Png(16, 16);
  // All the logos are the same size, so the bound fits exactly three and the fourth store must
  // push one out.
  const LogoCache cache(dir.path(), 3 * logo.size());
  ASSERT_TRUE(cache.Store("http://a.example/", logo, ImageType::kPng));
  ASSERT_TRUE(cache.Store("http://b.example/", logo, ImageType::kPng));
  ASSERT_TRUE(cache.Store("http://c.example/", logo, ImageType::kPng));
  // This lookup moves a behind b and c in the eviction order, which becomes b, c, a. Storing d
  // then removes b, although a was stored first.
  ASSERT_TRUE(cache.Find("http://a.example/")) << "a is now used more recently than b";

  ASSERT_TRUE(cache.Store("http://d.example/", logo, ImageType::kPng));
  EXPECT_TRUE(cache.Find("http://a.example/"));
  EXPECT_EQ(cache.Find("http://b.example/"), std::nullopt);
  EXPECT_TRUE(cache.Find("http://c.example/"));
  EXPECT_TRUE(cache.Find("http://d.example/"));
  EXPECT_EQ(FilesIn(dir.path()), 3u);
}

TEST(LogoCacheTest, KeepsTheNewestLogoEvenWhenItAloneExceedsTheBound) {
  TempDir dir;
  const std::string logo = logo_fixtures::Png(16, 16);
  // One byte short of a single logo, so each store exceeds the bound by itself. The older logo
  // goes and the one just stored stays.
  const LogoCache cache(dir.path(), logo.size() - 1);
  ASSERT_TRUE(cache.Store("http://a.example/", logo, ImageType::kPng));
  ASSERT_TRUE(cache.Store("http://b.example/", logo, ImageType::kPng));
  EXPECT_EQ(cache.Find("http://a.example/"), std::nullopt);
  EXPECT_TRUE(cache.Find("http://b.example/"));
}

TEST(LogoCacheTest, AFolderThatCannotBeWrittenKeepsNothing) {
  TempDir dir;
  WriteFile(dir.path() / "file", "not a folder");
  // Below a plain file no folder can be made, whoever runs the test (even root).
  const LogoCache cache(dir.path() / "file" / "logos", awc::stations::kDefaultLogoCacheBytes);
  EXPECT_EQ(cache.Store("http://a.example/", logo_fixtures::Png(16, 16), ImageType::kPng), std::nullopt);
  EXPECT_EQ(cache.Find("http://a.example/"), std::nullopt);
  // An empty folder path must refuse the store too; it is what DefaultLogoCacheFolder gives when
  // neither variable is set.
  EXPECT_EQ(LogoCache({}, awc::stations::kDefaultLogoCacheBytes)
                .Store("http://a.example/", logo_fixtures::Png(16, 16), ImageType::kPng),
            std::nullopt);
}

// Sets an environment variable for one scope, or unsets it for a null value.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may stop being valid once the
    // variable is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // An unset variable is restored as unset, not as an empty string.
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value) {
      setenv(name_, value, 1);
    } else {
      unsetenv(name_);
    }
  }
  // Only the pointer is kept, so the name must outlive this object; the callers pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

struct FolderCase {
  const char* name;
  const char* cache_home;
  const char* home;
  const char* folder;
};

class DefaultLogoCacheFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DefaultLogoCacheFolderTest, FollowsTheXdgCacheHome) {
  const FolderCase& c = GetParam();
  const ScopedEnv cache_home("XDG_CACHE_HOME", c.cache_home);
  const ScopedEnv home("HOME", c.home);
  EXPECT_EQ(awc::stations::DefaultLogoCacheFolder(), fs::path(c.folder));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultLogoCacheFolderTest,
    ::testing::Values(FolderCase{"CacheHome", "/x/cache", "/home/u", "/x/cache/airwaveconsole/logos"},
                      FolderCase{"NoCacheHome", nullptr, "/home/u", "/home/u/.cache/airwaveconsole/logos"},
                      FolderCase{"RelativeCacheHome", "cache", "/home/u",
                                 "/home/u/.cache/airwaveconsole/logos"},
                      FolderCase{"NeitherKnown", nullptr, nullptr, ""}),
    logo_fixtures::CaseName<FolderCase>);

}  // namespace
