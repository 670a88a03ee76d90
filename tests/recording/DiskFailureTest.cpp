/*
 * Records onto two specially prepared mounts, one that fills up part way and one that refuses
 * writes, and checks both the failure message and what is left on disk. The mounts come from
 * environment variables, so the suite depends on the script that sets them. Source streams are
 * made in a separate temporary directory, which keeps them off the mount under test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "recording/StreamRecorder.h"
#include "tests/recording/RecordingHarness.h"

namespace recording_test {
namespace {

// small_disk.sh names the mounts it made.
std::filesystem::path Mount(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr) ADD_FAILURE() << variable << " is not set: run this suite through small_disk.sh";
  // A path cannot be built from a null pointer, so an unset variable gives an empty path.
  return path == nullptr ? std::filesystem::path() : std::filesystem::path(path);
}

TEST(DiskFailureTest, AFullDiskEndsTheRecordingAndKeepsTheTracksWritten) {
  const std::filesystem::path disk = Mount("AWC_SMALL_DISK");
  TempDir dir;
  // 2.8 MB of 320 kbit/s in tracks of 10 s (400 kB): some fit, then the disk is full.
  const std::string stream =
      MakeStream(dir.path(), "source", 70, "-c:a libmp3lame -b:a 320k -write_xing 0 -id3v2_version 0 -f mp3");
  std::vector<Event> events;
  for (int i = 1; i < 7; ++i) events.push_back({stream.size() * i / 7, "Band - Song " + std::to_string(i)});
  const std::filesystem::path folder = disk / "Test FM";

  const Result result = Record(Settings(folder), "audio/mpeg", stream, events);

  EXPECT_EQ(result.failure, "Recording stopped: the disk is full");
  ASSERT_GE(result.tracks.size(), 2u);
  // Six titles at sevenths of the stream make seven tracks, so fewer than 7 shows that the disk
  // filled before the end.
  ASSERT_LT(result.tracks.size(), 7u);
  std::vector<std::string> written;
  for (const std::filesystem::path& track : result.tracks) {
    EXPECT_EQ(DecodeErrors(track), "") << track;
    EXPECT_NEAR(Duration(track), 10, 0.2) << track;
    written.push_back(track.filename());
  }
  // Names returns a sorted list while the tracks stand in the order they were reported, so they
  // are sorted before comparing.
  std::sort(written.begin(), written.end());
  // Nothing else: no temporary file, no track cut short under a final name.
  EXPECT_EQ(Names(folder), written);
}

TEST(DiskFailureTest, AFolderThatCannotBeWrittenEndsTheRecordingAtOnce) {
  const std::filesystem::path disk = Mount("AWC_READ_ONLY_DISK");
  TempDir dir;
  const std::string stream = MakeStream(dir.path(), "source", 2, "-c:a libmp3lame -f mp3");
  const std::filesystem::path folder = disk / "Test FM";

  const Result result = Record(Settings(folder), "audio/mpeg", stream, {});

  EXPECT_EQ(result.failure, "Recording stopped: the folder " + folder.string() + " cannot be written");
  EXPECT_TRUE(result.tracks.empty());
  // Lists the mount's root rather than the station's folder, so a folder created but left empty
  // would fail here too.
  EXPECT_TRUE(Names(disk).empty());
}

}  // namespace
}  // namespace recording_test
