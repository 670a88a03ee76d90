/*
 * Checks the wording of the now and next lines, with the zone given by a function in the first
 * test and by the process's TZ in the second. Offset makes such functions for a fixed shift. The
 * second test changes the environment of the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "guide/GuideText.h"
#include "tests/guide/GuideTestSupport.h"

namespace {

using guide::NextText;
using guide::NowText;
using guide::Programme;
using guide_test::At;

// A zone offset minutes from UTC.
guide::LocalTime Offset(int minutes) {
  // Shifting before gmtime_r makes the UTC fields read as local ones, whatever the machine's zone:
  // 18:00 with 330 gives 23:30.
  return [minutes](std::chrono::sys_seconds moment) {
    const std::time_t shifted = std::chrono::system_clock::to_time_t(moment + std::chrono::minutes(minutes));
    std::tm local{};
    gmtime_r(&shifted, &local);
    return local;
  };
}

TEST(GuideTextTest, SaysTitleAndTimesInTheLocalZone) {
  const Programme news{At(9, 18), At(9, 19), "News & Weather"};
  EXPECT_EQ(NowText(news, Offset(60)), "Now: News & Weather 19:00\u201320:00");
  EXPECT_EQ(NextText(news, Offset(-300)), "Next: News & Weather 13:00\u201314:00");
  EXPECT_EQ(NowText(news, Offset(330)), "Now: News & Weather 23:30\u201300:30");
  EXPECT_EQ(NowText({At(9, 22, 45), At(10, 1, 5), "Late Film"}, Offset(60)),
            "Now: Late Film 23:45\u201302:05");
  EXPECT_EQ(NextText({At(9, 23), std::nullopt, "Night"}, Offset(0)), "Next: Night 23:00");
}

// The machine's zone is the one TZ names; POSIX rules need no zone files.
TEST(GuideTextTest, TheMachinesZoneIsTheOneTzNames) {
  const char* before = std::getenv("TZ");
  // Copied because setenv may invalidate what getenv returned; before itself is later only tested
  // for null.
  const std::string kept = before ? before : "";
  const Programme night{At(31, 0, 30), At(31, 1, 30), "Clocks Change"};
  // POSIX offsets count westward, so CET-1 lies an hour east of UTC.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // At 01:00 UTC on 31 March 2024 central Europe moves from +01:00 to +02:00.
  EXPECT_EQ(NowText(night), "Now: Clocks Change 01:30\u201303:30");
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ(NowText(night), "Now: Clocks Change 00:30\u201301:30");
  // A TZ that was unset is removed again, since an empty one is not the same as none.
  if (before) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
