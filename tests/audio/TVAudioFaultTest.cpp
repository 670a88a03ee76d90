// The engine against a fault server of our own: every way a station can fail or misbehave gives
// the right codes, no hang and no thread left behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"

namespace {

using H = AudioTestHarness;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new HarnessEnvironment("audio_fault_tests", {{BASS_CONFIG_NET_TIMEOUT, kTestTimeoutMs}}));

class FaultTest : public EngineTest {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<FaultServer>(); }
  static void TearDownTestSuite() { server.reset(); }

  static std::unique_ptr<FaultServer> server;
};
std::unique_ptr<FaultServer> FaultTest::server;

struct StationCase {
  const char* name;
  std::string path;  // on the fault server; "refused" and "" are special
  std::string trace;
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const StationCase& c, std::ostream* os) { *os << c.name; }

std::string UrlFor(const std::string& path, const FaultServer& server) {
  if (path.empty()) return "";
  if (path == "refused") return "http://127.0.0.1:" + std::to_string(FaultServer::UnusedPort()) + "/tone";
  if (path == "file") return "file:///etc/hostname";
  return server.Url(path);
}

const std::string kPlaying = "0 8+ 2+ 3[ Fault Tone] 4[bitrate: 128]";
const std::string kFailed = "0 1";
// A failure with its cause in words before it.
std::string FailedBy(const std::string& cause) { return "0 9[" + cause + "] 1"; }

class StationTest : public FaultTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(StationTest, ReportsTheRightCodes) {
  const StationCase& station = GetParam();
  H::Engine().Play(UrlFor(station.path, *server));
  // The worker's last reports come together after the buffering (or are code 1); allow them all.
  ASSERT_TRUE(H::PumpUntil(
      [] { return H::Has(kAudioFailed) || H::Has(kAudioStationName) || H::Has(kAudioTitle); }, kWaitMs))
      << H::Trace(H::Notices());
  H::Pump(300);
  EXPECT_EQ(H::Trace(H::Notices()), station.trace);

  // The buffering loop runs while below 76 % and stops at the first pass of 76 or more.
  std::vector<unsigned> levels;
  for (const Notice& notice : H::Notices()) {
    if (notice.code == kAudioBuffering) levels.push_back(static_cast<unsigned>(std::stoul(notice.text)));
  }
  if (!levels.empty()) {
    EXPECT_GE(levels.back(), 76u);
    EXPECT_LE(levels.back(), 100u);
    for (std::size_t i = 0; i + 1 < levels.size(); ++i) ASSERT_LE(levels[i], 75u) << "pass " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    FaultServer, StationTest,
    ::testing::Values(
        StationCase{"Tone", "/tone", kPlaying + " 7[First Song]"},
        StationCase{"IcyStatusLine", "/icy", kPlaying + " 7[First Song]"},
        StationCase{"FiveRedirects", "/hop/5", kPlaying + " 7[First Song]"},
        // The title is what lies after "StreamTitle=" and one more byte, up to
        // the byte before the first ";" of the whole text; bytes stay bytes.
        StationCase{"Latin1TitleKeptAsBytes", "/meta/StreamTitle='Caf%E9%20del%20Mar';",
                    kPlaying + " 7[Caf\xe9 del Mar]"},
        StationCase{"SemicolonInTitle", "/meta/StreamTitle='AC%3BDC%20-%20Thunder';", kPlaying + " 7[A]"},
        StationCase{"EmptyTitle", "/meta/StreamTitle='';", kPlaying + " 7[]"},
        StationCase{"SemicolonBeforeTitle", "/meta/x%3BStreamTitle='Song';", kPlaying + " 7[]"},
        StationCase{"NoSemicolonAtAll", "/meta/StreamTitle='Song'", kPlaying + " 7[]"},
        StationCase{"NoStreamTitle", "/meta/StreamUrl='http://x';", kPlaying},
        StationCase{"OtherLetterCase", "/meta/streamtitle='Song';", kPlaying},
        // Header names are matched exactly, as written by Icecast and SHOUTcast.
        StationCase{"HeaderNamesInCapitals", "/capitals", "0 8+ 2+ 7[First Song]"},
        StationCase{"NoContentType", "/untyped", kPlaying + " 7[First Song]"},
        StationCase{"MetaintZero", "/metaint0", kPlaying},
        StationCase{"MetaintAbsurd", "/metaint-absurd", kPlaying},
        StationCase{"MetaBlockLongerThanData", "/longmeta", kPlaying},
        StationCase{"StallWhileBuffering", "/stall", kPlaying},
        // A playlist plays its first entry that plays, also when nested or known only by its text.
        StationCase{"PlaylistPls", "/list.pls", kPlaying + " 7[First Song]"},
        StationCase{"NestedPlaylistByItsText", "/list.m3u", kPlaying + " 7[First Song]"},
        StationCase{"PlaylistNamingItself", "/self.m3u", FailedBy("playlist without a playable entry")},
        StationCase{"EmptyPlaylist", "/empty.pls", FailedBy("playlist without a playable entry")},
        StationCase{"SixRedirects", "/hop/6", FailedBy("too many redirects")},
        StationCase{"RedirectLoop", "/loop", FailedBy("too many redirects")},
        StationCase{"NotFound", "/404", FailedBy("HTTP status 404")},
        StationCase{"Garbage", "/garbage", FailedBy("not an audio stream")},
        StationCase{"NeverAnswers", "/silent", FailedBy("no answer")},
        StationCase{"Refused", "refused", FailedBy("no connection")},
        // Nothing was asked of anyone: there is no cause to tell.
        StationCase{"EmptyAddress", "", kFailed},
        StationCase{"LocalFile", "file", FailedBy("no connection")}),
    [](const ::testing::TestParamInfo<StationCase>& param) { return std::string(param.param.name); });

TEST_F(FaultTest, StopWhileConnectingReturnsAndNothingOfThatWorkerArrives) {
  H::Engine().Play(server->Url("/silent"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioConnecting); }, kWaitMs));
  H::Engine().Stop();
  H::Engine().Stop();  // twice changes nothing
  const std::size_t seen = H::Notices().size();
  // Past the connection time-out: the abandoned worker has failed by now, silently.
  H::Pump(static_cast<int>(kTestTimeoutMs) + 1500);
  EXPECT_EQ(H::Notices().size(), seen) << H::Trace(H::Notices());
}

