// Reads signed 16-bit samples from standard input (a recording of the sound card's monitor) and
// prints the wall-clock time, in nanoseconds since the epoch, at which the first audible sample
// arrived; then exits. Used to time every player the same way.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main() {
  constexpr int kThreshold = 300;  // well above dither, far below a tone at any usual volume
  std::int16_t samples[256];
  std::size_t count = 0;
  while ((count = std::fread(samples, sizeof samples[0], 256, stdin)) > 0) {
    for (std::size_t i = 0; i < count; ++i) {
      if (std::abs(samples[i]) > kThreshold) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("%lld\n", static_cast<long long>(
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        return 0;
      }
    }
  }
  return 1;
}
