/*
 * Runs ffmpeg as a child process that writes a live playlist, and holds its process id until it is
 * killed. The constructor builds the command line, spawns the program and returns only when each
 * playlist has two segments. Kill ends the process, whether called by a test, by the destructor or
 * after a failed start.
 */
#include "tests/mediaplayer/LiveHlsStream.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/WaitUntil.h"

// Declared outside the unnamed namespace, where it would name another variable than the C
// library's.
extern char** environ;

namespace {

// A playlist not yet written cannot be opened and counts 0 segments, so waiting can begin before
// ffmpeg has made its files.
int SegmentsListed(const std::filesystem::path& playlist) {
  std::ifstream in(playlist);
  std::string line;
  int segments = 0;
  while (std::getline(in, line)) segments += line.rfind("#EXTINF", 0) == 0;
  return segments;
}

}  // namespace

LiveHlsStream::LiveHlsStream(std::filesystem::path folder, Variants variants, int segment_seconds) {
  // A playlist left by an earlier producer would pass for this one's.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // -re reads the endless sources at their own speed; without it segments would appear as fast as
  // they can be encoded.
  std::vector<std::string> words = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-re"};
  const auto add = [&words](std::initializer_list<std::string> more) { words.insert(words.end(), more); };
  std::vector<std::filesystem::path> playlists;
  if (variants == Variants::One) {
    add({"-f", "lavfi", "-i", "testsrc2=s=320x240:r=25", "-f", "lavfi", "-i", "sine=f=330"});
  } else {
    // The order of the -map options numbers the streams: the full picture is v:0 and the scaled
    // one v:1, as the bit rates and the variant map expect. The sound is mapped twice to give each
    // variant its own.
    add({"-f",
         "lavfi",
         "-i",
         "testsrc2=s=640x480:r=25",
         "-f",
         "lavfi",
         "-i",
         "sine=f=330",
         "-filter_complex",
         "[0:v]split=2[big][full];[full]scale=320:240[small]",
         "-map",
         "[big]",
         "-map",
         "1:a",
         "-map",
         "[small]",
         "-map",
         "1:a",
         "-b:v:0",
         "1500k",
         "-maxrate:v:0",
         "1500k",
         "-bufsize:v:0",
         "750k",
         "-b:v:1",
         "150k",
         "-maxrate:v:1",
         "150k",
         "-bufsize:v:1",
         "75k",
         "-b:a",
         "64k"});
  }
  // Segments are cut at key frames, and -g 25 at 25 frames a second gives one each second.
  add({"-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-tune",
       "zerolatency",
       "-pix_fmt",
       "yuv420p",
       "-g",
       "25",
       "-c:a",
       "aac",
       "-f",
       "hls",
       "-hls_time",
       std::to_string(segment_seconds),
       "-hls_list_size",
       "6",
       "-hls_flags",
       "delete_segments"});
  if (variants == Variants::One) {
    playlists = {folder / "live.m3u8"};
    add({"-hls_segment_filename", (folder / "live%03d.ts").string(), playlists[0].string()});
  } else {
    // ffmpeg replaces %v by the variant's number, which gives the folders v0 and v1 watched here.
    playlists = {folder / "v0" / "live.m3u8", folder / "v1" / "live.m3u8"};
    add({"-master_pl_name", "master.m3u8", "-var_stream_map", "v:0,a:0 v:1,a:1", "-hls_segment_filename",
         (folder / "v%v" / "seg%03d.ts").string(), (folder / "v%v" / "live.m3u8").string()});
  }
  // The pointers lead into the strings of words, which must not change until the spawn.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&producer_, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start ffmpeg for the live stream");
  }
  const auto started = [&playlists] {
    for (const auto& playlist : playlists) {
      if (SegmentsListed(playlist) < 2) return false;
    }
    return true;
  };
  // Two segments take twice their length in real time, so segments of 4 seconds get 23 seconds.
  if (!awc_test::WaitUntil(started, std::chrono::seconds(15 + 2 * segment_seconds),
                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); })) {
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    Kill();
    throw std::runtime_error("the live stream did not start");
  }
}

LiveHlsStream::~LiveHlsStream() { Kill(); }

void LiveHlsStream::Kill() {
  // Makes a second call harmless, and keeps kill from getting -1, which addresses every process it
  // may signal.
  if (producer_ <= 0) return;
  kill(producer_, SIGKILL);
  // Collects the dead child, which would otherwise stay as a zombie.
  waitpid(producer_, nullptr, 0);
  producer_ = -1;
}
