#include <gtest/gtest.h>

#include "platform/mediaplayer/MediaPlayerVersion.h"

namespace {

struct VersionCase {
  bool core_started;
  unsigned long client_api_version;
  const char* expected;
};

TEST(MediaPlayerVersionInfo, MajorPartTellsWhetherTheRenderApiIsThere) {
  const VersionCase cases[] = {
      {true, (2UL << 16) | 0, "9.2.0.0"},      // libmpv 0.35
      {true, (2UL << 16) | 5, "9.2.5.0"},      // later releases
      {true, (1UL << 16) | 101, "9.1.101.0"},  // the first with everything the video surface uses
      {true, (1UL << 16) | 100, "8.1.100.0"}, {true, (1UL << 16) | 25, "8.1.25.0"},
      {false, (2UL << 16) | 0, "0.0.0.0"},  // no player core could start
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(MediaPlayerVersionInfo(c.core_started, c.client_api_version).toStdString(), c.expected)
        << c.client_api_version;
  }
}

}  // namespace
