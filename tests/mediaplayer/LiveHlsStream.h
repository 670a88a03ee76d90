// A live HLS stream produced by ffmpeg into a folder while the test runs: a moving test picture
// with sound, segments of one second unless asked otherwise, no end marker while the producer
// lives. Either one variant
// (live.m3u8) or a master playlist (master.m3u8) of two, each with its own sound: 640x480 at
// about 1.7 Mbit/s and 320x240 at about 240 kbit/s.
#pragma once

#include <sys/types.h>

#include <filesystem>

class LiveHlsStream {
 public:
  enum class Variants { One, Two };
  // Empties folder, starts the producer there and waits until each playlist lists two segments;
  // throws on failure.
  explicit LiveHlsStream(std::filesystem::path folder, Variants variants = Variants::One, int segment_seconds = 1);
  ~LiveHlsStream();
  LiveHlsStream(const LiveHlsStream&) = delete;
  LiveHlsStream& operator=(const LiveHlsStream&) = delete;

  // The producer dies without a word: the playlist stays as it was, with no end marker.
  void Kill();

 private:
  pid_t producer_ = -1;
};
