// The switches the browser engine's process is given, with the user's own.
#include <gtest/gtest.h>

#include "platform/browser/BrowserEngineFlags.h"

namespace {

struct FlagsCase {
  const char* user;
  const char* given;
};

class BrowserEngineFlagsTest : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(BrowserEngineFlagsTest, TurnsTheMediaSessionOffKeepingTheUsersSwitches) {
  EXPECT_EQ(platform::WithoutMediaSession(GetParam().user).toStdString(), GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, BrowserEngineFlagsTest,
    ::testing::Values(
        FlagsCase{"", "--disable-features=HardwareMediaKeyHandling,MediaSessionService"},
        FlagsCase{"--log-level=3",
                  "--log-level=3 --disable-features=HardwareMediaKeyHandling,MediaSessionService"},
        // Only the last list counts in Chromium: the user's features join it.
        FlagsCase{"--disable-features=Foo  --log-level=3",
                  "--disable-features=Foo,HardwareMediaKeyHandling,MediaSessionService --log-level=3"},
        FlagsCase{"--disable-features=", "--disable-features=HardwareMediaKeyHandling,MediaSessionService"}));

}  // namespace
