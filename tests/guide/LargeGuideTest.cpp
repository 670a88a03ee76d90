// A guide of 500,000 programmes on 5,000 channels, 100 half-hour slots each from two hours before
// the moment it is read, made by the build (awc_guide_generator) into AWC_LARGE_GUIDE.
#include <gtest/gtest.h>

#include <string>

#include "guide/GuideSource.h"
#include "tests/guide/GuideTestSupport.h"

namespace {

using guide_test::kNow;

TEST(LargeGuideTest, KeepsTheNext48HoursOfHalfAMillionProgrammes) {
  const guide::GuideLoad load = guide::LoadGuideFile(AWC_LARGE_GUIDE, kNow);
  ASSERT_EQ(load.status, guide::GuideStatus::kComplete) << load.message;
  EXPECT_EQ(load.programmes_read, 500'000u);
  // Slots 0 to 3 are over by now; 4 to 99 start within the 48 hours.
  EXPECT_EQ(load.guide->ProgrammeCount(), 5'000u * 96);
  EXPECT_EQ(load.guide->ChannelCount(), 5'000u);
  EXPECT_EQ(load.refresh_at, kNow + std::chrono::hours(47));

  const std::optional<guide::ChannelIndex> channel = load.guide->FindChannel("", "channel 4321");
  ASSERT_TRUE(channel);
  EXPECT_EQ(load.guide->FindChannel("CH4321.example", ""), channel);
  const guide::NowAndNext on = load.guide->OnAt(*channel, kNow + std::chrono::minutes(10 * 60 + 5));
  ASSERT_TRUE(on.now && on.next);
  EXPECT_EQ(on.now->title, "Programme 24 of Channel 4321 & Friends");
  EXPECT_EQ(on.now->start, kNow + std::chrono::hours(10));
  EXPECT_EQ(on.next->title, "Programme 25 of Channel 4321 & Friends");
}

}  // namespace
