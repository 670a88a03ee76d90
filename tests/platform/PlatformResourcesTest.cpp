/*
 * Checks the lookup of named resources: a table of embedded bytes, and a copied entry that hides
 * an embedded one of the same name until it is unregistered. The registry outlives a single test,
 * so each test that needs the table registers it itself.
 */
#include <gtest/gtest.h>

#include "platform/resources/PlatformResources.h"

namespace {

// The zero in the middle shows that the length, not a terminator, ends the data.
const unsigned char kEmbedded[] = {'a', '\0', 'b'};
const platform::ResourceBytes kTable[] = {{"EMBEDDED_ONE", kEmbedded, sizeof kEmbedded}};

TEST(PlatformResources, EmbeddedBytesComeBackWholeAndNamesIgnoreCase) {
  platform::RegisterResources(kTable);
  EXPECT_EQ(platform::LoadRCData("EMBEDDED_ONE"), std::string("a\0b", 3));
  EXPECT_EQ(platform::LoadRCData("embedded_one"), std::string("a\0b", 3));
  EXPECT_TRUE(platform::HasResource("Embedded_One"));
}

TEST(PlatformResources, MissingNameFailsWithTheResourceError) {
  try {
    platform::LoadRCData("NO_SUCH_THING");
    FAIL() << "expected EResourceNotFound";
  } catch (const platform::EResourceNotFound& e) {
    EXPECT_STREQ(e.what(), "Resource NO_SUCH_THING not found");
  }
}

TEST(PlatformResources, CopiedResourceOverridesUntilUnregistered) {
  platform::RegisterResources(kTable);
  platform::RegisterResource("EMBEDDED_ONE", "override");
  EXPECT_EQ(platform::LoadRCData("EMBEDDED_ONE"), "override");
  platform::UnregisterResource("EMBEDDED_ONE");
  EXPECT_EQ(platform::LoadRCData("EMBEDDED_ONE"), std::string("a\0b", 3));

  const auto names = platform::ResourceNames();
  // Neither the repeated registration nor the removed override may list the name twice.
  EXPECT_EQ(std::count(names.begin(), names.end(), "EMBEDDED_ONE"), 1);
}

}  // namespace
