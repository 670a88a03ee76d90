/*
 * Runs ffmpeg as a child process that writes a live HLS playlist and its segments into a folder.
 * The constructor clears the folder, spawns the producer and returns only when the playlist shows
 * that the stream is under way. The process id in producer_ is the one piece of state: Kill ends
 * the process and resets the id, and the destructor goes through Kill as well.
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

extern char** environ;

namespace {

// Counts the #EXTINF tags, one of which stands before each segment. A playlist that is not there
// yet reads as 0 segments, so this can be polled from the moment ffmpeg starts.
int SegmentsListed(const std::filesystem::path& playlist) {
  std::ifstream in(playlist);
  std::string line;
  int segments = 0;
  while (std::getline(in, line)) segments += line.rfind("#EXTINF", 0) == 0;
  return segments;
}

}  // namespace

LiveHlsStream::LiveHlsStream(std::filesystem::path folder) {
  // A playlist left by an earlier producer would pass for this one's.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string playlist = (folder / "live.m3u8").string();
  // ffmpeg fills in %03d itself: live000.ts, live001.ts and so on.
  const std::string segments = (folder / "live%03d.ts").string();
  // -re paces the generated picture and sound at real time. A key frame every 25 frames at 25
  // frames a second lets each segment be cut at one second.
  std::vector<std::string> words = {"ffmpeg",
                                    "-hide_banner",
                                    "-loglevel",
                                    "error",
                                    "-nostdin",
                                    "-re",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "testsrc2=s=320x240:r=25",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=f=330",
                                    "-c:v",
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
                                    "1",
                                    "-hls_list_size",
                                    "6",
                                    "-hls_flags",
                                    "delete_segments",
                                    "-hls_segment_filename",
                                    segments,
                                    playlist};
  // The pointers lead into the strings of words, so words must not change or go away before the
  // spawn. The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&producer_, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start ffmpeg for the live stream");
  }
  if (!awc_test::WaitUntil([&] { return SegmentsListed(playlist) >= 2; }, std::chrono::seconds(15),
                           [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); })) {
    // A constructor that throws gets no destructor call, so the child has to be ended here.
    Kill();
    throw std::runtime_error("the live stream did not start");
  }
}

LiveHlsStream::~LiveHlsStream() { Kill(); }

void LiveHlsStream::Kill() {
  // After the first call the id is -1, which makes a second call, such as the destructor's, do
  // nothing. Passing -1 on to kill would signal every process the user may signal.
  if (producer_ <= 0) return;
  // SIGKILL cannot be caught, so ffmpeg gets no chance to close the playlist with an end marker.
  kill(producer_, SIGKILL);
  // Reaps the child: no zombie stays behind, and the producer is gone when Kill returns.
  waitpid(producer_, nullptr, 0);
  producer_ = -1;
}
