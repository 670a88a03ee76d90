// awc_gap_after FILE FROM BACK: in FILE, a recording of the sound card's monitor (signed 16-bit
// stereo at 44.1 kHz), finds the longest silence after byte FROM (where a server went away) and
// prints "GAP_MS AGAIN_MS": how long it lasted, and when sound came back counted from byte BACK
// (where the server was back). "0 0" when no silence longer than 50 ms was heard; "-1 -1" when
// the silence lasts to the end of the recording (the sound never came back).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FILE FROM BACK\n", argv[0]);
    return 2;
  }
  constexpr int kThreshold = 300;  // as awc_first_sound: well above dither, below any tone
  constexpr long kRate = 44100;
  constexpr long kShortestGap = kRate / 20;
  std::FILE* recording = std::fopen(argv[1], "rb");
  if (!recording) return 2;
  const long from = std::atol(argv[2]) / 4;
  const long back = std::atol(argv[3]) / 4;
  std::fseek(recording, from * 4, SEEK_SET);
  long frame_index = from;
  long run_start = -1;
  long longest = 0;
  long longest_end = 0;
  std::int16_t frame[2];
  while (std::fread(frame, sizeof frame, 1, recording) == 1) {
    const bool silent = std::abs(frame[0]) <= kThreshold && std::abs(frame[1]) <= kThreshold;
    if (silent && run_start < 0) run_start = frame_index;
    if (!silent && run_start >= 0) {
      if (frame_index - run_start > longest) {
        longest = frame_index - run_start;
        longest_end = frame_index;
      }
      run_start = -1;
    }
    ++frame_index;
  }
  if (run_start >= 0 && frame_index - run_start > kShortestGap) {
    std::printf("-1 -1\n");
  } else if (longest <= kShortestGap) {
    std::printf("0 0\n");
  } else {
    std::printf("%ld %ld\n", longest * 1000 / kRate, (longest_end - back) * 1000 / kRate);
  }
  return 0;
}