TEST_F(FaultTest, StopBeforeAnyPlaySendsNothing) {
  H::Engine().Stop();
  H::Pump(100);
  EXPECT_TRUE(H::Notices().empty());
}

TEST_F(FaultTest, PlayWhileConnectingAbandonsTheFirstWorker) {
  H::Engine().Play(server->Url("/silent"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioConnecting); }, kWaitMs));
  H::Engine().Play(server->Url("/tone"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioTitle); }, kWaitMs));
  H::Pump(static_cast<int>(kTestTimeoutMs) + 1000);  // the first worker's connection has failed
  EXPECT_EQ(H::Trace(H::Notices()), "0 " + kPlaying + " 7[First Song]");
}

// The window destroys its engine at the program's end, perhaps while a station plays and titles
// keep coming: the station falls silent and nothing of it runs on. The library is open already,
// so this engine plays without Init (and without a window to report to).
TEST_F(FaultTest, DestroyingAPlayingEngineSilencesItAndLeavesNothingRunning) {
  auto engine = std::make_unique<TVAudio>();
  engine->Play(server->Url("/titles"));
  ASSERT_TRUE(H::PumpUntil(
      [] {
        std::uintmax_t size = H::CaptureSize();
        return std::abs(FrequencyOf(H::CaptureLeft(size > kQuarterSecond ? size - kQuarterSecond : 0)) -
                        440) < 15;
      },
      kWaitMs));
  engine.reset();
  const std::uintmax_t destroyed_at = H::CaptureSize();
  ASSERT_TRUE(H::PumpUntil([] { return !H::DeviceOpen(); }, kWaitMs));
  H::Pump(1000);  // two more titles would have arrived
  EXPECT_FALSE(H::DeviceOpen());
  EXPECT_EQ(Rms(H::CaptureLeft(destroyed_at + kDeviceSlackBytes)), 0.0);
}

TEST_F(FaultTest, TheDeviceOpensOnceAndASecondInitEndsTheProgram) {
  struct Terminated {
    int code;
  };
  std::vector<std::pair<platform::MessageBoxKind, std::string>> boxes;
  platform::SetMessageSink(
      [&](platform::MessageBoxKind kind, const std::string& text) { boxes.emplace_back(kind, text); });
  platform::SetTerminateSink([](int code) { throw Terminated{code}; });
  TVAudio second;
  try {
    second.Init();
    ADD_FAILURE() << "Init went on";
  } catch (const Terminated& terminated) {
    EXPECT_EQ(terminated.code, 0);
  }
  platform::SetMessageSink({});
  platform::SetTerminateSink({});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, platform::MessageBoxKind::OwnedNoTitle);
  EXPECT_EQ(boxes[0].second,
            "Can't initialize device\r\n(error code: " + std::to_string(BASS_ERROR_ALREADY) + ")");
}

// Seen from outside the process: a worker waiting in a send to a main thread that has left its
// event loop does not keep the program from ending, and the audio library leaves SIGTERM alone.
TEST_F(FaultTest, TheProgramStillEndsAsItShould) {
  const std::string url = server->Url("/tone");
  const struct {
    const char* mode;
    bool signaled;
    int result;  // the exit code, or the signal
  } cases[] = {{"", false, 0}, {"term", true, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    pid_t child = fork();
    if (child == 0) {
      execl(AWC_EXIT_HELPER, AWC_EXIT_HELPER, url.c_str(), c.mode, nullptr);
      _exit(127);
    }
    int status = -1;
    bool ended = H::PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, kWaitMs);
    if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
    ASSERT_TRUE(ended) << "the program did not end";
    if (c.signaled) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.result) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.result) << status;
    }
  }
}

}  // namespace
