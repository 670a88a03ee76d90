// The MP3 decoder against FFmpeg's on the same bytes: the same sound at every output rate, the
// same title from a leading ID3 tag, the same answer on what is not MP3; and the choice of
// decoder by Content-Type and bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/audio/DecoderChoice.h"
#include "platform/audio/DecoderModule.h"
#include "platform/audio/Mp3Decoder.h"
#include "tests/audio/DecoderTestSupport.h"

namespace {

using audio::DecoderKind;

std::string Syncsafe(std::size_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
          static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// An ID3v2.4 tag with UTF-8 text frames, as a stream may begin with.
std::string Id3Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  for (const auto& [id, value] : frames) {
    const std::string text = '\x03' + value;
    body += id + Syncsafe(text.size()) + std::string(2, '\0') + text;
  }
  return "ID3" + std::string{'\x04', '\0', '\0'} + Syncsafe(body.size()) + body;
}

struct Decoded {
  std::vector<std::int16_t> pcm;
  std::vector<std::string> titles;
};

Decoded DecodeAll(DecoderKind kind, const std::string& bytes, int out_rate) {
  Decoded decoded;
  auto on_title = [&decoded](const std::string& title) { decoded.titles.push_back(title); };
  std::unique_ptr<audio::Decoder> decoder =
      kind == DecoderKind::kMp3
          ? std::make_unique<audio::Mp3Decoder>(audio::ReaderOf(bytes), out_rate, on_title)
          : Ffmpeg().Create({audio::ReaderOf(bytes), "audio/mpeg", out_rate, on_title});
  EXPECT_TRUE(decoder->Open());
  while (decoder->DecodeNext(decoded.pcm)) {
  }
  return decoded;
}

class Mp3DecoderRateTest : public ::testing::TestWithParam<int> {};

// The fixture is 44.1 kHz: the same rate, a resampled one up and one down.
TEST_P(Mp3DecoderRateTest, GivesTheSoundFfmpegGivesAtEveryOutputRate) {
  const int rate = GetParam();
  const std::string mp3 = ReadAudioFixture("tone440.mp3");
  const Decoded ours = DecodeAll(DecoderKind::kMp3, mp3, rate);
  const Decoded theirs = DecodeAll(DecoderKind::kFfmpeg, mp3, rate);
  ASSERT_GT(theirs.pcm.size(), static_cast<std::size_t>(rate));  // more than half a second of stereo
  EXPECT_NEAR(static_cast<double>(ours.pcm.size()), static_cast<double>(theirs.pcm.size()),
              theirs.pcm.size() * 0.002);
  EXPECT_GT(ToneSnrDb(ours.pcm, rate), 60.0);
  EXPECT_GT(ToneSnrDb(theirs.pcm, rate), 60.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, Mp3DecoderRateTest, ::testing::Values(44100, 48000, 32000));

TEST(Mp3DecoderTest, ALeadingId3TagGivesTheTitleFfmpegGives) {
  const struct {
    std::vector<std::pair<std::string, std::string>> frames;
    std::vector<std::string> titles;
  } cases[] = {
      {{{"TPE1", "Caf\xc3\xa9 Band"}, {"TIT2", "First Song"}}, {"Caf\xc3\xa9 Band - First Song"}},
      {{{"TIT2", "Only A Title"}}, {"Only A Title"}},
      {{{"TALB", "No Title Here"}}, {}},
  };
  const std::string mp3 = ReadAudioFixture("tone440.mp3");
  for (const auto& c : cases) {
    const std::string tagged = Id3Tag(c.frames) + mp3;
    EXPECT_EQ(DecodeAll(DecoderKind::kMp3, tagged, 44100).titles, c.titles);
    EXPECT_EQ(DecodeAll(DecoderKind::kFfmpeg, tagged, 44100).titles, c.titles);
  }
}

// A live stream loses bytes: the decoder finds the next frame and plays on.
TEST(Mp3DecoderTest, PlaysOnAfterJunkInTheMiddle) {
  const std::string mp3 = ReadAudioFixture("tone440.mp3");
  const std::string damaged =
      mp3.substr(0, mp3.size() / 2 + 101) + std::string(3000, '\x5a') + mp3.substr(mp3.size() / 2);
  const std::size_t whole = DecodeAll(DecoderKind::kMp3, mp3, 44100).pcm.size();
  EXPECT_GT(DecodeAll(DecoderKind::kMp3, damaged, 44100).pcm.size(), whole * 9 / 10);
}

// Joined in the middle, the first frames lack the bit reservoir: the first samples given are
// already sound, not frames of zeros before it.
TEST(Mp3DecoderTest, JoinedMidStreamTheFirstFrameGivenIsSound) {
  const std::string mp3 = ReadAudioFixture("tone440.mp3");
  for (const std::size_t offset : {mp3.size() / 3, mp3.size() / 2 + 101}) {
    const std::string joined = mp3.substr(offset);
    audio::Mp3Decoder decoder(audio::ReaderOf(joined), 44100);
    ASSERT_TRUE(decoder.Open());
    std::vector<std::int16_t> pcm;
    ASSERT_TRUE(decoder.DecodeNext(pcm));
    EXPECT_GT(*std::max_element(pcm.begin(), pcm.end()), 300) << "joined at byte " << offset;
  }
}

TEST(Mp3DecoderTest, RecognizesMp3AndNothingElse) {
  const std::string mp3 = ReadAudioFixture("tone440.mp3");
  EXPECT_TRUE(audio::Mp3Decoder::Recognizes(mp3.substr(0, 8192)));
  EXPECT_TRUE(audio::Mp3Decoder::Recognizes(mp3.substr(1000, 8192)));  // begins within a frame
  std::string text;
  while (text.size() < 8192) text += "This is not audio, only words in a row. ";
  for (const std::string& bytes : {std::string(8192, 'x'), std::string(8192, '\0'), text, std::string()}) {
    EXPECT_FALSE(audio::Mp3Decoder::Recognizes(bytes));
  }
}

TEST(DecoderChoiceTest, Mp3ByItsTypeAndBytesGoesToTheMp3Decoder) {
  const std::string mp3 = ReadAudioFixture("tone440.mp3").substr(0, 8192);
  EXPECT_EQ(audio::RecognizeStream(mp3, "audio/mpeg"), DecoderKind::kMp3);
  EXPECT_EQ(audio::RecognizeStream(mp3, " Audio/MP3; charset=x"), DecoderKind::kMp3);
  // A type that names no MP3 is FFmpeg's to probe, as before.
  EXPECT_EQ(audio::RecognizeStream(mp3, ""), DecoderKind::kFfmpeg);
  EXPECT_EQ(audio::RecognizeStream(mp3, "application/octet-stream"), DecoderKind::kFfmpeg);
  std::string text;
  while (text.size() < 8192) text += "This is not audio, only words in a row. ";
  EXPECT_EQ(audio::RecognizeStream(text, "audio/mpeg"), std::nullopt);
}

// Other audio sent as audio/mpeg gets the answer FFmpeg alone gave: MPEG audio of another layer
// plays, AAC and Vorbis do not.
TEST(DecoderChoiceTest, OtherAudioLabelledMp3GetsTheAnswerFfmpegGave) {
  const struct {
    const char* name;
    std::string options;
    std::optional<DecoderKind> kind;
  } cases[] = {
      {"tone.mp2", "-c:a mp2 -f mp2", DecoderKind::kMp3},
      {"tone.aac", "-c:a aac -f adts", std::nullopt},
      {"tone.ogg", "-c:a libvorbis -f ogg", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string bytes = EncodedTone(c.name, c.options).substr(0, 8192);
    EXPECT_EQ(Ffmpeg().Recognizes(bytes, "audio/mpeg"), c.kind.has_value()) << c.name;
    EXPECT_EQ(audio::RecognizeStream(bytes, "audio/mpeg"), c.kind) << c.name;
  }
}

// A Vorbis stream in which libmpg123, searching on, finds two MP3 frame headers in a row.
TEST(DecoderChoiceTest, AnOggStreamLabelledMp3IsNotTakenForMp3ByAChanceSync) {
  const std::string bytes = ReadAudioFixture("vorbis-with-false-mp3-sync.ogg");
  ASSERT_TRUE(bytes.starts_with("OggS"));
  EXPECT_FALSE(audio::Mp3Decoder::Recognizes(bytes));
  EXPECT_EQ(audio::RecognizeStream(bytes, "audio/mpeg"), std::nullopt);
}

// ADTS AAC goes to AAC's decoder by its type and, under a type that names no other decoder's
// format, by its bytes; what AAC's decoder cannot make out is FFmpeg's to try.
TEST(DecoderChoiceTest, AdtsByItsTypeOrBytesGoesToTheAacDecoder) {
  const std::string aac = EncodedTone("choice.aac", "-c:a aac -f adts").substr(0, 8192);
  const std::string ogg = EncodedTone("choice.ogg", "-c:a libvorbis -f ogg").substr(0, 8192);
  const std::string mp3 = ReadAudioFixture("tone440.mp3").substr(0, 8192);
  const struct {
    const std::string& bytes;
    const char* type;
    std::optional<DecoderKind> kind;
  } cases[] = {
      {aac, "audio/aac", DecoderKind::kAac},
      {aac, "audio/aacp", DecoderKind::kAac},
      {aac, " Audio/X-AAC; charset=x", DecoderKind::kAac},
      {aac, "", DecoderKind::kAac},
      {aac, "application/octet-stream", DecoderKind::kAac},
      {ogg, "application/ogg", DecoderKind::kFfmpeg},
      {mp3, "", DecoderKind::kFfmpeg},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::RecognizeStream(c.bytes, c.type), c.kind) << c.type;
}

TEST(DecoderChoiceTest, ALaterResponseKeepsTheLibraryDecoderOnlyWhileItIsOfItsFormat) {
  const struct {
    DecoderKind stream_kind;
    const char* type;
    DecoderKind kind;
  } cases[] = {
      {DecoderKind::kMp3, "audio/mpeg", DecoderKind::kMp3},
      {DecoderKind::kMp3, "audio/aac", DecoderKind::kFfmpeg},
      {DecoderKind::kMp3, "", DecoderKind::kFfmpeg},
      {DecoderKind::kAac, "audio/aacp", DecoderKind::kAac},
      {DecoderKind::kAac, "audio/mpeg", DecoderKind::kFfmpeg},
      {DecoderKind::kAac, "", DecoderKind::kFfmpeg},
      {DecoderKind::kFfmpeg, "audio/mpeg", DecoderKind::kFfmpeg},
      {DecoderKind::kFfmpeg, "audio/aac", DecoderKind::kFfmpeg},
  };
  for (const auto& c : cases) EXPECT_EQ(audio::DecoderForResponse(c.stream_kind, c.type), c.kind) << c.type;
}

TEST(DecoderChoiceTest, OnlyAResponseThatMayNeedFfmpegLoadsItEarly) {
  const std::pair<const char*, bool> cases[] = {
      {"audio/mpeg", false}, {"audio/x-mpeg", false}, {"audio/x-scpls", false},  {"audio/x-mpegurl", false},
      {"audio/aac", false},  {"audio/aacp", false},   {"application/ogg", true}, {"", true},
      {"video/mp2t", true},
  };
  for (const auto& [type, may] : cases) EXPECT_EQ(audio::MayNeedFfmpeg(type), may) << type;
}

}  // namespace
