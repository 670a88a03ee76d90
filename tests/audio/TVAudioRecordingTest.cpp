// Recording the engine's station from a real Icecast (one of the test's own) while its titles
// change: one file per title, each decoding without an error, as long as the audio the station
// sent between its title changes, tagged; a reconnect inside a track leaves it one whole track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback/TVAudioUnit.h"
#include "recording/StreamRecorder.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/IcecastServer.h"
#include "tests/recording/RecordingHarness.h"
#include "tests/support/TempDir.h"

namespace {

using H = AudioTestHarness;

// The fixture's MP3 mount: 128 kbit/s, constant, at 44.1 kHz.
constexpr double kMp3BytesPerSecond = 128000 / 8.0;
constexpr double kFrameSeconds = 1152.0 / 44100;

// Hands the stream on to the recorder and keeps what it handed on: each response's bytes and
// where in them each title came.
class KeepingTap final : public StreamTap {
 public:
  explicit KeepingTap(std::shared_ptr<recording::StreamRecorder> recorder) : recorder_(std::move(recorder)) {}
  struct Received {
    std::string bytes;
    std::vector<std::pair<std::size_t, std::string>> titles;
  };
  void Response(const std::string& content_type) override {
    recorder_->Response(content_type);
    std::lock_guard lock(mutex_);
    responses_.emplace_back();
  }
  void Audio(const char* data, std::size_t size) override {
    recorder_->Audio(data, size);
    std::lock_guard lock(mutex_);
    responses_.back().bytes.append(data, size);
  }
  void Title(const std::string& title) override {
    recorder_->Title(title);
    std::lock_guard lock(mutex_);
    responses_.back().titles.emplace_back(responses_.back().bytes.size(), title);
  }
  std::vector<Received> Responses() {
    std::lock_guard lock(mutex_);
    return responses_;
  }
  // Seconds of audio since the latest title (or the start), and that title.
  std::pair<std::string, double> Latest() {
    std::lock_guard lock(mutex_);
    if (responses_.empty()) return {"", 0};
    const Received& last = responses_.back();
    const std::size_t since = last.titles.empty() ? 0 : last.titles.back().first;
    return {last.titles.empty() ? "" : last.titles.back().second,
            static_cast<double>(last.bytes.size() - since) / kMp3BytesPerSecond};
  }

 private:
  std::shared_ptr<recording::StreamRecorder> recorder_;
  std::mutex mutex_;
  std::vector<Received> responses_;
};

// The station's audio as it was sent once: Icecast begins each new connection with a burst of
// what it sent before, so the second response repeats the end of the first from where its first
// bytes are found there. The seconds of each title along it, the first one named first_title, and
// the new responses that began during it (each a seam, which may cost a frame cut short).
struct Heard {
  double seconds = 0;
  int seams = 0;
};
std::map<std::string, Heard> SecondsByTitle(const std::vector<KeepingTap::Received>& responses,
                                            const std::string& first_title) {
  std::map<std::string, Heard> seconds;
  std::string title = first_title;
  std::size_t bytes_of_title = 0;
  std::string before;
  for (const KeepingTap::Received& response : responses) {
    if (&response != &responses.front()) ++seconds[title].seams;
    std::size_t skip = 0;
    const std::string probe = response.bytes.substr(0, 4096);
    if (!before.empty() && probe.size() == 4096) {
      const std::size_t at = before.rfind(probe);
      if (at != std::string::npos) skip = before.size() - at;
    }
    std::size_t at = skip;
    for (const auto& [offset, new_title] : response.titles) {
      if (offset < skip || new_title == title) continue;
      bytes_of_title += offset - at;
      at = offset;
      seconds[title].seconds = static_cast<double>(bytes_of_title) / kMp3BytesPerSecond;
      title = new_title;
      bytes_of_title = 0;
    }
    bytes_of_title += response.bytes.size() - std::min(at, response.bytes.size());
    before += response.bytes.substr(std::min(skip, response.bytes.size()));
  }
  seconds[title].seconds = static_cast<double>(bytes_of_title) / kMp3BytesPerSecond;
  return seconds;
}

// ffprobe's "key=value" lines for the file's frames and tags.
std::map<std::string, std::string> Probe(const std::filesystem::path& file) {
  std::map<std::string, std::string> fields;
  const std::string out = recording_test::Run(
      "ffprobe -v error -count_packets -show_entries "
      "stream=nb_read_packets:format_tags=title,artist,album,date "
      "-of default=nw=1 " +
          recording_test::Quote(file),
      true);
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    if (const std::size_t equals = line.find('='); equals != std::string::npos) {
      std::string key = line.substr(0, equals);
      if (key.rfind("TAG:", 0) == 0) key = key.substr(4);
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      fields[key] = line.substr(equals + 1);
    }
    at = end + 1;
  }
  return fields;
}

std::string ListenerId(const OwnIcecast& server) {
  const std::string clients = AdminRequest("/admin/listclients?mount=/tone.mp3", server.Dir());
  const std::string marker = "<ID>";
  const std::size_t at = clients.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t begin = at + marker.size();
  return clients.substr(begin, clients.find('<', begin) - begin);
}

class IcecastRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    H::Engine().Stop();
    H::Notices().clear();
  }
  void TearDown() override {
    H::Engine().SetTap(nullptr);
    H::Engine().Stop();
  }
};

TEST_F(IcecastRecordingTest, RecordsTrackByTrackAcrossTitleChangesAndAReconnect) {
  OwnIcecast server("-recording");
  ASSERT_TRUE(server.Started());
  SetTitle("/tone.mp3", "Opening - Before", server.Dir());
  H::Engine().Play(MountUrl("/tone.mp3", server.Dir()));
  ASSERT_TRUE(H::PumpUntil([] { return H::Has(kAudioTitle); }, kWaitMs)) << H::Trace(H::Notices());

  TempDir music;
  const std::filesystem::path folder = music.path() / "Tone 440";
  std::mutex mutex;
  std::vector<std::string> failures;
  bool finished = false;
  auto recorder = recording::StreamRecorder::Start({.folder = folder,
                                                    .station = "Tone 440",
                                                    .date = "2027-01-03",
                                                    .title = "Opening - Before",
                                                    .ogg_headers = ""},
                                                   {.track_written = [](const std::filesystem::path&) {},
                                                    .failed =
                                                        [&](const std::string& reason) {
                                                          std::lock_guard lock(mutex);
                                                          failures.push_back(reason);
                                                        },
                                                    .finished =
                                                        [&] {
                                                          std::lock_guard lock(mutex);
                                                          finished = true;
                                                        }});
  auto tap = std::make_shared<KeepingTap>(recorder);
  H::Engine().SetTap(tap);

  // Each title plays for a few seconds of the station's audio; the second is cut short by a
  // reconnect (Icecast drops the listener) and goes on after it.
  auto play_for = [&](double seconds) {
    return H::PumpUntil([&] { return tap->Latest().second >= seconds; }, kWaitMs);
  };
  auto change_title = [&](const std::string& title) {
    SetTitle("/tone.mp3", title, server.Dir());
    return H::PumpUntil([&] { return tap->Latest().first == title; }, kWaitMs);
  };
  ASSERT_TRUE(play_for(1.5));
  ASSERT_TRUE(change_title("Artist One - Song One"));
  ASSERT_TRUE(play_for(2.5));
  ASSERT_TRUE(change_title("Artist Two - Song Two"));
  ASSERT_TRUE(play_for(1.5));
  const std::string listener = ListenerId(server);
  ASSERT_FALSE(listener.empty());
  AdminRequest("/admin/killclient?mount=/tone.mp3&id=" + listener, server.Dir());
  ASSERT_TRUE(H::PumpUntil([&] { return tap->Responses().size() >= 2; }, kWaitMs));
  ASSERT_TRUE(play_for(4.0));
  ASSERT_TRUE(change_title("Artist Three - Song Three"));
  ASSERT_TRUE(play_for(1.0));
  H::Engine().SetTap(nullptr);
  const std::map<std::string, Heard> heard = SecondsByTitle(tap->Responses(), "Opening - Before");
  tap.reset();
  recorder->Stop();
  ASSERT_TRUE(H::PumpUntil(
      [&] {
        std::lock_guard lock(mutex);
        return finished;
      },
      kWaitMs));
  EXPECT_TRUE(failures.empty()) << failures.front();

  struct Expected {
    std::string file;
    std::string title;
    std::string artist;
    // How far its length may be from what was heard, in frames, besides a frame for each seam
    // in it: a cut falls on the first frame boundary after its title, and the frame cut short
    // at the recording's end is left out.
    double frames_off;
  };
  const Expected expected[] = {
      {"Opening - Before (partial).mp3", "Before", "Opening", 1},
      {"Artist One - Song One.mp3", "Song One", "Artist One", 1},
      {"Artist Two - Song Two.mp3", "Song Two", "Artist Two", 1},
      {"Artist Three - Song Three (partial).mp3", "Song Three", "Artist Three", 2},  // both
  };
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected_files;
  for (const Expected& track : expected) expected_files.push_back(track.file);
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(files, expected_files);

  for (const Expected& track : expected) {
    SCOPED_TRACE(track.file);
    const std::filesystem::path file = folder / track.file;
    if (!std::filesystem::exists(file)) continue;
    EXPECT_EQ(recording_test::Run("ffmpeg -nostdin -v error -i " + recording_test::Quote(file) + " -f null -",
                                  true),
              "");
    std::map<std::string, std::string> probe = Probe(file);
    EXPECT_EQ(probe["title"], track.title);
    EXPECT_EQ(probe["artist"], track.artist);
    EXPECT_EQ(probe["album"], "Tone 440");
    EXPECT_EQ(probe["date"], "2027-01-03");
    const std::string title_line = track.artist + " - " + track.title;
    const Heard& of_title = heard.at(title_line);
    // Its frames counted, not the length ffprobe estimates from the size and the bit rate.
    EXPECT_NEAR(std::stod(probe["nb_read_packets"]) * kFrameSeconds, of_title.seconds,
                (track.frames_off + of_title.seams) * kFrameSeconds)
        << "heard " << of_title.seconds << " s with " << of_title.seams << " seams";
  }
}

}  // namespace
