// What the recorder's suites share: streams made by ffmpeg at test time, a recording fed from
// them in odd-sized pieces with titles and reconnects at chosen byte offsets, and what ffprobe
// reads back from the files.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "recording/StreamRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace recording_test {

// A recording of "Test FM" into folder, started while "Band - Opening" plays.
inline recording::RecorderSettings Settings(const std::filesystem::path& folder) {
  recording::RecorderSettings settings;
  settings.folder = folder;
  settings.station = "Test FM";
  settings.date = "2026-05-04";
  settings.title = "Band - Opening";
  return settings;
}

// The command's standard output; its standard error goes along when merge is set.
inline std::string Run(const std::string& command, bool merge = false) {
  std::FILE* pipe = popen((command + (merge ? " 2>&1" : "")).c_str(), "r");
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// path as one word of a shell command.
inline std::string Quote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// seconds of a lavfi source (a tone unless told) encoded by ffmpeg with output options, e.g.
// "-c:a libmp3lame -f mp3".
inline std::string MakeStream(const std::filesystem::path& dir, const std::string& name, double seconds,
                              const std::string& output,
                              const std::string& source = "sine=frequency=440:sample_rate=44100") {
  const std::filesystem::path file = dir / name;
  Run("ffmpeg -nostdin -v error -y -f lavfi -i " + source + ":duration=" + std::to_string(seconds) + " " +
      output + " " + Quote(file));
  return ReadFile(file);
}

// One packet (frame) of a stream or file, as ffprobe finds it.
struct Packet {
  long long pos = 0;
  long long size = 0;
  double duration = 0;
};

inline std::vector<Packet> Packets(const std::filesystem::path& file) {
  std::istringstream lines(
      Run("ffprobe -v error -select_streams a:0 -show_entries packet=pos,size,duration_time -of csv=p=0 " +
          Quote(file)));
  std::vector<Packet> packets;
  for (std::string line; std::getline(lines, line);) {
    Packet packet;
    char comma = 0;
    std::istringstream fields(line);
    fields >> packet.duration >> comma >> packet.size >> comma >> packet.pos;
    packets.push_back(packet);
  }
  return packets;
}

inline double Duration(const std::filesystem::path& file) {
  double total = 0;
  for (const Packet& packet : Packets(file)) total += packet.duration;
  return total;
}

// The seconds of audio the file decodes to, by the samples of its decoded frames.
inline double DecodedSeconds(const std::filesystem::path& file) {
  const double rate = std::atof(
      Run("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 " + Quote(file))
          .c_str());
  std::istringstream lines(
      Run("ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -of csv=p=0 " + Quote(file)));
  double samples = 0;
  for (std::string line; std::getline(lines, line);) samples += std::atof(line.c_str());
  return rate > 0 ? samples / rate : 0;
}

// What ffmpeg says while decoding the whole file: empty when it decodes without an error.
inline std::string DecodeErrors(const std::filesystem::path& file) {
  return Run("ffmpeg -nostdin -v error -i " + Quote(file) + " -f null -", true);
}

// The file's tags, container's and stream's, by lower-case key.
inline std::map<std::string, std::string> Tags(const std::filesystem::path& file) {
  std::istringstream lines(
      Run("ffprobe -v error -show_entries format_tags:stream_tags -of default=nw=1 " + Quote(file)));
  std::map<std::string, std::string> tags;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (line.rfind("TAG:", 0) != 0 || equals == std::string::npos) continue;
    std::string key = line.substr(4, equals - 4);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tags[key] = line.substr(equals + 1);
  }
  return tags;
}

// What happens at a byte offset of the stream fed: a title change, or a reconnect that goes on
// at resume (the bytes between are lost, as in a dropped connection).
struct Event {
  std::size_t offset;
  std::string title;
  std::size_t resume = 0;
};

struct Result {
  std::vector<std::filesystem::path> tracks;  // in the order track_written reported them
  std::string failure;
};

inline Result Record(const recording::RecorderSettings& settings, const std::string& content_type,
                     const std::string& stream, const std::vector<Event>& events) {
  auto result = std::make_shared<Result>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  recording::RecorderEvents callbacks;
  callbacks.track_written = [result](const std::filesystem::path& path) { result->tracks.push_back(path); };
  callbacks.failed = [result](const std::string& reason) { result->failure = reason; };
  callbacks.finished = [finished] { *finished = true; };
  const auto recorder = recording::StreamRecorder::Start(settings, callbacks);
  recorder->Response(content_type);
  // Pieces of an odd size, cut also at each event's offset.
  constexpr std::size_t kPiece = 1237;
  std::size_t pos = 0;
  std::size_t next = 0;
  while (pos < stream.size()) {
    while (next < events.size() && events[next].offset <= pos) {
      const Event& event = events[next++];
      if (event.resume != 0) {
        recorder->Response(content_type);
        pos = event.resume;
      } else {
        recorder->Title(event.title);
      }
    }
    std::size_t end = std::min(stream.size(), pos + kPiece);
    if (next < events.size()) end = std::min(end, std::max(pos + 1, events[next].offset));
    recorder->Audio(stream.data() + pos, end - pos);
    pos = end;
  }
  recorder->Stop();
  EXPECT_TRUE(awc_test::WaitUntil([&] { return finished->load(); }));
  return *result;
}

// The folder's names, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace recording_test
