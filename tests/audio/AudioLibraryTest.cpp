// The audio library through its own calls, on the fault server: errors, tags, positions and
// handles as the engine relies on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/Playlist.h"
#include "platform/audio/UrlStream.h"
#include "tests/audio/FaultServer.h"
#include "tests/support/WaitUntil.h"

namespace {

// One server serves the whole suite: it is created before the first test and reset after the last,
// so the tests share its port and whatever state it holds.
class AudioLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<FaultServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  static std::unique_ptr<FaultServer> server;
};
std::unique_ptr<FaultServer> AudioLibraryTest::server;

// The tag block is a run of null-terminated strings closed by an empty one, so each step skips the
// text and its terminator: "ICY 200 OK" is 10 characters, and the next line starts 11 further on.
// A null block gives an empty list.
std::vector<std::string> IcyLines(HSTREAM stream) {
  std::vector<std::string> lines;
  for (const char* line = BASS_ChannelGetTags(stream, BASS_TAG_ICY); line && *line;
       line += std::strlen(line) + 1) {
    lines.emplace_back(line);
  }
  return lines;
}

TEST_F(AudioLibraryTest, FailuresGiveNoStreamAndSayWhy) {
  // Three kinds of failure are told apart: nothing could be opened (which includes a local file
  // address and an empty one), data came but is no known audio format, and the server did not
  // answer in time.
  const std::pair<std::string, int> cases[] = {
      {server->Url("/404"), BASS_ERROR_FILEOPEN},
      {"http://127.0.0.1:" + std::to_string(FaultServer::UnusedPort()) + "/", BASS_ERROR_FILEOPEN},
      {server->Url("/loop"), BASS_ERROR_FILEOPEN},
      {server->Url("/garbage"), BASS_ERROR_FILEFORM},
      {server->Url("/silent"), BASS_ERROR_TIMEOUT},
      {"file:///etc/hostname", BASS_ERROR_FILEOPEN},
      {"", BASS_ERROR_FILEOPEN},
  };
  for (const auto& [url, error] : cases) {
    // The error code belongs to the latest library call, so it is read before another call can
    // replace it.
    EXPECT_EQ(BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr), 0u) << url;
    EXPECT_EQ(BASS_ErrorGetCode(), error) << url;
  }
}

TEST_F(AudioLibraryTest, AStreamKeepsItsHeaderLinesTitleAndBufferPositions) {
  std::vector<std::string> statuses;
  HSTREAM stream = BASS_StreamCreateURL(
      server->Url("/icy").c_str(), 0, BASS_STREAM_STATUS,
      [](const void* buffer, DWORD length, void* user) {
        auto* seen = static_cast<std::vector<std::string>*>(user);
        if (buffer && length == 0) seen->emplace_back(static_cast<const char*>(buffer));
      },
      &statuses);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();

  std::vector<std::string> lines = IcyLines(stream);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "ICY 200 OK");
  EXPECT_EQ(lines, statuses);  // each header line was also a status text
  EXPECT_NE(std::find(lines.begin(), lines.end(), "icy-name:" + FaultServer::kName), lines.end());

  // The buffer is sized for the announced 128 kbit/s and fills to its capacity, not beyond.
  EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), audio::BufferCapacityForBitrate(128));
  DWORD download = 0;
  awc_test::WaitUntil([&] {
    download = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD);
    return download >= audio::BufferCapacityForBitrate(128);
  });
  EXPECT_EQ(download, audio::BufferCapacityForBitrate(128));
  EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT), 0u);  // nothing played yet
  ASSERT_NE(BASS_ChannelGetTags(stream, BASS_TAG_META), nullptr);
  EXPECT_EQ(std::string(BASS_ChannelGetTags(stream, BASS_TAG_META)), FaultServer::kTitle);

  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), kNoPosition);
  EXPECT_EQ(BASS_ChannelGetTags(stream, BASS_TAG_ICY), nullptr);
  EXPECT_FALSE(BASS_ChannelPlay(stream, 0));
}

