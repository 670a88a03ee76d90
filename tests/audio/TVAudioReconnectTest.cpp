// A playing station through the faults of its live connection: cut and back at once, back only
// after a while, never back, stalled; and a main thread that is busy while titles keep coming.
// What is heard (gaps in the captured output), what the window is told, and that nothing is left
// running after Stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"

namespace {

using H = AudioTestHarness;
using namespace std::chrono_literals;

constexpr DWORD kGiveUpMs = 4000;  // how long a dropped station keeps trying here
// The looped tone fixture has its own silence where it starts again (the encoder's padding,
// 37.6 ms): no gap means nothing longer than that.
constexpr double kSourceSilenceMs = 40;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(
    "audio_reconnect_tests",
    {{BASS_CONFIG_NET_TIMEOUT, kTestTimeoutMs}, {BASS_CONFIG_NET_RECONNECT, kGiveUpMs}}));

std::vector<std::int16_t> LastSecondHeard() {
  std::uintmax_t size = H::CaptureSize();
  return H::CaptureLeft(size > kBytesPerSecond ? size - kBytesPerSecond : 0);
}

bool HearsTheTone() {
  std::vector<std::int16_t> heard = LastSecondHeard();
  return heard.size() >= kSampleRate && std::abs(FrequencyOf(heard) - 440) < 15 &&
         LongestSilenceMs(heard) <= kSourceSilenceMs;
}

class ReconnectTest : public EngineTest {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<FaultServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override {
    server->AcceptAgain();
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    server->AcceptAgain();
  }

  // Plays path until a full second of the tone has been heard; returns the notices so far.
  std::size_t PlayUntilSteady(const std::string& path) {
    H::Engine().Play(server->Url(path));
    EXPECT_TRUE(H::PumpUntil([] { return H::Has(kAudioStationName) && HearsTheTone(); }, kWaitMs))
        << H::Trace(H::Notices());
    return H::Notices().size();
  }

  static std::string TraceFrom(std::size_t first) {
    return H::Trace(
        std::vector<Notice>(H::Notices().begin() + static_cast<std::ptrdiff_t>(first), H::Notices().end()));
  }
  // The same without the titles, which come when their metadata block does.
  static std::string StatusTraceFrom(std::size_t first) {
    std::vector<Notice> statuses;
    for (std::size_t i = first; i < H::Notices().size(); ++i) {
      if (H::Notices()[i].code != kAudioTitle) statuses.push_back(H::Notices()[i]);
    }
    return H::Trace(statuses);
  }
  // The number N of the latest "Live N" title told, 0 before any.
  static int LatestLiveTitle() {
    int latest = 0;
    for (const Notice& notice : H::Notices()) {
      if (notice.code == kAudioTitle && notice.text.starts_with("Live "))
        latest = std::stoi(notice.text.substr(5));
    }
    return latest;
  }

  static std::unique_ptr<FaultServer> server;
};
std::unique_ptr<FaultServer> ReconnectTest::server;

struct DropCase {
  const char* name;
  std::function<void(FaultServer&)> fault;
  std::string trace_after;  // what the window is told from the fault on, titles aside
  double longest_gap_ms;    // at most this much silence is heard
};
void PrintTo(const DropCase& value, std::ostream* out) { *out << value.name; }

class DropTest : public ReconnectTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, PlaysOnAndTellsTheWindow) {
  const DropCase& drop = GetParam();
  const std::size_t before = PlayUntilSteady("/live");
  const int first_title = LatestLiveTitle();
  ASSERT_GT(first_title, 0) << H::Trace(H::Notices());
  const std::uintmax_t fault_at = H::CaptureSize();
  const int connections = server->Connections();
  drop.fault(*server);
  ASSERT_TRUE(H::PumpUntil([&] { return server->Connections() > connections; }, kWaitMs))
      << "never reconnected";
  // Sound again for a full second, and the window told all there is to tell.
  // The new response's metadata is found at its own interval: its title is told as a change.
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        return HearsTheTone() && StatusTraceFrom(before) == drop.trace_after &&
               LatestLiveTitle() > first_title;
      },
      kWaitMs))
      << TraceFrom(before) << ", heard " << FrequencyOf(LastSecondHeard()) << " Hz";
  const double gap_ms = LongestSilenceMs(H::CaptureLeft(fault_at));
  EXPECT_LE(gap_ms, drop.longest_gap_ms);
  std::printf("%s: longest silence after the fault %.1f ms\n", drop.name, gap_ms);
  for (std::size_t i = before; i < H::Notices().size(); ++i) {
    if (H::Notices()[i].code == kAudioBuffering) {
      EXPECT_LE(std::stoul(H::Notices()[i].text), 100u);
    }
  }
}

