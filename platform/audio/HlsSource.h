// The download side of an HLS stream: reads the playlists (a master playlist, then the media
// playlist of the variant chosen, reloaded while the stream is live) and hands every segment,
// whole and in order, to a sink, so that they make one continuous stream (MPEG-TS, ADTS, or
// fragmented MP4 after its initialization section) for the decoder. Where the stream does not
// continue from one segment to the next (EXT-X-DISCONTINUITY), the sink is told first, so that
// the decoder starts afresh there as after a reconnect.
//
// Of a master playlist's variants, the first is fetched first, then the one that the rate of
// the segment downloads carries (HlsVariantChoice); a switch of variant is a seam as well.
// Segments are fetched whole before they are handed on, so that a fetch is never held up by a
// full buffer and its time measures the link alone; the HLS thread waits for room between
// segments instead.
//
// Every playlist and segment is fetched by an HttpConnection: the same time-outs, TLS checks and
// http(s)-only rule as a radio stream, and so is every key of segments encrypted with AES-128
// (EXT-X-KEY), fetched once for each address. A segment whose key cannot be fetched, or does not
// decrypt it, fails as one that cannot be fetched; a stream encrypted in a way this source cannot
// decrypt (SAMPLE-AES and the like) fails with BASS_ERROR_FILEFORM. Neither reaches the decoder.
//
// Start runs the source on a detached thread of its own, so that neither Abort nor the owner's
// letting go ever waits for the network. The thread holds this source (shared_from_this) and
// through it the handlers until it ends, which Abort brings about soon: it ends the wait between
// reloads, the wait for room and the fetch in progress. After the owner has let go, the thread
// touches only this source, what its handlers hold, and the connection it fetches with, which
// keeps itself alive the same way.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ThreadSafety.h"
#include "platform/audio/HttpConnection.h"
#include "platform/audio/Playlist.h"

namespace audio {

class HlsSource : public std::enable_shared_from_this<HlsSource> {
 public:
  // All run on the HLS thread.
  struct Handlers {
    // Once, as soon as the media playlist lists a segment to fetch, before the first bytes: the
    // Content-Type that the segment's name tells (empty when it tells none; a first segment of
    // another type comes after a seam) and the stream's declared bit rate in kbit/s (0 when
    // unknown). Returning false ends the source.
    std::function<bool(const std::string& content_type, long kbps)> start;
    // Before the bytes of a segment that does not continue the stream so far, with the
    // Content-Type of what follows.
    std::function<void(const std::string& content_type)> seam;
    // A whole segment (or initialization section); false: the sink is full, and the source waits
    // for Resume before it hands on the next.
    std::function<bool(const char* data, std::size_t size)> data;
    // Once, last: 0 when the stream is complete, else a BASS_ERROR_ code.
    std::function<void(int error)> end;
  };

  // playlist: the text already read from address. retry_ms: how long reloads and segments may
  // keep failing before the source gives up; a live media playlist that stops changing ends it
  // sooner, after three of its target durations.
  HlsSource(std::string address, std::string playlist, long timeout_ms, long retry_ms);

  void Start(Handlers handlers);
  void Resume() AWC_EXCLUDES(mutex_);
  void Abort() AWC_EXCLUDES(mutex_);
  // The segments still to come are long past (the process was stopped): the next one fetched is
  // near the live edge again, after a seam, as at the start.
  void Rejoin() AWC_EXCLUDES(mutex_);

 private:
  // The HLS thread.
  void Run() AWC_EXCLUDES(mutex_);
  // Fetches url whole into bytes, keeping at most the first `most` of them, and the Content-Type
  // it came with; returns 0 or a BASS_ERROR_ code.
  int Fetch(const std::string& url, std::size_t most, std::string& bytes, std::string* content_type)
      AWC_EXCLUDES(mutex_);
  // Fetches the playlist at url whole; a longer one than kMaxPlaylistBytes fails with
  // BASS_ERROR_FILEFORM.
  int FetchPlaylist(const std::string& url, std::string& text) AWC_EXCLUDES(mutex_);
  // Fetches url whole and decrypted as key says (sequence: the segment's media sequence number),
  // and the seconds the fetch of url took, when asked; returns 0 or a BASS_ERROR_ code.
  int FetchPlain(const std::string& url, const HlsKey& key, long long sequence, std::string& bytes,
                 std::string& content_type, double* seconds);
  // Hands bytes to the sink, after a seam when fresh; false once the source is to end.
  bool Deliver(const std::string& bytes, const std::string& content_type, bool fresh) AWC_EXCLUDES(mutex_);
  // Waits for the time or Abort; false once aborted.
  bool Sleep(std::chrono::milliseconds time) AWC_EXCLUDES(mutex_);

  const std::string address_;
  const std::string first_playlist_;
  const long timeout_ms_;
  const long retry_ms_;
  Handlers handlers_;
  awc::ThreadOwner hls_thread_;  // bound as Run starts
  // The HLS thread's.
  bool started_ = false;    // the start handler has been called
  bool delivered_ = false;  // and bytes handed on
  std::string announced_type_;
  long kbps_ = 0;
  std::map<std::string, std::string> keys_;  // by address

  // Shared by the HLS thread and the callers of Resume and Abort.
  awc::Mutex mutex_;
  std::condition_variable changed_;
  std::shared_ptr<HttpConnection> current_ AWC_GUARDED_BY(mutex_);
  bool aborted_ AWC_GUARDED_BY(mutex_) = false;
  bool room_ AWC_GUARDED_BY(mutex_) = false;    // Resume since the sink was last handed bytes
  bool rejoin_ AWC_GUARDED_BY(mutex_) = false;  // Rejoin since the HLS thread last looked
};

}  // namespace audio