// A stream whose server has gone quiet: polling its download position sleeps between answers
// instead of spinning, and freeing the stream releases a poller at once.
TEST_F(AudioLibraryTest, PollingAQuietStreamWaitsBetweenAnswersAndFreeEndsIt) {
  HSTREAM stream = BASS_StreamCreateURL(server->Url("/stall").c_str(), 0, 0, nullptr, nullptr);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  DWORD quiet = 0;
  ASSERT_TRUE(awc_test::WaitUntil([&] {
    const DWORD before = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD);
    quiet = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD);
    return quiet == before && quiet > 0;
  }));

  constexpr int kPolls = 5;
  const auto started = std::chrono::steady_clock::now();
  for (int poll = 0; poll < kPolls; ++poll) {
    EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), quiet);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, kPolls * audio::kPositionPollWait)
      << "a poll with nothing new returned without waiting";

  // Detached, so that a poller that is never released fails the test instead of hanging it.
  std::promise<void> released;
  std::future<void> poller = released.get_future();
  std::thread([stream, released = std::move(released)]() mutable {
    while (BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD) != kNoPosition) {
    }
    released.set_value();
  }).detach();
  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_EQ(poller.wait_for(awc_test::kGenerousWait), std::future_status::ready) << "the poller still waits";
}

// What a tap saw, in order: "R:type" for each response, "M:text" for each metadata text, and the
// count of audio bytes between them as "D:n".
struct TapLog {
  std::mutex mutex;
  std::vector<std::string> events;
  static void Proc(DWORD what, const void* buffer, DWORD length, void* user) {
    auto* log = static_cast<TapLog*>(user);
    std::lock_guard lock(log->mutex);
    std::vector<std::string>& events = log->events;
    if (what == BASS_TAP_DATA) {
      if (events.empty() || events.back().rfind("D:", 0) != 0) events.emplace_back("D:0");
      events.back() = "D:" + std::to_string(std::stoul(events.back().substr(2)) + length);
    } else {
      events.push_back((what == BASS_TAP_RESPONSE ? "R:" : "M:") +
                       std::string(static_cast<const char*>(buffer)));
    }
  }
  std::vector<std::string> Events() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::size_t Count(char kind) {
    auto seen = Events();
    return std::count_if(seen.begin(), seen.end(), [kind](const std::string& e) { return e[0] == kind; });
  }
};

// The tap sees the response, a reconnect as a new response, the audio with the metadata text
// exactly where the server put it (the title block after the first interval), and nothing once
// the stream is freed.
TEST_F(AudioLibraryTest, ATapSeesTheAudioWithItsTitlesInPlaceAndEachResponse) {
  HSTREAM stream = BASS_StreamCreateURL(server->Url("/live").c_str(), 0, 0, nullptr, nullptr);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  TapLog log;
  ASSERT_TRUE(BASS_ChannelSetTap(stream, &TapLog::Proc, &log));
  ASSERT_FALSE(log.Events().empty()) << "the current response was not handed over at once";
  EXPECT_EQ(log.Events().front(), "R:audio/mpeg");
  ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
  ASSERT_TRUE(awc_test::WaitUntil([&] { return log.Count('D') == 1; }));
  server->CutStreams();
  ASSERT_TRUE(awc_test::WaitUntil([&] { return log.Count('D') >= 3; }))
      << ::testing::PrintToString(log.Events());
  EXPECT_TRUE(BASS_StreamFree(stream));
  std::vector<std::string> events = log.Events();
  ASSERT_GE(events.size(), 6u);
  events.resize(6);
  const std::string interval = "D:" + std::to_string(FaultServer::kMetaInterval);
  EXPECT_EQ(events[2], "R:audio/mpeg");
  EXPECT_EQ(events[3], interval);
  EXPECT_EQ(events[4].substr(0, 19), "M:StreamTitle='Live");
  EXPECT_EQ(events[5].substr(0, 2), "D:");
  events = log.Events();
  BASS_ChannelSetTap(stream, &TapLog::Proc, &log);
  EXPECT_EQ(log.Events(), events) << "a freed stream still taps";
}

