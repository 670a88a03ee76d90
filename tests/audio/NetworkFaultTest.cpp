// The radio engine on a network that misbehaves: a real Icecast fed by ffmpeg on a server host
// of the test's own, the engine on the player's, and between them the faults of the shared table
// (loss, delay, a thin link, outages, a suspend). What is heard is SDL's disk driver's capture.
// Runs inside fault_network.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/audio/AudioLibrary.h"
#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/support/NetworkFaults.h"

namespace {

using H = AudioTestHarness;
using awc_test::FaultNetwork;
using awc_test::NetworkFaultCase;

// A stall is told within this. A dropped station gives up within the 30 s blackhole, whose way
// back is then the tries after the give-up, and is told as code 1 meanwhile.
constexpr DWORD kNetworkTimeoutMs = 2000;
constexpr DWORD kGiveUpMs = 15000;
constexpr double kStationBytesPerSecond = 128000 / 8;
// The capture is looked at every 10 ms or so and grows by the device's 23 ms buffers: a gap of a
// few of them is the measure's own.
constexpr double kNoGapMs = 150;
// What arrived before a cut and is still read after it, and the count's granularity.
constexpr double kReadAfterCutMs = 1500;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new HarnessEnvironment(
    "audio_network_fault_tests",
    {{BASS_CONFIG_NET_TIMEOUT, kNetworkTimeoutMs}, {BASS_CONFIG_NET_RECONNECT, kGiveUpMs}}));

std::string IcecastFolder() { return FaultNetwork::Folder() + "/icecast"; }

int IcecastPort() {
  std::ifstream in(IcecastFolder() + "/port");
  int port = 0;
  in >> port;
  return port;
}

class RadioEngine : public awc_test::EngineUnderTest {
 public:
  void Play(const std::string& url) override {
    H::Notices().clear();
    reported_.clear();
    heard_ = H::CaptureSize();
    playing_ = true;
    H::Engine().Play(url);
  }
  void Stop() override { H::Engine().Stop(); }
  void Pump(int ms) override { H::Pump(ms); }
  bool Progressed() override {
    if (!playing_) return false;
    const std::uintmax_t size = H::CaptureSize();
    if (size <= heard_) return false;
    const std::vector<std::int16_t> fresh = H::CaptureLeft(heard_);
    heard_ = size;
    return std::any_of(fresh.begin(), fresh.end(),
                       [](std::int16_t sample) { return std::abs(sample) > 500; });
  }
  // What the notices added to the harness's trace since the last call.
  std::string NewStatus() override {
    if (!playing_) return "";
    const std::string trace = H::Trace(H::Notices());
    if (trace.size() <= reported_.size()) return "";
    std::string fresh = trace.substr(reported_.empty() ? 0 : reported_.size() + 1);
    reported_ = trace;
    return fresh;
  }

 private:
  bool playing_ = false;  // what is heard and told before Play is an earlier station's
  std::uintmax_t heard_ = 0;
  std::string reported_;
};

class RadioNetworkFaultTest : public ::testing::TestWithParam<NetworkFaultCase> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FaultNetwork::Present()) << "run inside tests/support/fault_network.sh";
    FaultNetwork::Call("server env ICECAST_ADDRESS=" + FaultNetwork::ServerAddress() +
                       " " AWC_ICECAST_SCRIPT " start " + IcecastFolder());
    // The first play loads the decoders and the library's threads; the cases start after it.
    RadioEngine engine;
    engine.Play(Url());
    H::PumpUntil([&] { return engine.Progressed(); }, 15000);
    engine.Stop();
    H::Pump(200);
  }
  static void TearDownTestSuite() {
    FaultNetwork::Call("server " AWC_ICECAST_SCRIPT " stop " + IcecastFolder());
  }
  static std::string Url() {
    return "http://" + FaultNetwork::StationName() + ":" + std::to_string(IcecastPort()) + "/tone.mp3";
  }
};

TEST_P(RadioNetworkFaultTest, PlaysThroughAndComesBack) {
  const NetworkFaultCase& fault = GetParam();
  RadioEngine engine;
  const awc_test::NetworkFaultResult result =
      awc_test::RunNetworkFaultCase(fault, engine, Url(), kStationBytesPerSecond, IcecastPort());
  // The suite plays each loss case for seconds rather than the ten minutes the bench plays.
  if (fault.no_gap) {
    EXPECT_LE(result.longest_gap_ms, kNoGapMs);
  }
  if (fault.back_within_ms) {
    EXPECT_GE(result.back_after_ms, 0) << "no sound again after the link's return";
    EXPECT_LE(result.back_after_ms, fault.back_within_ms);
  }
  if (fault.outage == awc_test::Outage::kBlackhole && fault.outage_s * 1000 > kNetworkTimeoutMs + kReadAfterCutMs) {
    // The time-out runs from the last byte read. What had arrived before the cut waits in the
    // socket while the full buffer holds the connection paused, and is read first: about a
    // second of sound here. The tries are counted every 200 ms or so, during the blackhole only:
    // a shorter one may end before the stall is due, and the stream then plays on unbroken.
    EXPECT_GE(result.reconnect_after_ms, 0) << "the stall was never found";
    EXPECT_LE(result.reconnect_after_ms, kNetworkTimeoutMs + kReadAfterCutMs) << "the stall was found late";
  }
  if (fault.outage == awc_test::Outage::kBlackhole && fault.outage_s * 1000 > static_cast<int>(kGiveUpMs)) {
    EXPECT_TRUE(H::Has(kAudioFailed)) << "no \"temporary unavailable\" after the give-up: " << result.statuses;
  }
  if (fault.link_share > 0) {
    EXPECT_NE(result.statuses.find("2+"), std::string::npos) << "no \"buffering... N%\" on a thin link";
    EXPECT_LE(result.connections, 3) << "a thin link made the engine reconnect over and over";
  }
  // Sound after a suspend comes from a stream joined anew, not from what waited in the old one.
  if (fault.outage == awc_test::Outage::kSuspended) {
    EXPECT_GE(result.connections, 1);
  }
  EXPECT_LE(result.threads_left, 0);
  EXPECT_LE(result.sockets_left, 0);
  EXPECT_LE(result.memory_left_kib, 4096);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadioNetworkFaultTest,
                         ::testing::ValuesIn(awc_test::ShortNetworkFaultCases()),
                         awc_test::NetworkFaultCaseName);

}  // namespace