// The buffer holds 2.5 s and the decoded queue 0.5 s: a cut noticed at once, or a stall noticed
// after the 1 s time-out, is bridged; a server that is away for 4 s is not, and the try after
// its return comes within a second.
INSTANTIATE_TEST_SUITE_P(
    FaultServer, DropTest,
    ::testing::Values(
        DropCase{"CutAndBackAtOnce", [](FaultServer& s) { s.CutStreams(); }, "", kSourceSilenceMs},
        DropCase{"StalledMidStream", [](FaultServer& s) { s.StallStreams(); }, "", kSourceSilenceMs},
        DropCase{"CutAndBackAfterFourSeconds",
                 [](FaultServer& s) {
                   s.Refuse(4s);
                   s.CutStreams();
                 },
                 "2+ 3[ Fault Tone]", 1200}),
    [](const ::testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

TEST_F(ReconnectTest, AServerThatNeverComesBackEndsAsUnavailableAfterTheBoundedTime) {
  const std::size_t before = PlayUntilSteady("/live");
  server->Refuse();
  const auto cut_at = std::chrono::steady_clock::now();
  server->CutStreams();
  ASSERT_TRUE(H::PumpUntil([] { return H::Notices().back().code == kAudioFailed; }, kWaitMs))
      << TraceFrom(before);
  const auto ended_after = std::chrono::steady_clock::now() - cut_at;
  EXPECT_EQ(TraceFrom(before), "2+ 1");
  // Given up after the bounded time, not before: the buffer played out meanwhile.
  EXPECT_GE(ended_after, std::chrono::milliseconds(kGiveUpMs));
  EXPECT_LT(ended_after, std::chrono::milliseconds(kGiveUpMs) + 5s);
  // Nothing more is heard or told; the tries that go on are quiet (RetryTest).
  const std::uintmax_t ended_at = H::CaptureSize();
  const std::size_t told = H::Notices().size();
  ASSERT_TRUE(H::PumpUntil([] { return !H::DeviceOpen(); }, kWaitMs));
  H::Pump(2000);
  EXPECT_EQ(Rms(H::CaptureLeft(ended_at + kDeviceSlackBytes)), 0.0);
  EXPECT_EQ(H::Notices().size(), told);
}

// After the give-up a failed station is tried at a slow pace, quietly, and plays again by itself
// once it answers, told as after a short drop; Stop ends the tries.
class RetryTest : public ReconnectTest {
 protected:
  static constexpr auto kRetryInterval = 1s;
  void SetUp() override {
    ReconnectTest::SetUp();
    H::Engine().RetryInterval = kRetryInterval;
  }
  void TearDown() override {
    H::Engine().RetryInterval = TVAudio().RetryInterval;
    ReconnectTest::TearDown();
  }
  // Waits for the failure, then for two further tries that are refused; nothing is told meanwhile.
  std::size_t FailAndRetryTwice(std::size_t from) {
    EXPECT_TRUE(H::PumpUntil([] { return !H::Notices().empty() && H::Notices().back().code == kAudioFailed; },
                             kWaitMs))
        << TraceFrom(from);
    const std::size_t failed_at = H::Notices().size();
    const int connections = server->Connections();
    EXPECT_TRUE(H::PumpUntil([&] { return server->Connections() >= connections + 2; }, kWaitMs));
    EXPECT_EQ(H::Notices().size(), failed_at) << TraceFrom(failed_at);
    return failed_at;
  }
  // As a new start would, after the connecting the window never saw.
  void ExpectPlaysAgainByItself(std::size_t failed_at) {
    const std::string trace = "2+ 3[ Fault Tone] 4[bitrate: 128]";
    server->AcceptAgain();
    const auto back_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(H::PumpUntil([&] { return HearsTheTone() && StatusTraceFrom(failed_at) == trace; }, kWaitMs))
        << TraceFrom(failed_at);
    EXPECT_LT(std::chrono::steady_clock::now() - back_at, kRetryInterval + 3s);
  }
};

TEST_F(RetryTest, AStationBackAfterTheGiveUpPlaysAgainByItself) {
  const std::size_t before = PlayUntilSteady("/live");
  server->Refuse();
  server->CutStreams();
  const std::size_t failed_at = FailAndRetryTwice(before);
  EXPECT_EQ(StatusTraceFrom(before), "2+ 1");
  ExpectPlaysAgainByItself(failed_at);
}

TEST_F(RetryTest, AStationUnreachableAtTheStartIsTriedUntilItAnswers) {
  server->Refuse();
  H::Engine().Play(server->Url("/live"));
  const std::size_t failed_at = FailAndRetryTwice(0);
  // A connection closed at once reads as no answer, or as a reset one, by when the close comes.
  const std::string trace = H::Trace(H::Notices());
  EXPECT_TRUE(trace == "0 9[no answer] 1" || trace == "0 9[no connection] 1") << trace;
  ExpectPlaysAgainByItself(failed_at);
}

// Nothing answered the try (here a server that accepts and never says a word; on a network, a
// link that drops everything): the next one follows at once, not after the slow pace.
TEST_F(RetryTest, AStationThatNeverAnswersIsTriedAgainAfterEachTimeOut) {
  constexpr auto kSlowPace = 4s;
  H::Engine().RetryInterval = kSlowPace;
  H::Engine().Play(server->Url("/silent"));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioFailed); }, kWaitMs)) << H::Trace(H::Notices());
  const int connections = server->Connections();
  // The first try after the slow pace, then one a time-out (1 s) apart: four before a second
  // slow pace could have passed.
  EXPECT_TRUE(H::PumpUntil([&] { return server->Connections() >= connections + 4; },
                           static_cast<int>(std::chrono::milliseconds(kSlowPace * 2).count()) + 500));
}

