// The download side of an HLS stream: reads the playlists (a master playlist's first variant,
// then its media playlist, reloaded while the stream is live) and hands the bytes of every
// segment in order to a sink, so that they make one continuous stream (MPEG-TS, ADTS, or
// fragmented MP4 after its initialization section) for the decoder. Every playlist and segment
// is fetched by an HttpConnection: the same time-outs, TLS checks and http(s)-only rule as a
// radio stream.
//
// Start runs the source on a detached thread of its own, so that neither Abort nor the owner's
// letting go ever waits for the network. The thread holds this source (shared_from_this) and
// through it the handlers until it ends, which Abort brings about soon: it ends the wait between
// reloads and the fetch in progress. After the owner has let go, the thread touches only this
// source, what its handlers hold, and the connection it fetches with, which keeps itself alive
// the same way.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <string>

#include "core/ThreadSafety.h"
#include "platform/audio/HttpConnection.h"

namespace audio {

class HlsSource : public std::enable_shared_from_this<HlsSource> {
 public:
  struct Handlers {
    // Once, before the first bytes: the segments' Content-Type and the stream's declared bit rate
    // in kbit/s (0 when unknown). Returning false ends the source.
    std::function<bool(const std::string& content_type, long kbps)> start;
    // Segment bytes; false pauses the transfer until Resume.
    std::function<bool(const char* data, std::size_t size)> data;
    // Once, last: 0 when the stream is complete, else a BASS_ERROR_ code.
    std::function<void(int error)> end;
  };

  // playlist: the text already read from address. retry_ms: how long reloads and segments may
  // keep failing before the source gives up.
  HlsSource(std::string address, std::string playlist, long timeout_ms, long retry_ms);

  void Start(Handlers handlers);
  void Resume() AWC_EXCLUDES(mutex_);
  void Abort() AWC_EXCLUDES(mutex_);

 private:
  // The HLS thread.
  void Run() AWC_EXCLUDES(mutex_);
  // Fetches url whole into text (at most the longest playlist); returns 0 or a BASS_ERROR_ code.
  int FetchText(const std::string& url, std::string& text);
  // Fetches url into the sink; returns 0 or a BASS_ERROR_ code.
  int FetchSegment(const std::string& url);
  int Fetch(const std::string& url, HttpConnection::BodyHandler body, std::string* content_type)
      AWC_EXCLUDES(mutex_);
  // Waits for the time or Abort; false once aborted.
  bool Sleep(std::chrono::milliseconds time) AWC_EXCLUDES(mutex_);

  const std::string address_;
  const std::string first_playlist_;
  const long timeout_ms_;
  const long retry_ms_;
  Handlers handlers_;
  awc::ThreadOwner hls_thread_;  // bound as Run starts
  // The HLS thread's, and the segment body handler's, which runs on the fetch's network thread
  // while the HLS thread waits for that fetch to end.
  bool started_ = false;
  long kbps_ = 0;

  // Shared by the HLS thread and the callers of Resume and Abort.
  awc::Mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<HttpConnection> current_ AWC_GUARDED_BY(mutex_);
  bool aborted_ AWC_GUARDED_BY(mutex_) = false;
};

}  // namespace audio
