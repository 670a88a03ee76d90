/*
 * Feeds whole recordings through the recorder and checks the files and failure messages that
 * result. The parameterized test encodes a stream, takes its frame positions from ffprobe, cuts it
 * at titles, and compares each track's duration with the sum of the source frames that belong to
 * it. The other tests cover recordings that must fail without leaving a folder behind. One of them
 * drives the recorder directly instead of through Record, because it has to end without Stop being
 * called.
 */
#include <gtest/gtest.h>

#include "recording/StreamRecorder.h"
#include "tests/recording/RecordingHarness.h"

namespace recording_test {
namespace {

// A stream of frames cut into tracks at titles (and, in one case, across a reconnect).
struct FrameCase {
  const char* what;
  std::string output;  // ffmpeg's options
  std::string content_type;
  std::string extension;
  bool reconnect;
  // Set for the cases that give .mp3 files; the .aac cases skip the tag checks.
  bool tagged;
};

// The duration the track between the cut offsets from and to must have: the frames that start in
// [from, to), less those that a lost stretch cuts short or takes.
double Expected(const std::vector<Packet>& packets, std::size_t from, std::size_t to,
                const std::vector<Event>& events) {
  double total = 0;
  for (const Packet& p : packets) {
    // A frame belongs to the track in which its first byte lies, so one that straddles a cut
    // counts whole for the earlier track.
    if (p.pos < static_cast<long long>(from) || p.pos >= static_cast<long long>(to)) continue;
    bool lost = false;
    for (const Event& e : events) {
      // Tests whether the frame overlaps the lost bytes [offset, resume). With offset 1000 and
      // resume 1608, a frame of 418 bytes at 900 is lost, while one at 582 ends exactly at 1000
      // and counts, as does one that starts at 1608.
      if (e.resume != 0 && p.pos + p.size > static_cast<long long>(e.offset) &&
          p.pos < static_cast<long long>(e.resume)) {
        lost = true;
      }
    }
    if (!lost) total += p.duration;
  }
  return total;
}

// googletest finds this through the namespace of FrameCase and prints the case's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.what; }

class StreamRecorderFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(StreamRecorderFrames, TracksCutAtTitlesDecodeWholeWithTheirTags) {
  const FrameCase& c = GetParam();
  TempDir dir;
  const std::string stream = MakeStream(dir.path(), "source", 8, c.output);
  ASSERT_GT(stream.size(), 10000u);
  const std::vector<Packet> packets = Packets(dir.path() / "source");
  const std::size_t third = stream.size() / 3;
  std::vector<Event> events = {{third + 17, "Band - Second \"Song\""}, {2 * third + 5, "Third/Song"}};
  // Record walks the events once in order, so the reconnect must go between the two titles. For a
  // stream of 10001 bytes the titles are at 3350 and 6671, and the loss runs from 5002 to 5610,
  // wholly inside the second track.
  if (c.reconnect)
    events.insert(events.begin() + 1, Event{third + third / 2 + 3, "", third + third / 2 + 611});
  const std::filesystem::path folder = dir.path() / "Test FM";

  const Result result = Record(Settings(folder), c.content_type, stream, events);

