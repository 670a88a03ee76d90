// The build step: the generated resources are the embedded ones, regenerate to the same bytes,
// and a fault in the sources fails the step without writing anything.
#include <gtest/gtest.h>

#include <sstream>

#include "awc_build_config.h"
#include "catalog/CatalogGeneration.h"
#include "catalog/CatalogResources.h"
#include "platform/resources/BuiltinResources.h"
#include "platform/resources/PlatformResources.h"
#include "tests/support/TempDir.h"

namespace {

using awc::catalog::GenerateResourceFiles;
using awc::catalog::kCatalogResources;

TEST(CatalogGeneration, RegeneratesTheEmbeddedBytesExactly) {
  platform::RegisterBuiltinResources();
  TempDir first, second;
  std::ostringstream err;
  ASSERT_TRUE(GenerateResourceFiles(AWC_CATALOG_SOURCES, first.path(), awc::build::kKeyPhrase, err))
      << err.str();
  ASSERT_TRUE(GenerateResourceFiles(AWC_CATALOG_SOURCES, second.path(), awc::build::kKeyPhrase, err))
      << err.str();
  EXPECT_EQ(err.str(), "");
  for (const char* name : kCatalogResources) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFile(first.path() / name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(ReadFile(second.path() / name), bytes);
    EXPECT_EQ(ReadFile(std::filesystem::path(AWC_GENERATED_CATALOGS) / name), bytes);
    EXPECT_EQ(platform::LoadRCData(name), bytes);
  }
}

TEST(CatalogGeneration, LeavesUnchangedFilesUntouched) {
  TempDir out;
  std::ostringstream err;
  ASSERT_TRUE(GenerateResourceFiles(AWC_CATALOG_SOURCES, out.path(), awc::build::kKeyPhrase, err));
  const auto file = out.path() / kCatalogResources[0];
  const auto old = std::filesystem::last_write_time(file) - std::chrono::hours(1);
  std::filesystem::last_write_time(file, old);
  ASSERT_TRUE(GenerateResourceFiles(AWC_CATALOG_SOURCES, out.path(), awc::build::kKeyPhrase, err));
  EXPECT_EQ(std::filesystem::last_write_time(file), old);
}

TEST(CatalogGeneration, FaultySourcesFailAndWriteNothing) {
  TempDir out;
  std::ostringstream err;
  EXPECT_FALSE(GenerateResourceFiles(std::string(AWC_FIXTURES_DIR) + "/tools/broken-sources",
                                     out.path() / "gen", awc::build::kKeyPhrase, err));
  EXPECT_NE(err.str().find("radio.tsv:5: required field \"url\" is empty\n"), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(out.path() / "gen"));
}

}  // namespace