// A playlist of exactly size bytes: head, count entries, tail. Each entry is entry(i, pad), its
// address padded alike with pad (the first with what is left over), as CDNs sign theirs.
std::string PlaylistOfSize(std::size_t size, const std::string& head, int count,
                           const std::function<std::string(int, const std::string&)>& entry,
                           const std::string& tail) {
  std::size_t bare = head.size() + tail.size();
  for (int i = 0; i < count; ++i) bare += entry(i, "").size();
  if (bare > size) return "";
  const std::size_t each = (size - bare) / count;
  std::string text = head;
  for (int i = 0; i < count; ++i)
    text += entry(i, std::string(each + (i == 0 ? (size - bare) % count : 0), 'a'));
  return text + tail;
}

// A day of video on demand in 6 s segments, each the tone fixture, in a media playlist of size
// bytes.
std::string DayOfSegments(std::size_t size) {
  return PlaylistOfSize(
      size, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-PLAYLIST-TYPE:VOD\n", 14400,
      [](int i, const std::string& pad) {
        return "#EXTINF:6.000,\n/bound/tone.mp3?part=" + std::to_string(i) + "&sig=" + pad + "\n";
      },
      "#EXT-X-ENDLIST\n");
}

// A list of stations whose first plays.
std::string StationList(std::size_t size, const std::string& base_url) {
  return PlaylistOfSize(
      size, "#EXTM3U\n", 1000,
      [&](int i, const std::string& pad) {
        return "#EXTINF:-1,Station " + std::to_string(i) + "\n" + base_url +
               "/tone?station=" + std::to_string(i) + "&sig=" + pad + "\n";
      },
      "");
}

// Playlists naming playlists, levels deep, the last naming the tone: /chainN/1.m3u first.
void AddChain(FaultServer& server, int levels) {
  const std::string prefix = "/chain" + std::to_string(levels) + "/";
  for (int level = 1; level <= levels; ++level) {
    const std::string next = level < levels ? prefix + std::to_string(level + 1) + ".m3u" : "/tone";
    server.AddFile(prefix + std::to_string(level) + ".m3u", "audio/x-mpegurl",
                   "#EXTM3U\n" + server.Url(next) + "\n");
  }
}

struct BoundCase {
  const char* name;
  std::string path;
  int error;  // BASS_OK: the station plays
};
void PrintTo(const BoundCase& value, std::ostream* out) { *out << value.name; }

class BoundTest : public AudioLibraryTest, public ::testing::WithParamInterface<BoundCase> {
 protected:
  static void SetUpTestSuite() {
    AudioLibraryTest::SetUpTestSuite();
    std::ifstream tone(AWC_FIXTURES_DIR "/audio/tone440.mp3", std::ios::binary);
    server->AddFile("/bound/tone.mp3", "audio/mpeg", std::string{std::istreambuf_iterator<char>(tone), {}});
    const std::size_t bound = audio::kMaxPlaylistBytes;
    server->AddFile("/bound/stations.m3u", "audio/x-mpegurl", StationList(bound, server->Url("")));
    server->AddFile("/bound/stations-over.m3u", "audio/x-mpegurl", StationList(bound + 1, server->Url("")));
    const char* const kHls = "application/vnd.apple.mpegurl";
    server->AddFile("/bound/day.m3u8", kHls, DayOfSegments(bound));
    server->AddFile("/bound/day-over.m3u8", kHls, DayOfSegments(bound + 1));
    server->AddFile("/bound/master.m3u8", kHls, "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nday.m3u8\n");
    server->AddFile("/bound/master-over.m3u8", kHls,
                    "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=128000\nday-over.m3u8\n");
    // The library follows playlists three levels deep.
    AddChain(*server, 3);
    AddChain(*server, 4);
  }
};

