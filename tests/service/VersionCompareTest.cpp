// Client versions against the minimum that init.php is configured with.
#include <gtest/gtest.h>

#include "service/VersionCompare.h"

namespace awc::service {
namespace {

TEST(VersionCompareTest, ComparesDottedGroupsAsWholeNumbers) {
  struct Case {
    const char* version;
    const char* minimum;
    bool older;
  };
  // Groups compare as numbers, not decimals or text: "1.2" is older than "1.102" because 2 < 102.
  // Missing groups count as zero, leading zeros are ignored, and a group too large for 64 bits
  // still compares as large. Malformed or empty versions count as older.
  const Case cases[] = {
      {"1.102", "1.102", false},  {"1.101", "1.102", true},    {"1.2", "1.102", true},
      {"1.102", "1.2", false},    {"2", "1.999", false},       {"1.102.0", "1.102", false},
      {"1.102", "1.102.1", true}, {"01.0102", "1.102", false}, {"99999999999999999999.1", "1.0", false},
      {"", "1.0", true},          {"1.x", "1.0", true},        {"1..2", "1.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOlderVersion(c.version, c.minimum), c.older) << c.version << " vs " << c.minimum;
  }
}

}  // namespace
}  // namespace awc::service
