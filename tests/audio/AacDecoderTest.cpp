// The AAC decoder against FFmpeg's on the same ADTS stream, made by ffmpeg: the same sound, each
// channel on its side, at the output's rate; a stream joined in the middle or damaged plays on;
// and only ADTS is taken for AAC.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/audio/AacDecoder.h"
#include "tests/audio/DecoderTestSupport.h"

namespace {

std::vector<std::int16_t> OursOf(const std::string& bytes, int out_rate) {
  audio::AacDecoder decoder(audio::ReaderOf(bytes), out_rate);
  return DecodeAll(decoder);
}

std::vector<std::int16_t> FfmpegsOf(const std::string& bytes, int out_rate) {
  std::unique_ptr<audio::Decoder> decoder =
      Ffmpeg().Create({audio::ReaderOf(bytes), "audio/aac", out_rate, {}});
  return DecodeAll(*decoder);
}

const std::string& Aac() {
  static const std::string bytes = EncodedTone("tone.aac", "-c:a aac -b:a 128k -f adts", 2);
  return bytes;
}

// pcm with its two channels swapped.
std::vector<std::int16_t> Swapped(const std::vector<std::int16_t>& pcm) {
  std::vector<std::int16_t> swapped(pcm.size());
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) swapped[i] = pcm[i + 1], swapped[i + 1] = pcm[i];
  return swapped;
}

// Both decoders compute the same transform from the same bitstream in floating point, so at
// the stream's own rate they differ by the rounding of a sample's last bit: at this tone's level
// (-18 dBFS) some 76 dB below it. 60 dB leaves room for another libfaad2's rounding, and still
// fails for a lost or repeated frame, a missing window overlap or swapped channels (each well
// under 20 dB).
TEST(AacDecoderTest, GivesTheSoundFfmpegGivesAtTheStreamsRate) {
  const std::vector<std::int16_t> ours = OursOf(Aac(), 44100);
  const std::vector<std::int16_t> theirs = FfmpegsOf(Aac(), 44100);
  ASSERT_GT(theirs.size(), 44100u * 2 * 3 / 2);
  EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(theirs.size()), 2048 * 2);
  EXPECT_GT(AlignedSnrDb(ours, theirs), 60.0);
  EXPECT_LT(AlignedSnrDb(Swapped(ours), theirs), 10.0);
}

class AacDecoderRateTest : public ::testing::TestWithParam<int> {};

// At another rate the two resample with different filters, so each is measured against the tone
// itself, which the encoder's own noise keeps some 34 dB above what is left: ours may lose no more
// than a decibel of that to FFmpeg's.
TEST_P(AacDecoderRateTest, ResamplesToTheOutputsRate) {
  const int rate = GetParam();
  const std::vector<std::int16_t> ours = OursOf(Aac(), rate);
  const std::vector<std::int16_t> theirs = FfmpegsOf(Aac(), rate);
  EXPECT_NEAR(static_cast<double>(ours.size()), static_cast<double>(theirs.size()), 2048 * 2);
  EXPECT_GT(ToneSnrDb(ours, rate, 440), ToneSnrDb(theirs, rate, 440) - 1);
  EXPECT_GT(ToneSnrDb(Swapped(ours), rate, 660), ToneSnrDb(Swapped(theirs), rate, 660) - 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, AacDecoderRateTest, ::testing::Values(48000, 32000));

// A mono stream plays on both sides at the same level.
TEST(AacDecoderTest, MonoPlaysOnBothSides) {
  const std::string mono = EncodedTone("mono.aac", "-ac 1 -c:a aac -f adts");
  const std::vector<std::int16_t> pcm = OursOf(mono, 44100);
  ASSERT_GT(pcm.size(), 44100u);
  for (std::size_t i = 0; i < pcm.size(); i += 2) ASSERT_EQ(pcm[i], pcm[i + 1]) << "at sample " << i;
  EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), 3000);
}

// Joined within a frame, and with junk in the middle, the decoder finds the next frame and plays on.
TEST(AacDecoderTest, PlaysOnFromTheNextFrame) {
  const std::string& aac = Aac();
  const std::size_t whole = OursOf(aac, 44100).size();
  const std::string joined = aac.substr(aac.size() / 3 + 5);
  EXPECT_GT(OursOf(joined, 44100).size(), whole * 6 / 10);
  const std::string damaged =
      aac.substr(0, aac.size() / 2 + 101) + std::string(3000, '\xff') + aac.substr(aac.size() / 2);
  EXPECT_GT(OursOf(damaged, 44100).size(), whole * 9 / 10);
}

TEST(AacDecoderTest, RecognizesAdtsAndNothingElse) {
  EXPECT_TRUE(audio::AacDecoder::Recognizes(Aac().substr(0, 8192)));
  EXPECT_TRUE(audio::AacDecoder::Recognizes(Aac().substr(1000, 8192)));  // begins within a frame
  std::string text;
  while (text.size() < 8192) text += "This is not audio, only words in a row. ";
  const std::string others[] = {
      ReadAudioFixture("tone440.mp3").substr(0, 8192),
      EncodedTone("other.mp2", "-c:a mp2 -f mp2").substr(0, 8192),
      ReadAudioFixture("vorbis-with-false-mp3-sync.ogg"),
      std::string(8192, '\xff'),
      std::string(8192, '\0'),
      text,
      std::string(),
  };
  for (const std::string& bytes : others) EXPECT_FALSE(audio::AacDecoder::Recognizes(bytes)) << bytes.size();
}

}  // namespace
