// The engine against a real Icecast fed by ffmpeg (started by the audio_icecast fixture): codes
// of a good station, titles that change while it plays, what comes out of the speakers, and
// silence the moment a station is stopped or replaced.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "app/SleepTimer.h"
#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"
#include "tests/audio/IcecastServer.h"

namespace {

using H = AudioTestHarness;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment("audio_icecast_tests"));

bool HasTitle(const std::string& title) {
  for (const Notice& notice : H::Notices()) {
    if (notice.code == kAudioTitle && notice.text == title) return true;
  }
  return false;
}

// The last 300 ms captured.
// The last 0.3 s of output; empty until that much has come since the capture offset since, so that
// a tone still in the capture from before a Play is never taken for the new station's.
std::vector<std::int16_t> RecentOutput(std::uintmax_t since = 0) {
  constexpr std::uintmax_t kWindow = kBytesPerSecond * 3 / 10;
  const std::uintmax_t size = H::CaptureSize();
  if (size < since + kWindow) return {};
  return H::CaptureLeft(size - kWindow);
}

class IcecastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ReadServerFile("port").empty()) << "the audio_icecast fixture did not start";
    H::Engine().Stop();
    H::Notices().clear();
    H::OnNotice({});
  }
  void TearDown() override {
    H::OnNotice({});
    H::Engine().Stop();
  }

  // Plays mount until its tone is heard.
  void PlayUntilAudible(const std::string& mount, double frequency) {
    const std::uintmax_t before_play = H::CaptureSize();
    H::Engine().Play(MountUrl(mount));
    ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioStationName); }, kWaitMs)) << H::Trace(H::Notices());
    ASSERT_TRUE(H::PumpUntil(
        [&] { return std::abs(FrequencyOf(RecentOutput(before_play)) - frequency) < frequency * 0.03; },
        kWaitMs))
        << "heard " << FrequencyOf(RecentOutput()) << " Hz at RMS " << Rms(RecentOutput());
    EXPECT_GT(Rms(RecentOutput()), 1000.0);
  }
};

TEST_F(IcecastTest, AGoodStationReportsInOrderAndFollowsTitleChanges) {
  PlayUntilAudible("/tone.mp3", 440);
  const std::string start = H::Trace(H::Notices());
  EXPECT_TRUE(start.starts_with("0 8+ 2+ 3[Tone 440] 7[")) << start;  // the title the mount has now
  EXPECT_EQ(start.find("7["), start.rfind("7[")) << start;

  const std::string title = "Second Song " + std::to_string(::getpid());
  SetTitle("/tone.mp3", title);
  EXPECT_TRUE(H::PumpUntil([&] { return HasTitle(title); }, kWaitMs)) << H::Trace(H::Notices());
}

struct Format {
  const char* name;
  const char* mount;
  double frequency;
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const Format& c, std::ostream* os) { *os << c.name; }

class FormatTest : public IcecastTest, public ::testing::WithParamInterface<Format> {};

TEST_P(FormatTest, PlaysItsTone) { PlayUntilAudible(GetParam().mount, GetParam().frequency); }

