#include "platform/mediaplayer/VariantChoice.h"

#include <algorithm>

double ProbeUpAfterSeconds(int failed_probes) {
  constexpr double kFirstProbeSeconds = 10;
  constexpr int kMaxDoublings = 4;
  return kFirstProbeSeconds * (1 << std::clamp(failed_probes, 0, kMaxDoublings));
}

int ChooseVariant(const VariantLook& look) {
  if (look.variants < 2 || look.seconds_since_switch < kVariantSettleSeconds) return look.current;
  // A live stream is fetched only as fast as it is made, so the link's spare room cannot be seen
  // while it keeps up; only a try at the next variant up shows whether the link carries it.
  if (look.buffering) {
    const bool link_short =
        look.variant_bits_per_second <= 0 || look.input_bits_per_second < look.variant_bits_per_second;
    return link_short && look.current > 0 ? look.current - 1 : look.current;
  }
  if (look.current + 1 < look.variants &&
      look.seconds_without_buffering >= ProbeUpAfterSeconds(look.failed_probes))
    return look.current + 1;
  return look.current;
}
