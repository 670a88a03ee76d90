// awc_gap_after FILE FROM BACK [END]: in FILE, a recording of the sound card's monitor (signed
// 16-bit stereo at 44.1 kHz), finds the silences between byte FROM (where a server went away or a
// fault began) and byte END (default: the end of the recording) and prints
// "GAP_MS AGAIN_MS SETTLED_MS GAPS":
//  - GAP_MS, AGAIN_MS: how long the longest silence lasted, and when sound came back after it,
//    counted from byte BACK (where the server or the link was back);
//  - SETTLED_MS: when sound came back for good, counted from BACK: the end of the last silence,
//    or 0 when none ends after BACK (the player bridged the return);
//  - GAPS: how many silences there were.
// Only silences longer than 50 ms count; "0 0 0 0" when none was heard. The first three are -1
// when the silence lasts to END (the sound never came back).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s FILE FROM BACK [END]\n", argv[0]);
    return 2;
  }
  constexpr int kThreshold = 300;  // as awc_first_sound: well above dither, below any tone
  constexpr long kRate = 44100;
  constexpr long kShortestGap = kRate / 20;
  std::FILE* recording = std::fopen(argv[1], "rb");
  if (!recording) return 2;
  const long from = std::atol(argv[2]) / 4;
  const long back = std::atol(argv[3]) / 4;
  const long end = argc == 5 ? std::atol(argv[4]) / 4 : -1;
  std::fseek(recording, from * 4, SEEK_SET);
  long frame_index = from;
  long run_start = -1;
  long longest = 0;
  long longest_end = 0;
  long last_end = 0;
  long gaps = 0;
  std::int16_t frame[2];
  while ((end < 0 || frame_index < end) && std::fread(frame, sizeof frame, 1, recording) == 1) {
    const bool silent = std::abs(frame[0]) <= kThreshold && std::abs(frame[1]) <= kThreshold;
    if (silent && run_start < 0) run_start = frame_index;
    if (!silent && run_start >= 0) {
      if (frame_index - run_start > kShortestGap) {
        ++gaps;
        last_end = frame_index;
      }
      if (frame_index - run_start > longest) {
        longest = frame_index - run_start;
        longest_end = frame_index;
      }
      run_start = -1;
    }
    ++frame_index;
  }
  const auto since_back = [back](long frame_at) { return (frame_at - back) * 1000 / kRate; };
  if (run_start >= 0 && frame_index - run_start > kShortestGap) {
    std::printf("-1 -1 -1 %ld\n", gaps + 1);
  } else if (longest <= kShortestGap) {
    std::printf("0 0 0 0\n");
  } else {
    std::printf("%ld %ld %ld %ld\n", longest * 1000 / kRate, since_back(longest_end),
                last_end > back ? since_back(last_end) : 0, gaps);
  }
  return 0;
}
