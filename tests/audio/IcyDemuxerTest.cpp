/*
 * Feeds a hand-built ICY stream to the demuxer and checks which bytes come out as audio and which
 * as metadata. FeedInPieces cuts the stream into pieces of a chosen size, so the same bytes can be
 * tried across different call boundaries. Interval parsing is checked on its own.
 */
#include <gtest/gtest.h>

#include "platform/audio/IcyDemuxer.h"

namespace {

// Four audio bytes, a title block, four audio bytes, no block, four audio bytes, a block of only
// padding (which must not wipe the title), two audio bytes.
std::string SampleStream() {
  std::string title = "StreamTitle='One';";
  // The length byte counts units of 16: the 18 characters are padded to 32, announced as 2.
  title.resize(32, '\0');
  return std::string("abcd") + static_cast<char>(2) + title + "efgh" + '\0' + "ijkl" + static_cast<char>(1) +
         std::string(16, '\0') + "mn";
}

struct Split {
  std::string audio;
  std::vector<audio::IcyMeta> metas;
};

// One demuxer takes all the pieces, so a block begun in one call must be finished in a later one;
// the last piece may be shorter.
Split FeedInPieces(const std::string& stream, std::size_t metaint, std::size_t piece) {
  audio::IcyDemuxer demuxer(metaint);
  Split out;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    std::size_t size = std::min(piece, stream.size() - at);
    demuxer.Feed(stream.data() + at, size, out.audio, out.metas);
  }
  return out;
}

TEST(IcyDemuxer, SeparatesAudioAndTitlesAndPlacesTheTitlesWhereverTheDataIsSplit) {
  for (std::size_t piece : {1u, 3u, 5u, 16u, 1000u}) {
    SCOPED_TRACE(piece);
    Split split = FeedInPieces(SampleStream(), 4, piece);
    EXPECT_EQ(split.audio, "abcdefghijklmn");
    // The 4 is the count of audio bytes before the title, not its offset in the raw stream.
    EXPECT_EQ(split.metas, (std::vector<audio::IcyMeta>{{4, "StreamTitle='One';"}}));
  }
}

TEST(IcyDemuxer, WithoutAnIntervalEveryByteIsAudio) {
  Split split = FeedInPieces(SampleStream(), 0, 7);
  EXPECT_EQ(split.audio, SampleStream());
  EXPECT_TRUE(split.metas.empty());
}

TEST(IcyDemuxer, ABlockCutShortByTheEndOfDataYieldsNothing) {
  // 255 announces 255 * 16 = 4080 bytes, but just 16 follow.
  std::string stream = std::string("abcd") + static_cast<char>(255) + "StreamTitle='cut";
  Split split = FeedInPieces(stream, 4, 1000);
  EXPECT_EQ(split.audio, "abcd");
  EXPECT_TRUE(split.metas.empty());
}

TEST(IcyDemuxer, ParsesOnlyPlausibleIntervals) {
  // Rejected text gives 0, the interval at which all bytes are audio. The largest value accepted
  // here is 2^31 - 1; surrounding spaces are allowed, trailing letters are not.
  const std::pair<const char*, std::size_t> cases[] = {
      {"16000", 16000},
      {" 8192 ", 8192},
      {"0", 0},
      {"", 0},
      {"-5", 0},
      {"12ab", 0},
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(audio::ParseMetaInterval(text), expected) << '"' << text << '"';
  }
}

}  // namespace