// A station plays when its audio arrives: an HLS stream is created before its first segment.
TEST_P(BoundTest, PlaysWithinTheBoundAndFailsPastIt) {
  const BoundCase& station = GetParam();
  HSTREAM stream = BASS_StreamCreateURL(server->Url(station.path).c_str(), 0, 0, nullptr, nullptr);
  if (station.error != BASS_OK) {
    EXPECT_EQ(stream, 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), station.error);
    return;
  }
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  EXPECT_TRUE(awc_test::WaitUntil([&] {
    return BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD) > 0;
  })) << "no audio arrived";
  EXPECT_TRUE(BASS_StreamFree(stream));
}

INSTANTIATE_TEST_SUITE_P(
    Playlists, BoundTest,
    ::testing::Values(BoundCase{"StationListAtTheBound", "/bound/stations.m3u", BASS_OK},
                      BoundCase{"StationListOneByteOver", "/bound/stations-over.m3u", BASS_ERROR_FILEFORM},
                      BoundCase{"DayOfHlsAtTheBound", "/bound/day.m3u8", BASS_OK},
                      BoundCase{"DayOfHlsOneByteOver", "/bound/day-over.m3u8", BASS_ERROR_FILEFORM},
                      BoundCase{"DayOfHlsBehindAMasterAtTheBound", "/bound/master.m3u8", BASS_OK},
                      BoundCase{"DayOfHlsBehindAMasterOneByteOver", "/bound/master-over.m3u8",
                                BASS_ERROR_FILEFORM},
                      BoundCase{"PlaylistsNestedToTheBound", "/chain3/1.m3u", BASS_OK},
                      BoundCase{"PlaylistsNestedOneLevelMore", "/chain4/1.m3u", BASS_ERROR_FILEFORM}),
    [](const ::testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.name); });

// A live stream starts near its live edge, a few segments before the newest, never at the oldest
// the playlist still lists.
TEST_F(AudioLibraryTest, ALiveHlsStreamStartsNearItsLiveEdge) {
  std::ifstream tone(AWC_FIXTURES_DIR "/audio/tone440.mp3", std::ios::binary);
  const std::string segment{std::istreambuf_iterator<char>(tone), {}};
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:40\n";
  constexpr int kListed = 10;
  for (int i = 0; i < kListed; ++i) {
    const std::string name = "/edge/s" + std::to_string(i) + ".mp3";
    server->AddFile(name, "audio/mpeg", segment);
    playlist += "#EXTINF:2.0,\n" + name + "\n";
  }
  server->AddFile("/edge/live.m3u8", "application/vnd.apple.mpegurl", playlist);
  HSTREAM stream = BASS_StreamCreateURL(server->Url("/edge/live.m3u8").c_str(), 0, 0, nullptr, nullptr);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  auto asked = [&](int i) { return server->Requests("/edge/s" + std::to_string(i) + ".mp3", ""); };
  // Two segments fill the buffer of a stream that does not play.
  EXPECT_TRUE(awc_test::WaitUntil([&] { return asked(kListed - 2) > 0; }));
  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_EQ(asked(kListed - 3), 1);
  for (int i = 0; i < kListed - 3; ++i) EXPECT_EQ(asked(i), 0) << "segment " << i;
}

// The defaults that stations are played with unless the program sets others.
TEST_F(AudioLibraryTest, ADroppedStationKeepsTryingForThirtySeconds) {
  EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_NET_RECONNECT), 30000u);
  EXPECT_EQ(BASS_GetConfig(0xFFFF), static_cast<DWORD>(-1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
}

TEST_F(AudioLibraryTest, FreeRejectsHandlesThatAreNotLive) {
  EXPECT_FALSE(BASS_StreamFree(0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  HSTREAM stream = BASS_StreamCreateURL(server->Url("/tone").c_str(), 0, 0, nullptr, nullptr);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(BASS_StreamFree(stream));
  // A second free must fail just as handle 0 does, instead of succeeding quietly or touching the
  // released stream.
  EXPECT_FALSE(BASS_StreamFree(stream));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(AudioLibraryTest, VolumeTakesZeroToOneHundred) {
  EXPECT_TRUE(BASS_SetVolume(0));
  EXPECT_TRUE(BASS_SetVolume(100));
  EXPECT_FALSE(BASS_SetVolume(101));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  BASS_SetVolume(50);
}

}  // namespace
