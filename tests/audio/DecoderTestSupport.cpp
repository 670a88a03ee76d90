/*
 * Builds the inputs and the measures that decoder tests compare with. Encoded bytes come from a
 * stored fixture or a tone that the ffmpeg command line encodes on the spot; DecodeAll turns a
 * decoder's output into interleaved 16-bit stereo, which the two SNR functions score. Both score
 * only the middle half, where start and end effects of a codec do not reach.
 */
#include "tests/audio/DecoderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string ReadAudioFixture(const std::string& name) {
  std::ifstream file(std::string(AWC_FIXTURES_DIR) + "/audio/" + name, std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error.
  return {std::istreambuf_iterator<char>(file), {}};
}

const audio::DecoderModule& Ffmpeg() {
  static const auto module = audio::DecoderModule::LoadFrom({AWC_AUDIO_DECODER_MODULE});
  return *module;
}

std::string EncodedTone(const std::string& name, const std::string& options, double seconds) {
  const std::string folder = AWC_BINARY_DIR "/test-runtime/audio_unit_tests";
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/" + name;
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100 "
      "-f lavfi -i sine=frequency=660:sample_rate=44100 -filter_complex amerge=inputs=2 -t " +
      std::to_string(seconds) + " " + options + " " + file;
  // A failed run marks the test as failed but does not stop it, so the caller still gets whatever
  // the file holds.
  EXPECT_EQ(std::system(make.c_str()), 0);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::int16_t> DecodeAll(audio::Decoder& decoder) {
  std::vector<std::int16_t> pcm;
  EXPECT_TRUE(decoder.Open());
  while (decoder.DecodeNext(pcm)) {
  }
  return pcm;
}

// Fits y = a*sin + b*cos by least squares, so neither the phase nor the level of the tone has to
// be known. What the fit leaves over counts as noise.
double ToneSnrDb(const std::vector<std::int16_t>& pcm, int rate, double hz) {
  const std::size_t frames = pcm.size() / 2;
  double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
  auto at = [rate, hz](std::size_t i) { return 2 * M_PI * hz * static_cast<double>(i) / rate; };
  for (std::size_t i = frames / 4; i < frames * 3 / 4; ++i) {
    const double s = std::sin(at(i)), c = std::cos(at(i)), y = pcm[2 * i];
    ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
  }
  // Solves a*ss + b*sc = ys and a*sc + b*cc = yc by Cramer's rule.
  const double det = ss * cc - sc * sc, a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double signal = 0, noise = 0;
  for (std::size_t i = frames / 4; i < frames * 3 / 4; ++i) {
    const double fit = a * std::sin(at(i)) + b * std::cos(at(i));
    signal += fit * fit;
    noise += (pcm[2 * i] - fit) * (pcm[2 * i] - fit);
  }
  return 10 * std::log10(signal / noise);
}

double AlignedSnrDb(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& reference,
                    int max_shift) {
  const auto frames = static_cast<long>(std::min(ours.size(), reference.size()) / 2);
  // The middle half of the reference, away from both ends' priming and flushing.
  const long begin = frames / 4, end = frames * 3 / 4;
  auto power = [&](long shift, long to) {
    double signal = 0, noise = 0;
    for (long i = 2 * begin; i < 2 * to; ++i) {
      const double want = reference[static_cast<std::size_t>(i)];
      // i counts samples, not frames, so the shift is doubled to keep left against left.
      const double got = ours[static_cast<std::size_t>(i + 2 * shift)];
      signal += want * want;
      noise += (got - want) * (got - want);
    }
    return std::pair{signal, noise};
  };
  // The shift is found on a short stretch, then measured on the whole middle.
  const long stretch = std::min(end, begin + 2048);
  long best_shift = 0;
  double least = -1;
  // The limits keep ours in range: with 8000 frames, begin is 2000 and end 6000, so shifts stop at
  // 2000 either way.
  for (long shift = -std::min<long>(max_shift, begin); shift <= std::min<long>(max_shift, frames - end);
       ++shift) {
    const double noise = power(shift, stretch).second;
    if (least < 0 || noise < least) least = noise, best_shift = shift;
  }
  const auto [signal, noise] = power(best_shift, end);
  // Identical samples leave no noise to divide by, so a fixed high score stands in.
  return noise == 0 ? 200.0 : 10 * std::log10(signal / noise);
}
