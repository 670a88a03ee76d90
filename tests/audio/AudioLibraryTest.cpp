// The audio library through its own calls, on the fault server: errors, tags, positions and
// handles as the engine relies on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/UrlStream.h"
#include "tests/audio/FaultServer.h"
#include "tests/support/WaitUntil.h"

namespace {

class AudioLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = std::make_unique<FaultServer>(); }
  static void TearDownTestSuite() { server.reset(); }
  static std::unique_ptr<FaultServer> server;
};
std::unique_ptr<FaultServer> AudioLibraryTest::server;

std::vector<std::string> IcyLines(HSTREAM stream) {
  std::vector<std::string> lines;
  for (const char* line = BASS_ChannelGetTags(stream, BASS_TAG_ICY); line && *line;
       line += std::strlen(line) + 1) {
    lines.emplace_back(line);
  }
  return lines;
}

TEST_F(AudioLibraryTest, FailuresGiveNoStreamAndSayWhy) {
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
      events.push_back((what == BASS_TAP_RESPONSE ? "R:" : "M:") + std::string(static_cast<const char*>(buffer)));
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
  ASSERT_TRUE(awc_test::WaitUntil([&] { return log.Count('D') >= 3; })) << ::testing::PrintToString(log.Events());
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

TEST_F(AudioLibraryTest, FreeRejectsHandlesThatAreNotLive) {
  EXPECT_FALSE(BASS_StreamFree(0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  HSTREAM stream = BASS_StreamCreateURL(server->Url("/tone").c_str(), 0, 0, nullptr, nullptr);
  ASSERT_NE(stream, 0u);
  EXPECT_TRUE(BASS_StreamFree(stream));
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
