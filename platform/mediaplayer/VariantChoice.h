// Which variant of a stream with several (an HLS master playlist's) the link can carry: a pure
// rule, fed by the engine with what libmpv measures, and tested as a table.
#pragma once

// One look at how the variant playing is carried. Variants are ranked from the lowest bit rate
// up.
struct VariantLook {
  int variants = 1;
  int current = 0;
  bool buffering = false;                // playback waits for the cache to fill
  double input_bits_per_second = 0;      // what the link delivered lately
  double variant_bits_per_second = 0;    // what the variant playing needs; 0 while unknown
  double seconds_since_switch = 0;       // since the variant playing was chosen
  double seconds_without_buffering = 0;  // since playback last waited for the cache
  int failed_probes = 0;                 // moves up in a row that had to come back down
};

// A variant that has just been chosen is left alone this long: its cache starts empty, and its
// rates are not measured yet.
inline constexpr double kVariantSettleSeconds = 3;

// How long playback must go without waiting for the cache before the next variant up is tried:
// 10 s, doubled for each try up that came back down, at most 160 s.
double ProbeUpAfterSeconds(int failed_probes);

// The rank to play: one down when the cache ran dry and the link brings less than the variant
// needs, one up once the link has carried this one long enough, else the current one.
int ChooseVariant(const VariantLook& look);