TEST_F(RetryTest, StopEndsTheTries) {
  server->Refuse();
  H::Engine().Play(server->Url("/live"));
  FailAndRetryTwice(0);
  H::Engine().Stop();
  EXPECT_TRUE(H::PumpUntil([&] { return H::ThreadCount() <= baseline_threads; }, kWaitMs));
  const int connections = server->Connections();
  H::Pump(static_cast<int>(std::chrono::milliseconds(kRetryInterval).count()) * 3);
  EXPECT_EQ(server->Connections(), connections);
}

TEST_F(ReconnectTest, StopDuringAReconnectEndsItAtOnce) {
  const std::size_t before = PlayUntilSteady("/live");
  server->Refuse();
  const int connections_at_cut = server->Connections();
  server->CutStreams();
  // Stalled and trying, the window showing the fill level: the try at once and the one half a
  // second later have been refused, and the next is a second away.
  ASSERT_TRUE(H::PumpUntil(
      [&] { return TraceFrom(before) == "2+" && server->Connections() >= connections_at_cut + 2; }, kWaitMs))
      << TraceFrom(before);
  const auto stop_started = std::chrono::steady_clock::now();
  H::Engine().Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stop_started, 100ms);
  const int connections = server->Connections();
  const std::size_t told = H::Notices().size();
  // Until the stream's threads have gone and the device has closed, no further try, and nothing
  // more for the window.
  EXPECT_TRUE(H::PumpUntil(
      [&] { return H::ThreadCount() <= baseline_threads || server->Connections() > connections; }, kWaitMs));
  EXPECT_EQ(server->Connections(), connections);
  EXPECT_TRUE(H::PumpUntil([] { return !H::DeviceOpen(); }, kWaitMs));
  EXPECT_EQ(server->Connections(), connections);
  EXPECT_EQ(H::Notices().size(), told) << TraceFrom(told);
}

// Stops this whole process for the time, as a suspend does to it, by a child that continues it.
void HoldThisProcess(std::chrono::seconds time) {
  const pid_t self = getpid();
  const pid_t child = fork();
  if (child == 0) {
    const timespec hold{.tv_sec = time.count(), .tv_nsec = 0};
    kill(self, SIGSTOP);
    nanosleep(&hold, nullptr);
    kill(self, SIGCONT);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
}

// What waited in the connection while the process was stopped is long past: the station is
// joined anew, at once, and heard within 3 s.
TEST_F(ReconnectTest, AStoppedProcessRejoinsTheStationWhenContinued) {
  PlayUntilSteady("/live");
  const int first_title = LatestLiveTitle();
  const int connections = server->Connections();
  HoldThisProcess(4s);
  const auto continued_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        return server->Connections() > connections && LatestLiveTitle() > first_title && HearsTheTone();
      },
      kWaitMs))
      << H::Trace(H::Notices());
  EXPECT_LT(std::chrono::steady_clock::now() - continued_at, 3s);
}

// While the main thread is busy, nothing waits for it but the reports: the download and the
// sound go on, and the titles arrive afterwards, every one, in order.
TEST_F(ReconnectTest, ABusyMainThreadStopsNeitherTheSoundNorTheTitles) {
  PlayUntilSteady("/titles");
  const std::uintmax_t busy_from = H::CaptureSize();
  std::this_thread::sleep_for(6s);  // the main thread is busy: no event is handled
  const std::uintmax_t busy_until = H::CaptureSize();
  ASSERT_GT(busy_until, busy_from + kBytesPerSecond * 5);
  EXPECT_LE(LongestSilenceMs(H::CaptureLeft(busy_from)), kSourceSilenceMs);

  // A title every metadata interval (half a second of sound): a dozen came meanwhile.
  auto titles = [] {
    std::vector<int> numbers;
    for (const Notice& notice : H::Notices()) {
      if (notice.code == kAudioTitle && notice.text.starts_with("Song "))
        numbers.push_back(std::stoi(notice.text.substr(5)));
    }
    return numbers;
  };
  const std::size_t before = titles().size();
  ASSERT_TRUE(H::PumpUntil([&] { return titles().size() >= before + 10; }, kWaitMs))
      << H::Trace(H::Notices());
  std::vector<int> numbers = titles();
  for (std::size_t i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "title " << i;
}

}  // namespace
