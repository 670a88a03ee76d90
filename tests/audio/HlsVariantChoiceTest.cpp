#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/HlsVariantChoice.h"

namespace {

// One fetch: a segment of `kbits` kilobits that took `seconds`, and the variant chosen after it.
struct Fetch {
  double kbits;
  double seconds;
  std::size_t chosen;
};

struct ChoiceCase {
  const char* name;
  std::vector<long> bandwidths;  // in the master playlist's order
  std::vector<Fetch> fetches;
};

class HlsVariantChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(HlsVariantChoiceTest, FollowsTheMeasuredRate) {
  audio::HlsVariantChoice choice(GetParam().bandwidths);
  EXPECT_EQ(choice.Current(), 0u);
  for (std::size_t i = 0; i < GetParam().fetches.size(); ++i) {
    const Fetch& fetch = GetParam().fetches[i];
    EXPECT_EQ(choice.OnFetch(static_cast<std::size_t>(fetch.kbits * 125), fetch.seconds), fetch.chosen)
        << "after fetch " << i;
  }
}

// Variants of 64, 128 and 256 kbit/s, listed high, low, middle: indices 0 = 256, 1 = 64, 2 = 128.
const std::vector<long> kThree = {256000, 64000, 128000};

INSTANTIATE_TEST_SUITE_P(
    Rates, HlsVariantChoiceTest,
    ::testing::Values(
        ChoiceCase{
            "KeepsTheFirstWhileTheRateCarriesIt", kThree, {{256, 0.5, 0}, {256, 0.8, 0}, {256, 0.3, 0}}},
        // 256 kbit in 1 s: no margin left for 256 kbit/s; 128 is carried.
        ChoiceCase{"StepsDownAtOnceToWhatTheRateCarries", kThree, {{256, 1.0, 2}}},
        ChoiceCase{"StepsDownToTheLowestWhenNothingIsCarried", kThree, {{256, 8.0, 1}, {64, 4.0, 1}}},
        // Fast fetches weigh by their short time: one slow fetch of the window decides.
        ChoiceCase{"ASlowFetchWeighsByItsTime", kThree, {{256, 0.01, 0}, {256, 0.01, 0}, {256, 2.6, 2}}},
        // Once the slow fetch has left the window, 640 kbit/s: the 128 variant needs 192 three
        // times in a row, then the 256 one 384.
        ChoiceCase{"StepsUpOneAtATimeAfterSeveralGoodFetches",
                   kThree,
                   {{256, 4.0, 1},
                    {64, 0.1, 1},
                    {64, 0.1, 1},
                    {64, 0.1, 1},
                    {64, 0.1, 1},
                    {64, 0.1, 2},
                    {128, 0.1, 2},
                    {128, 0.1, 2},
                    {128, 0.1, 0}}},
        // The window still holds the slow fetch: the rate stays too low to rise for a while.
        ChoiceCase{"ASingleFastFetchIsNoReasonToRise",
                   kThree,
                   {{256, 4.0, 1}, {64, 0.01, 1}, {64, 1.0, 1}, {64, 0.01, 1}, {64, 0.01, 1}}},
        // 160 kbit/s: enough to keep 128, not enough (192) to rise to 256.
        ChoiceCase{"ARateBetweenTheMarginsStays",
                   {128000, 256000},
                   {{160, 1.0, 0}, {160, 1.0, 0}, {160, 1.0, 0}, {160, 1.0, 0}}},
        ChoiceCase{"OneVariantStays", {500000}, {{10, 5.0, 0}, {5000, 0.1, 0}}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

}  // namespace
