#include <gtest/gtest.h>

#include "recording/StreamRecorder.h"
#include "tests/recording/RecordingHarness.h"

namespace recording_test {
namespace {

struct OggCase {
  const char* what;
  std::string codec;  // ffmpeg's options
  std::string content_type;
  std::string extension;
};

void PrintTo(const OggCase& c, std::ostream* out) { *out << c.what; }

// Three chained logical streams, as a station changes its title in Ogg.
struct Chain {
  std::vector<std::string> parts;
  std::vector<std::filesystem::path> files;
  std::string bytes;
};

Chain MakeChain(const std::filesystem::path& dir, const OggCase& c) {
  const char* titles[] = {"One", "Two", "Three"};
  const double seconds[] = {2, 3, 2};
  Chain chain;
  for (int i = 0; i < 3; ++i) {
    const std::string name = std::string("part") + titles[i];
    chain.parts.push_back(MakeStream(dir, name, seconds[i],
                                     c.codec + " -serial_offset " + std::to_string(100 * (i + 1)) +
                                         " -metadata artist=Band -metadata title=" + titles[i] +
                                         " -page_duration 100000 -f ogg",  // pages of 0.1 s, as stations send
                                     // Noise, so that a stream has many pages.
                                     "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000"));
    chain.files.push_back(dir / name);
    chain.bytes += chain.parts.back();
  }
  return chain;
}

recording::RecorderSettings SettingsWhileOnePlays(const std::filesystem::path& folder) {
  recording::RecorderSettings settings = Settings(folder);
  settings.title = "Band - One";
  return settings;
}

class OggRecording : public testing::TestWithParam<OggCase> {};

TEST_P(OggRecording, EachChainedStreamIsATrackWithItsHeadersAndTags) {
  const OggCase& c = GetParam();
  TempDir dir;
  const Chain chain = MakeChain(dir.path(), c);
  const std::filesystem::path folder = dir.path() / "Test FM";

  // A title from outside names nothing in Ogg: the comments do.
  const Result result =
      Record(SettingsWhileOnePlays(folder), c.content_type, chain.bytes, {{chain.parts[0].size() / 2, "Ignored - Title"}});

  EXPECT_EQ(result.failure, "");
  const std::vector<std::string> names = {"Band - One (partial)" + c.extension, "Band - Two" + c.extension,
                                          "Band - Three (partial)" + c.extension};
  ASSERT_EQ(result.tracks.size(), names.size());
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Names(folder), sorted);
  const char* titles[] = {"One", "Two", "Three"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(result.tracks[i], folder / names[i]);
    EXPECT_EQ(DecodeErrors(result.tracks[i]), "");
    EXPECT_NEAR(Duration(result.tracks[i]), Duration(chain.files[i]), 0.03);
    std::map<std::string, std::string> tags = Tags(result.tracks[i]);
    EXPECT_EQ(tags["title"], titles[i]);
    EXPECT_EQ(tags["artist"], "Band");
    EXPECT_EQ(tags["album"], "Test FM");
    EXPECT_EQ(tags["date"], "2026-05-04");
    EXPECT_NE(tags["encoder"], "");  // the comments that are not the track's stay
  }
}

TEST_P(OggRecording, JoinedMidStreamWritesTheHeadersSeenBefore) {
  const OggCase& c = GetParam();
  TempDir dir;
  const Chain chain = MakeChain(dir.path(), c);
  const std::filesystem::path folder = dir.path() / "Test FM";
  recording::RecorderSettings settings = SettingsWhileOnePlays(folder);
  const std::size_t join = chain.parts[0].size() / 2 + 11;
  const std::vector<Packet> packets = Packets(chain.files[0]);
  // What the tap keeps of the response's start: its header pages, up to the first audio page.
  settings.ogg_headers = chain.parts[0].substr(0, static_cast<std::size_t>(packets.front().pos));

  const Result result = Record(settings, c.content_type, chain.bytes.substr(join), {});

  EXPECT_EQ(result.failure, "");
  ASSERT_EQ(result.tracks.size(), 3u);
  EXPECT_EQ(result.tracks[0], folder / ("Band - One (partial)" + c.extension));
  EXPECT_EQ(DecodeErrors(result.tracks[0]), "");
  double rest = 0;
  for (const Packet& packet : packets) {
    if (packet.pos >= static_cast<long long>(join)) rest += packet.duration;
  }
  // The pages keep their granule positions, so the file's own duration counts from the stream's
  // start; what it decodes to is the audio from the join.
  EXPECT_NEAR(DecodedSeconds(result.tracks[0]), rest, 0.03);
  EXPECT_EQ(Tags(result.tracks[0])["title"], "One");
}

TEST_P(OggRecording, AReconnectThatRepeatsTheHeadersGoesOnInTheSameTrack) {
  const OggCase& c = GetParam();
  TempDir dir;
  const Chain chain = MakeChain(dir.path(), c);
  const std::filesystem::path folder = dir.path() / "Test FM";
  // The connection drops in the middle of the second stream; the new one starts, as a server
  // does, with that stream's header pages and goes on some pages later.
  const std::size_t second = chain.parts[0].size();
  const std::size_t headers = static_cast<std::size_t>(Packets(chain.files[1]).front().pos);
  const std::size_t drop = second + chain.parts[1].size() / 3 + 7;
  const std::string fed = chain.bytes.substr(0, drop) + chain.parts[1].substr(0, headers) +
                          chain.bytes.substr(drop + chain.parts[1].size() / 4);

  const Result result = Record(SettingsWhileOnePlays(folder), c.content_type, fed, {{drop, "", drop}});

  EXPECT_EQ(result.failure, "");
  ASSERT_EQ(result.tracks.size(), 3u);
  EXPECT_EQ(result.tracks[1], folder / ("Band - Two" + c.extension));
  EXPECT_EQ(DecodeErrors(result.tracks[1]), "");
  // A quarter of the stream is lost, and the pages the seam cuts short.
  const double whole = DecodedSeconds(chain.files[1]);
  EXPECT_LT(DecodedSeconds(result.tracks[1]), whole * 0.8);
  EXPECT_GT(DecodedSeconds(result.tracks[1]), whole * 0.6);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, OggRecording,
    testing::Values(OggCase{"vorbis", "-c:a libvorbis -b:a 96k", "application/ogg", ".ogg"},
                    OggCase{"opus", "-c:a libopus -b:a 64k", "audio/ogg", ".opus"}),
    [](const testing::TestParamInfo<OggCase>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace recording_test