INSTANTIATE_TEST_SUITE_P(Icecast, FormatTest,
                         ::testing::Values(Format{"Mp3", "/tone.mp3", 440}, Format{"Aac", "/tone.aac", 550},
                                           Format{"OggVorbis", "/tone.ogg", 660},
                                           Format{"OggOpus", "/tone.opus", 770}),
                         [](const ::testing::TestParamInfo<Format>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(IcecastTest, OggCommentChangesArriveAsTitles) {
  PlayUntilAudible("/tone.ogg", 660);
  const std::string title = "Ogg Song " + std::to_string(::getpid());
  SetTitle("/tone.ogg", title);
  // Ogg titles come with the audio they belong to, after the buffered seconds have played.
  EXPECT_TRUE(H::PumpUntil([&] { return HasTitle(title); }, kWaitMs)) << H::Trace(H::Notices());
}

TEST_F(IcecastTest, TheVolumeScalesWhatIsHeard) {
  PlayUntilAudible("/tone.mp3", 440);
  const double full = Rms(RecentOutput());
  for (const auto& [level, share] : {std::pair{50, 0.5}, std::pair{0, 0.0}, std::pair{100, 1.0}}) {
    H::Engine().SetVolume(level);
    H::Pump(400);  // what was captured before the change has scrolled out of the window
    EXPECT_NEAR(Rms(RecentOutput()), full * share, full * 0.05) << "volume " << level;
  }
}

// The sleep timer's fade, given to the engine second by second as the window's ticks give it: what
// is heard falls at every step and is silence at the end.
TEST_F(IcecastTest, TheSleepTimersFadeFallsToSilence) {
  PlayUntilAudible("/tone.mp3", 440);
  constexpr int kPosition = 100;
  H::Engine().SetVolume(kPosition);
  H::Pump(400);
  const double full = Rms(RecentOutput());
  auto now = std::chrono::steady_clock::now();
  TSleepTimer timer([&now] { return now; });
  timer.Choose(15);
  now += std::chrono::minutes(15) - TSleepTimer::kFadeLength;
  std::vector<double> heard;
  while (!timer.Due()) {
    now += std::chrono::seconds(1);
    H::Engine().SetVolume(timer.FadeLevel(kPosition));
    H::Pump(400);  // what was captured before the step has scrolled out of the window
    heard.push_back(Rms(RecentOutput()));
  }
  ASSERT_EQ(heard.size(), 10u);
  for (std::size_t i = 1; i < heard.size(); ++i) {
    EXPECT_LT(heard[i], heard[i - 1]) << "step " << i << " of " << ::testing::PrintToString(heard);
  }
  EXPECT_LT(heard.front(), full);
  EXPECT_EQ(heard.back(), 0.0) << ::testing::PrintToString(heard);
  H::Engine().SetVolume(kPosition);
}

// The device opens only once the station has sound for it, and plays that sound first: no buffer
// of silence stands ahead of it, and none is sent while the station connects and buffers.
TEST_F(IcecastTest, TheDeviceOpensWithTheStationsFirstSound) {
  ASSERT_TRUE(H::PumpUntil([] { return !H::DeviceOpen(); }, kWaitMs));
  bool open_before_playing = false;
  H::OnNotice([&](const Notice&) { open_before_playing = open_before_playing || H::DeviceOpen(); });
  const std::uintmax_t started_at = H::CaptureSize();
  H::Engine().Play(MountUrl("/tone.mp3"));
  ASSERT_TRUE(H::PumpUntil([] { return H::DeviceOpen(); }, kWaitMs));
  ASSERT_TRUE(H::PumpUntil([&] { return H::CaptureSize() > started_at + kBytesPerSecond / 4; }, kWaitMs));
  EXPECT_FALSE(open_before_playing) << H::Trace(H::Notices());
  const std::vector<std::int16_t> played = H::CaptureLeft(started_at);
  const auto first_sound =
      std::find_if(played.begin(), played.end(), [](std::int16_t s) { return std::abs(s) > 300; });
  // A decoder joining mid-stream fades in over a few milliseconds; a device buffer is 1024 frames.
  EXPECT_LT(first_sound - played.begin(), 1024) << "frames of silence before the station";
}

// Stopped, the program leaves the sound server no stream of its own: nothing keeps the card awake.
TEST_F(IcecastTest, StopSilencesAtOnceClosesTheDeviceAndSendsNothingMore) {
  PlayUntilAudible("/tone.mp3", 440);
  ASSERT_TRUE(H::DeviceOpen());
  H::Engine().Stop();
  const std::uintmax_t stopped_at = H::CaptureSize();
  const std::size_t seen = H::Notices().size();
  ASSERT_TRUE(H::PumpUntil([] { return !H::DeviceOpen(); }, kWaitMs));
  H::Pump(500);
  EXPECT_FALSE(H::DeviceOpen());
  EXPECT_EQ(Rms(H::CaptureLeft(stopped_at + kDeviceSlackBytes)), 0.0);
  EXPECT_EQ(H::Notices().size(), seen);
}

TEST_F(IcecastTest, PlayWhilePlayingSilencesTheOldStationBeforeTheNewOneConnects) {
  PlayUntilAudible("/tone.mp3", 440);
  std::uintmax_t connecting_at = 0;
  H::OnNotice([&](const Notice& notice) {
    if (notice.code == kAudioConnecting) connecting_at = H::CaptureSize();
  });
  H::Notices().clear();
  PlayUntilAudible("/tone.aac", 550);
  ASSERT_GT(connecting_at, 0u);
  // From code 0 on: silence, then the new station only. Nothing of the old one.
  std::vector<std::int16_t> after = H::CaptureLeft(connecting_at + kDeviceSlackBytes);
  auto first_sound = std::find_if(after.begin(), after.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(first_sound, after.end());
  std::vector<std::int16_t> heard(first_sound, after.end());
  EXPECT_NEAR(FrequencyOf(heard), 550, 550 * 0.03);
  EXPECT_EQ(H::Trace(H::Notices()).substr(0, 2), "0 ");
}

// A server restarted under its listener (its own Icecast, so that the other tests keep theirs):
// the station comes back by itself, the buffer bridging what it can.
TEST_F(IcecastTest, AStationComesBackByItselfAfterItsServerRestarts) {
  OwnIcecast server("-restart");
  ASSERT_TRUE(server.Started());
  H::Engine().Play(MountUrl("/tone.mp3", server.Dir()));
  auto hears_the_tone = [] {
    std::uintmax_t size = H::CaptureSize();
    std::vector<std::int16_t> second = H::CaptureLeft(size > kBytesPerSecond ? size - kBytesPerSecond : 0);
    return second.size() >= kSampleRate && std::abs(FrequencyOf(second) - 440) < 15 &&
           LongestSilenceMs(second) < 5;
  };
  ASSERT_TRUE(H::PumpUntil([&] { return H::Has(kAudioStationName) && hears_the_tone(); }, kWaitMs))
      << H::Trace(H::Notices());
  const std::size_t before = H::Notices().size();
  const std::uintmax_t restart_at = H::CaptureSize();

  ASSERT_TRUE(server.Restart());
  auto told_since = [&] {
    return H::Trace(
        std::vector<Notice>(H::Notices().begin() + static_cast<std::ptrdiff_t>(before), H::Notices().end()));
  };
  // Back to the tone, and the window either saw nothing (the buffer bridged the restart) or the
  // refill and then the station again.
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        const std::string told = told_since();
        return hears_the_tone() && (told.empty() || told == "2+ 3[Tone 440]" || told == "2+ 3[Tone 440] 7[]");
      },
      kWaitMs * 2))
      << told_since();
  std::printf("Icecast restart: told \"%s\", longest silence %.1f ms\n", told_since().c_str(),
              LongestSilenceMs(H::CaptureLeft(restart_at)));
}

