/*
 * Checks the built-in settings: three keys in a fixed order, with the service address taken from
 * the build configuration.
 */
#include <gtest/gtest.h>

#include "data/initUnit.h"
#include "awc_build_config.h"

TEST(Settings, HoldsTheThreeKeysInOrderWithTheServiceAddress) {
  const TVArr& settings = Settings();
  ASSERT_EQ(settings.Values().Count(), 3);
  EXPECT_EQ(settings.Values().NameAt(0), "ver");
  EXPECT_EQ(settings.Values().NameAt(1), "isserver");
  EXPECT_EQ(settings.Values().NameAt(2), "scriptPath");
  EXPECT_EQ(settings.GetValue("ver"), "1.102");
  EXPECT_EQ(settings.GetValue("isserver"), "True");
  EXPECT_EQ(settings.GetValue("scriptPath"), awc::build::kServiceUrl);
  // The trailing slash lets a script name be appended directly.
  EXPECT_EQ(settings.GetValue("scriptPath").back(), '/');
}
