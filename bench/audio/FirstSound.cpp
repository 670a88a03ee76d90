// awc_first_sound FILE OFFSET: follows FILE, a growing recording of the sound card's monitor
// (signed 16-bit stereo at 44.1 kHz), from byte OFFSET on and prints the milliseconds of
// recording between OFFSET and the first audible sample. Counting samples rather than reading a
// clock times every player the same way, whatever the recorder's own delay. Gives up (exit 1)
// after 10 s of recording without sound.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE OFFSET\n", argv[0]);
    return 2;
  }
  constexpr int kThreshold = 300;  // well above dither, far below a tone at any usual volume
  constexpr long kRate = 44100;
  std::FILE* recording = std::fopen(argv[1], "rb");
  if (!recording) return 2;
  long offset = std::atol(argv[2]) / 4 * 4;
  std::fseek(recording, offset, SEEK_SET);
  long frames = 0;
  std::int16_t frame[2];
  while (frames < 10 * kRate) {
    long position = std::ftell(recording);
    if (std::fread(frame, sizeof frame, 1, recording) != 1) {
      std::clearerr(recording);
      std::fseek(recording, position, SEEK_SET);  // a frame cut in half is read again whole
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (std::abs(frame[0]) > kThreshold || std::abs(frame[1]) > kThreshold) {
      std::printf("%ld\n", frames * 1000 / kRate);
      return 0;
    }
    ++frames;
  }
  return 1;
}