  EXPECT_EQ(result.failure, "");
  // The first and last tracks are partial because the recording starts and stops during them; only
  // the middle one has a title change at both ends.
  const std::vector<std::string> names = {"Band - Opening (partial)" + c.extension,
                                          "Band - Second 'Song'" + c.extension,
                                          "Third_Song (partial)" + c.extension};
  ASSERT_EQ(result.tracks.size(), names.size());
  // These names are already in sorted order, so they can be compared with the sorted listing as
  // they stand.
  EXPECT_EQ(Names(folder), std::vector<std::string>({names[0], names[1], names[2]}));
  // The first and last events are the titles in every case; a reconnect sits between them and cuts
  // no track.
  const std::size_t cuts[] = {0, events.front().offset, events.back().offset, stream.size()};
  const double frame = packets.front().duration;
  // Tags keep the quotes and the slash that the file names replace. "Third/Song" has no " - " to
  // split at, so its artist is empty; a tag that is absent also reads as empty from the map.
  const char* titles[][2] = {{"Band", "Opening"}, {"Band", "Second \"Song\""}, {"", "Third/Song"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(result.tracks[i], folder / names[i]);
    EXPECT_EQ(DecodeErrors(result.tracks[i]), "");
    // Allows a difference of one frame at the cuts, with 1% more so that rounding in the summed
    // durations does not fail an exact one-frame difference.
    EXPECT_NEAR(Duration(result.tracks[i]), Expected(packets, cuts[i], cuts[i + 1], events), frame * 1.01);
    if (!c.tagged) continue;
    std::map<std::string, std::string> tags = Tags(result.tracks[i]);
    EXPECT_EQ(tags["title"], titles[i][1]);
    EXPECT_EQ(tags["artist"], titles[i][0]);
    EXPECT_EQ(tags["album"], "Test FM");
    EXPECT_EQ(tags["date"], "2026-05-04");
  }
}

// Each case's what becomes the end of its test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, StreamRecorderFrames,
    testing::Values(
        FrameCase{"mp3", "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3", "audio/mpeg",
                  ".mp3", false, true},
        FrameCase{"mp3_reconnect", "-c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 -f mp3",
                  "audio/mpeg", ".mp3", true, true},
        FrameCase{"adts", "-c:a aac -b:a 96k -f adts", "audio/aacp", ".aac", false, false},
        FrameCase{"adts_reconnect", "-c:a aac -b:a 96k -f adts", "audio/aac", ".aac", true, false},
        FrameCase{"mpegts_aac", "-c:a aac -b:a 96k -pes_payload_size 1 -f mpegts", "video/MP2T", ".aac",
                  false, false},
        FrameCase{"mpegts_untyped", "-c:a aac -b:a 96k -pes_payload_size 1 -f mpegts",
                  "application/octet-stream", ".aac", false, false},
        FrameCase{"mpegts_mp3", "-c:a libmp3lame -b:a 128k -pes_payload_size 1 -f mpegts", "video/mp2t",
                  ".mp3", false, true}),
    [](const testing::TestParamInfo<FrameCase>& param) { return std::string(param.param.what); });

TEST(StreamRecorderTest, AFormatWithoutFramesToCutEndsTheRecordingWithoutAFile) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "Test FM";
  const std::string types[] = {"text/html", "audio/flac"};
  for (const std::string& type : types) {
    const Result result = Record(Settings(folder), type, std::string(5000, 'x'), {});
    EXPECT_EQ(result.failure, "Recording stopped: this stream's format cannot be recorded") << type;
    EXPECT_TRUE(result.tracks.empty()) << type;
  }
  // Untyped bytes that are no transport stream either.
  EXPECT_EQ(Record(Settings(folder), "application/octet-stream", std::string(5000, 'x'), {}).failure,
            "Recording stopped: this stream's format cannot be recorded");
  // All the runs above share this folder, so one check at the end shows that none of them created
  // it.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(StreamRecorderTest, MoreThanTheQueueHoldsEndsTheRecording) {
  TempDir dir;
  auto failure = std::make_shared<std::string>();
  // The reason is a plain string, so it is read only after this atomic flag has been seen set. The
  // callbacks share ownership of both, which keeps them valid however long the recorder holds the
  // callbacks.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  recording::RecorderEvents events;
  events.failed = [failure](const std::string& reason) { *failure = reason; };
  events.finished = [finished] { *finished = true; };
  const auto recorder = recording::StreamRecorder::Start(Settings(dir.path() / "Test FM"), events);
  recorder->Response("audio/mpeg");
  // One call with a single byte over the limit overflows the queue however fast the writer empties
  // it.
  const std::string burst(recording::kQueueBytes + 1, '\xFF');
  recorder->Audio(burst.data(), burst.size());

  // Stop is not called: the failure alone must bring the recorder to finished.
  EXPECT_TRUE(awc_test::WaitUntil([&] { return finished->load(); }));
  EXPECT_EQ(*failure, "Recording stopped: the disk does not keep up with the stream");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Test FM"));
}

}  // namespace
}  // namespace recording_test
