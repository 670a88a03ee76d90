// HLS stations: a live HLS audio stream made by ffmpeg (MPEG-TS or fragmented MP4 segments),
// served on 127.0.0.1, directly and behind a master playlist; it plays, its fill level climbs as
// at the start of any station, and Stop leaves nothing running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"

namespace {

using H = AudioTestHarness;

constexpr int kLiveWaitMs = 20000;  // ffmpeg writes its first segments in real time

// ffmpeg writing a live HLS stream of a 440 Hz tone into a folder of its own.
class LiveHls {
 public:
  LiveHls(const std::string& name, const std::vector<std::string>& segment_options)
      : folder_(AWC_BINARY_DIR "/test-runtime/audio_fault_tests/" + name) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::istringstream command(
        "ffmpeg -nostdin -hide_banner -loglevel error -re -f lavfi -i sine=frequency=440:sample_rate=44100 "
        "-ac 2 -c:a aac -b:a 128k -f hls -hls_time 1 -hls_list_size 6 -hls_flags delete_segments");
    std::vector<std::string> args{std::istream_iterator<std::string>(command), {}};
    args.insert(args.end(), segment_options.begin(), segment_options.end());
    args.push_back(folder_ + "/live.m3u8");
    pid_ = fork();
    if (pid_ == 0) {
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp("ffmpeg", argv.data());
      _exit(127);
    }
  }
  ~LiveHls() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Folder() const { return folder_; }
  // The live playlist lists at least count segments.
  bool HasSegments(int count) const {
    std::ifstream in(folder_ + "/live.m3u8");
    std::stringstream text;
    text << in.rdbuf();
    int segments = 0;
    for (std::size_t at = text.str().find("#EXTINF"); at != std::string::npos;
         at = text.str().find("#EXTINF", at + 1))
      ++segments;
    return segments >= count;
  }

 private:
  std::string folder_;
  pid_t pid_ = -1;
};

struct HlsCase {
  const char* name;
  std::vector<std::string> segment_options;
  bool behind_master;  // the station's address is a master playlist naming the live one
};
void PrintTo(const HlsCase& value, std::ostream* out) { *out << value.name; }

class HlsTest : public EngineTest, public ::testing::WithParamInterface<HlsCase> {};

TEST_P(HlsTest, PlaysTheLiveStream) {
  const HlsCase& hls = GetParam();
  LiveHls live(hls.name, hls.segment_options);
  FaultServer server;
  server.AddFolder("/hls", live.Folder());
  server.AddFile("/master.m3u8", "application/vnd.apple.mpegurl",
                 "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=140000,CODECS=\"mp4a.40.2\"\nhls/live.m3u8\n");
  ASSERT_TRUE(H::PumpUntil([&] { return live.HasSegments(3); }, kLiveWaitMs))
      << "ffmpeg wrote no live playlist";

  H::Engine().Play(server.Url(hls.behind_master ? "/master.m3u8" : "/hls/live.m3u8"));
  const std::uintmax_t started_at = H::CaptureSize();
  auto recent = [] {
    std::uintmax_t size = H::CaptureSize();
    return H::CaptureLeft(size > kBytesPerSecond ? size - kBytesPerSecond : 0);
  };
  // A full second of the tone, segment after segment without a gap between them.
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        std::vector<std::int16_t> second = recent();
        return std::abs(FrequencyOf(second) - 440) < 15 && Rms(second) > 1000 && LongestSilenceMs(second) < 5;
      },
      kLiveWaitMs))
      << H::Trace(H::Notices()) << ", heard " << FrequencyOf(recent()) << " Hz at RMS " << Rms(recent())
      << ", silent for " << LongestSilenceMs(recent()) << " ms";
  // Playing on across the segments that ffmpeg adds meanwhile.
  ASSERT_TRUE(H::PumpUntil([&] { return H::CaptureSize() > started_at + kBytesPerSecond * 4; }, kLiveWaitMs));
  const std::vector<std::int16_t> heard = H::CaptureLeft(started_at);
  auto first_sound = std::find_if(heard.begin(), heard.end(), [](std::int16_t s) { return s != 0; });
  // The encoder's first frame decodes to near silence (its priming): counted from 0.1 s on.
  ASSERT_GT(heard.end() - first_sound, kSampleRate / 10);
  first_sound += kSampleRate / 10;
  EXPECT_LT(LongestSilenceMs(std::vector<std::int16_t>(first_sound, heard.end())), 5.0);
  EXPECT_TRUE(H::Trace(H::Notices()).starts_with("0 2+")) << H::Trace(H::Notices());
  std::vector<unsigned> levels;
  for (const Notice& notice : H::Notices()) {
    if (notice.code == kAudioBuffering) levels.push_back(static_cast<unsigned>(std::stoul(notice.text)));
  }
  ASSERT_FALSE(levels.empty());
  EXPECT_GE(levels.back(), 76u);
  EXPECT_LE(levels.back(), 100u);
  EXPECT_FALSE(H::Has(kAudioFailed));
}

