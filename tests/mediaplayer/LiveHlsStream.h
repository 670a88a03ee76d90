// A live HLS stream produced by ffmpeg into a folder while the test runs: a moving test picture
// with sound, one-second segments, no end marker while the producer lives.
#pragma once

#include <sys/types.h>

#include <filesystem>

class LiveHlsStream {
 public:
  // Empties folder, starts the producer there and waits until the playlist lists two segments;
  // throws on failure.
  explicit LiveHlsStream(std::filesystem::path folder);
  ~LiveHlsStream();
  LiveHlsStream(const LiveHlsStream&) = delete;
  LiveHlsStream& operator=(const LiveHlsStream&) = delete;

  // The producer dies without a word: the playlist stays as it was, with no end marker.
  void Kill();

 private:
  pid_t producer_ = -1;
};
