// What the media tests share: generated video files served from 127.0.0.1, addresses that fail
// in known ways, and waiting on the Qt event loop.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "tests/mediaplayer/LocalHttpServer.h"

// The folder of generated media for this test program (created on first use).
std::filesystem::path MediaFolder();

// Runs ffmpeg with args (a shell word list); throws std::runtime_error when it fails.
void RunFfmpeg(const std::string& args);

// Generated once per test program and served by one server for the whole program:
// clip.mp4, 3 s of H.264 320x240 at 25 fps, the top half red and the bottom half blue, with AAC
// sound; not-a-video.mp4, text that claims to be video.
class MediaServer {
 public:
  static MediaServer& Get();
  std::string ClipUrl() const { return server_.Url("clip.mp4"); }
  std::string NotMediaUrl() const { return server_.Url("not-a-video.mp4"); }
  std::string MissingUrl() const { return server_.Url("no-such-channel.mp4"); }
  std::string Url(const std::string& path) const { return server_.Url(path); }

 private:
  MediaServer();
  LocalHttpServer server_;
};

// An address on 127.0.0.1 where nothing listens.
std::string RefusedUrl();

// Processes Qt events until done() holds or timeout_ms pass; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeout_ms);
// Processes Qt events for ms.
void ProcessEventsFor(int ms);
// Whether libmpv is mapped into this process.
bool PlayerLibraryMapped();