INSTANTIATE_TEST_SUITE_P(
    Ffmpeg, HlsTest,
    ::testing::Values(HlsCase{"TransportStreamSegments", {}, false},
                      HlsCase{"FragmentedMp4Segments", {"-hls_segment_type", "fmp4"}, false},
                      HlsCase{"BehindAMasterPlaylist", {}, true}),
    [](const ::testing::TestParamInfo<HlsCase>& param) { return std::string(param.param.name); });

// An ID3v2.4 tag holding only a title, as HLS packed audio puts in front of each segment.
std::string Id3Title(const std::string& title) {
  auto syncsafe = [](std::size_t n) {
    return std::string{static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
                       static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
  };
  const std::string text = '\x03' + title;  // UTF-8
  const std::string frame = "TIT2" + syncsafe(text.size()) + std::string(2, '\0') + text;
  return "ID3" + std::string{'\x04', '\0', '\0'} + syncsafe(frame.size()) + frame;
}

class HlsTitleTest : public EngineTest {};

// Packed ADTS segments, each with its own title: every title arrives, in order, and the end of a
// complete playlist ends the station.
TEST_F(HlsTitleTest, Id3TitlesOfPackedAudioArriveAsTitleChanges) {
  const std::string folder = AWC_BINARY_DIR "/test-runtime/audio_fault_tests/PackedAudio";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string make =
      "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i sine=frequency=440:sample_rate=44100 "
      "-t 6 -ac 2 -c:a aac -b:a 128k -f segment -segment_time 1 -segment_format adts " +
      folder + "/raw%d.aac";
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
  int segments = 0;
  for (; std::filesystem::exists(folder + "/raw" + std::to_string(segments) + ".aac"); ++segments) {
    std::ifstream raw(folder + "/raw" + std::to_string(segments) + ".aac", std::ios::binary);
    std::ofstream segment(folder + "/seg" + std::to_string(segments) + ".aac", std::ios::binary);
    segment << Id3Title("Song " + std::to_string(segments)) << raw.rdbuf();
    playlist += "#EXTINF:1.0,\nseg" + std::to_string(segments) + ".aac\n";
  }
  ASSERT_GE(segments, 5);
  std::ofstream(folder + "/packed.m3u8") << playlist << "#EXT-X-ENDLIST\n";
  FaultServer server;
  server.AddFolder("/hls", folder);

  H::Engine().Play(server.Url("/hls/packed.m3u8"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kLiveWaitMs)) << H::Trace(H::Notices());
  std::string titles;
  for (int i = 0; i < segments; ++i) titles += " 7[Song " + std::to_string(i) + "]";
  EXPECT_EQ(H::Trace(H::Notices()), "0 2+" + titles + " 1");
}

}  // namespace
