// The rule for which variant of a stream the link can carry, as a table of looks.
#include <gtest/gtest.h>

#include "platform/mediaplayer/VariantChoice.h"

namespace {

// Builds one look from rates in kbit/s, scaled by 1000 for the bit/s fields, so 900 becomes
// 900000. It fixes the count at three variants, which makes 0 the bottom index and 2 the top.
VariantLook Look(int current, bool buffering, double input_kbps, double variant_kbps, double since_switch,
                 double without_buffering, int failed_probes = 0) {
  VariantLook look;
  look.variants = 3;
  look.current = current;
  look.buffering = buffering;
  look.input_bits_per_second = input_kbps * 1000;
  look.variant_bits_per_second = variant_kbps * 1000;
  look.seconds_since_switch = since_switch;
  look.seconds_without_buffering = without_buffering;
  look.failed_probes = failed_probes;
  return look;
}

// Neighbouring rows sit on either side of a limit: 9 s without buffering keeps variant 1, 10 s
// moves to 2, and two failed probes shift that edge to 39 and 40 s. A variant rate of 0 stands for
// unknown and does not hold back the step down.
TEST(VariantChoice, MovesDownWhenTheLinkFallsShortAndUpOnceItHasCarriedTheVariant) {
  const struct {
    const char* what;
    VariantLook look;
    int chosen;
  } cases[] = {
      {"playing well, not long enough to try up", Look(1, false, 900, 900, 30, 9), 1},
      {"playing well for the first probe's time", Look(1, false, 900, 900, 30, 10), 2},
      {"at the top nothing is above", Look(2, false, 3000, 3000, 60, 60), 2},
      {"buffering on a link below the variant", Look(2, true, 600, 1700, 10, 0), 1},
      {"buffering while the link brings enough", Look(2, true, 2500, 1700, 10, 0), 2},
      {"buffering with the variant's rate not yet known", Look(2, true, 600, 0, 10, 0), 1},
      {"buffering at the bottom", Look(0, true, 50, 200, 10, 0), 0},
      {"just switched: down waits for the new variant to settle", Look(2, true, 600, 1700, 2, 0), 2},
      {"just switched: up waits too", Look(1, false, 900, 900, 2, 60), 1},
      {"after two failed tries up the wait is 40 s", Look(1, false, 900, 900, 60, 39, 2), 1},
      {"and after 40 s it tries again", Look(1, false, 900, 900, 60, 40, 2), 2},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseVariant(c.look), c.chosen) << c.what;
}

TEST(VariantChoice, AStreamWithOneVariantKeepsIt) {
  VariantLook look = Look(0, true, 10, 1000, 60, 0);
  // Set after the call because Look writes three.
  look.variants = 1;
  EXPECT_EQ(ChooseVariant(look), 0);
}

// The wait is 10 s times two per failure: four failures give 160, and a fifth would give 320 but
// stays at 160.
TEST(VariantChoice, TheWaitBeforeATryUpDoublesPerFailedTryUpTo160Seconds) {
  const double expected[] = {10, 20, 40, 80, 160, 160};
  for (int failed = 0; failed < 6; ++failed)
    EXPECT_DOUBLE_EQ(ProbeUpAfterSeconds(failed), expected[failed]) << failed;
}

}  // namespace