// Playlists on another server naming the Icecast's mounts, and the Icecast's own: each plays its
// first entry that plays.
struct PlaylistCase {
  const char* name;
  std::function<std::string(FaultServer& server)> address;
  double frequency;
};
void PrintTo(const PlaylistCase& value, std::ostream* out) { *out << value.name; }

class PlaylistTest : public IcecastTest, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(PlaylistTest, PlaysTheFirstEntryThatPlays) {
  FaultServer server;
  const std::string address = GetParam().address(server);
  const std::uintmax_t before_play = H::CaptureSize();
  H::Engine().Play(address);
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioStationName); }, kWaitMs)) << H::Trace(H::Notices());
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        return std::abs(FrequencyOf(RecentOutput(before_play)) - GetParam().frequency) <
               GetParam().frequency * 0.03;
      },
      kWaitMs))
      << "heard " << FrequencyOf(RecentOutput()) << " Hz";
  EXPECT_TRUE(H::Trace(H::Notices()).starts_with("0 8+ 2+ 3[Tone ")) << H::Trace(H::Notices());
}

INSTANTIATE_TEST_SUITE_P(
    Icecast, PlaylistTest,
    ::testing::Values(PlaylistCase{"IcecastsOwnM3u", [](FaultServer&) { return MountUrl("/tone.ogg.m3u"); },
                                   660},
                      PlaylistCase{"PlsPastADeadEntry",
                                   [](FaultServer& server) {
                                     server.AddFile("/radio.pls", "audio/x-scpls",
                                                    "[playlist]\nNumberOfEntries=2\nFile1=http://127.0.0.1:" +
                                                        std::to_string(FaultServer::UnusedPort()) +
                                                        "/gone\nFile2=" + MountUrl("/tone.aac") + "\n");
                                     return server.Url("/radio.pls");
                                   },
                                   550},
                      PlaylistCase{"M3uKnownByItsText",
                                   [](FaultServer& server) {
                                     server.AddFile(
                                         "/radio", "application/octet-stream",
                                         "#EXTM3U\n#EXTINF:-1,Tone\n" + MountUrl("/tone.mp3") + "\n");
                                     return server.Url("/radio");
                                   },
                                   440}),
    [](const ::testing::TestParamInfo<PlaylistCase>& param) { return std::string(param.param.name); });

}  // namespace
