// The TV engine on a network that misbehaves: a live HLS stream made by ffmpeg and served by a
// small HTTP server on a server host of the test's own, the media player control (headless: it
// counts the frames it decodes) on the player's, and between them the faults of the shared table.
// Runs inside fault_network.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "tests/mediaplayer/LiveHlsStream.h"
#include "tests/mediaplayer/MediaTestSupport.h"
#include "tests/support/NetworkFaults.h"

namespace {

using awc_test::FaultNetwork;
using awc_test::NetworkFaultCase;

// The server has the test's network to itself, so its port is its own.
constexpr int kServerPort = 8080;
// An origin as live channels have: HTTP/1.1, keeping its connections open between requests.
constexpr const char* kOrigin = R"(
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *args):
        pass
address = (sys.argv[1], int(sys.argv[2]))
handler = functools.partial(Handler, directory=sys.argv[3])
http.server.ThreadingHTTPServer(address, handler).serve_forever()
)";
// Frames come 25 a second; a few late ones are no freeze.
constexpr double kNoFreezeMs = 400;
// As live channels publish them (4 to 10 s). FFmpeg's HLS reader makes one request at a time, so
// segments of one second on a link with a 600 ms round trip cannot arrive as fast as they play.
constexpr int kSegmentSeconds = 4;
constexpr long kHeapKeptKib = 32 * 1024;

std::filesystem::path ServedFolder() { return std::filesystem::path(FaultNetwork::Folder()) / "www"; }

// The stream's rate from the segments made so far.
double StreamBytesPerSecond() {
  std::uintmax_t bytes = 0;
  int segments = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ServedFolder() / "live")) {
    if (entry.path().extension() != ".ts") continue;
    bytes += entry.file_size();
    ++segments;
  }
  return segments ? static_cast<double>(bytes) / (segments * kSegmentSeconds) : 0;
}

class TvEngine : public awc_test::EngineUnderTest {
 public:
  explicit TvEngine(TWindowsMediaPlayer& player) : player_(player) {}
  void Play(const std::string& url) override {
    playing_ = true;
    shown_.clear();
    player_.setURL(QString::fromStdString(url));
    frames_ = player_.framesShown();
  }
  void Stop() override { player_.controls()->stop(); }
  void Pump(int ms) override { ProcessEventsFor(ms); }
  bool Progressed() override {
    if (!playing_) return false;
    const int frames = player_.framesShown();
    const bool more = frames > frames_;
    frames_ = frames;
    return more;
  }
  std::string NewStatus() override {
    if (!playing_) return "";
    const std::string status = player_.status().toStdString();
    if (status == shown_) return "";
    shown_ = status;
    return status;
  }

 private:
  TWindowsMediaPlayer& player_;
  bool playing_ = false;  // frames and statuses before Play are an earlier channel's
  int frames_ = 0;
  std::string shown_;
};

class TvNetworkFaultTest : public ::testing::TestWithParam<NetworkFaultCase> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(FaultNetwork::Present()) << "run inside tests/support/fault_network.sh";
    live = std::make_unique<LiveHlsStream>(ServedFolder() / "live", LiveHlsStream::Variants::One, kSegmentSeconds);
    server = FaultNetwork::StartOnServer({"python3", "-c", kOrigin, FaultNetwork::ServerAddress(),
                                          std::to_string(kServerPort), ServedFolder().string()});
    player = std::make_unique<TWindowsMediaPlayer>();
    player->resize(640, 400);
    player->show();
    // The first play loads the player; the cases start after it.
    TvEngine engine(*player);
    for (int round = 0; round < 2; ++round) {
      const int frames = player->framesShown();
      engine.Play(Url());
      WaitUntil([&] { return player->framesShown() > frames + 100; }, 30000);
      engine.Stop();
      ProcessEventsFor(200);
    }
  }
  static void TearDownTestSuite() {
    player.reset();
    FaultNetwork::Stop(server);
    live.reset();
  }
  static std::string Url() {
    return "http://" + FaultNetwork::StationName() + ":" + std::to_string(kServerPort) + "/live/live.m3u8";
  }
  static std::unique_ptr<LiveHlsStream> live;
  static pid_t server;
  static std::unique_ptr<TWindowsMediaPlayer> player;
};
std::unique_ptr<LiveHlsStream> TvNetworkFaultTest::live;
pid_t TvNetworkFaultTest::server = -1;
std::unique_ptr<TWindowsMediaPlayer> TvNetworkFaultTest::player;

TEST_P(TvNetworkFaultTest, ShowsThroughAndComesBack) {
  const NetworkFaultCase& fault = GetParam();
  TvEngine engine(*player);
  const awc_test::NetworkFaultResult result =
      awc_test::RunNetworkFaultCase(fault, engine, Url(), StreamBytesPerSecond(), kServerPort);
  // A live channel has no end: a network drop is never "Media ended".
  EXPECT_EQ(result.statuses.find("Media ended"), std::string::npos);
  // The suite plays each loss case for seconds rather than the ten minutes the bench plays.
  if (fault.no_gap) {
    EXPECT_LE(result.longest_gap_ms, kNoFreezeMs);
  }
  // The slow retry after a failed start is the radio engine's; a channel that cannot be opened
  // stops with an error, reported above.
  const bool at_start = fault.outage == awc_test::Outage::kUnreachableAtStart ||
                        fault.outage == awc_test::Outage::kDnsDownAtStart;
  if (fault.back_within_ms && !at_start) {
    EXPECT_GE(result.back_after_ms, 0) << "no pictures again after the link's return";
    EXPECT_LE(result.back_after_ms, fault.back_within_ms);
  }
  if (fault.link_share > 0) {
    EXPECT_NE(result.statuses.find("Buffering"), std::string::npos) << "no \"Buffering N%\" on a thin link";
  }
  EXPECT_LE(result.threads_left, 0);
  EXPECT_LE(result.sockets_left, 0);
  // The heap keeps what the demuxer's caches (up to 20 MiB) and the decoders freed, for the next
  // play to reuse: the first cases leave some of it, later ones next to nothing. A leak would
  // leave its share in every case.
  EXPECT_LE(result.memory_left_kib, kHeapKeptKib);
}

INSTANTIATE_TEST_SUITE_P(Cases, TvNetworkFaultTest, ::testing::ValuesIn(awc_test::ShortNetworkFaultCases()),
                         awc_test::NetworkFaultCaseName);

}  // namespace
