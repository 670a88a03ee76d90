// One internet radio stream: its connection, ICY demultiplexer, download buffer, decoder thread
// and place on the output device. Connect blocks; everything after it runs on the stream's own
// threads, which keep the stream alive until they have ended. A connection that ends or stalls
// after Connect is made again to the same address, while what is buffered keeps playing.
//
// Play starts the decoder thread detached, so that Free returns at once and never waits for a
// decoder. The thread holds this stream (shared_from_this) until it ends, which Free brings about
// by closing the sample queue and aborting the buffer. After the owner has let go, it touches only
// this stream (its buffer, sample queue and decoders) and three objects that are never destroyed:
// the output device (AudioOutput), the callback queue and the decoder module.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/DecoderChoice.h"
#include "platform/audio/DownloadBuffer.h"
#include "platform/audio/HlsSource.h"
#include "platform/audio/HttpConnection.h"
#include "platform/audio/IcyDemuxer.h"
#include "platform/audio/PcmQueue.h"
#include "platform/audio/Playlist.h"

namespace audio {

class AudioOutput;

// The download buffer holds this many seconds at the station's bit rate (128 kbit/s when the
// server names none), at least kMinBufferBytes. Playback starts once it is 76 % full: 2.5 s lets
// a stream start from the first burst a server like Icecast sends (64 KiB) and rides out short
// network stalls. The floor keeps room for several network reads and metadata intervals on
// low bit rates.
inline constexpr double kBufferSeconds = 2.5;
inline constexpr std::size_t kMinBufferBytes = 32 * 1024;
inline constexpr std::size_t kMaxBufferBytes = 1024 * 1024;
std::size_t BufferCapacityForBitrate(long kbps);

// A stalled stream plays again once its buffer is this full, as a new one starts.
inline constexpr unsigned kResumePercent = 76;

// The time from the start of reconnect try number `tries` - 1 to the start of try `tries` (0
// first): at once, then 0.5 s, then every second. Short waits matter more than sparing the
// server: the buffer runs down meanwhile, and a link that comes back should be found at once.
std::chrono::milliseconds ReconnectDelay(unsigned tries);

// A reconnect try's connect waits this many times as long as the stream's last connect took, at
// least kMinReconnectConnect and at most the time-out: a try into a link that drops everything
// ends soon and the next one sends afresh, while a slow link still has room to answer.
inline constexpr int kReconnectConnectFactor = 3;
inline constexpr std::chrono::milliseconds kMinReconnectConnect{1000};
std::chrono::milliseconds ReconnectConnectTimeout(std::chrono::milliseconds last_connect, long timeout_ms);

// The longest a download-position query waits for new bytes: short beside any report interval,
// long enough that a caller polling an idle download costs next to nothing.
inline constexpr std::chrono::milliseconds kPositionPollWait{30};

struct StreamSettings {
  long timeout_ms;    // connect and stall time-out of each connection
  long reconnect_ms;  // how long after a drop the stream keeps trying; 0: never reconnects
};

class UrlStream : public std::enable_shared_from_this<UrlStream> {
 public:
  UrlStream(DWORD handle, std::string url, StreamSettings settings);
  // An HLS stream whose playlist, read from url, is hls_playlist.
  UrlStream(DWORD handle, std::string url, StreamSettings settings, std::string hls_playlist);
  DWORD Handle() const { return handle_; }

  // Returns 0 once audio has arrived and decodes (an HLS stream: once its media playlist lists
  // segments to fetch), else a BASS_ERROR_ code. An answer that is a playlist fails with
  // BASS_ERROR_FILEFORM and leaves its kind and entries.
  int Connect() AWC_EXCLUDES(mutex_);
  PlaylistKind FoundPlaylist() const AWC_EXCLUDES(mutex_);
  std::vector<std::string> FoundEntries() const AWC_EXCLUDES(mutex_);
  // The text of the playlist found and the address it came from after redirects.
  std::string FoundText() const AWC_EXCLUDES(mutex_);
  std::string FoundAddress() const AWC_EXCLUDES(mutex_);
  // After a failed Connect: what its connection ended with, in words (HttpConnection::FailureCause);
  // empty when the connection did not fail.
  std::string FailureCause() const AWC_EXCLUDES(mutex_);
  // The header lines of the first response, status line first.
  std::vector<std::string> HeaderLines() const AWC_EXCLUDES(mutex_);
  // The BASS_TAG_ICY block of the latest response; stays valid for the next kKeptTexts
  // responses. Null before a response.
  const char* IcyTags() const AWC_EXCLUDES(mutex_);
  // The latest metadata text; stays valid for the next kKeptTexts changes. Null before any.
  const char* MetaText() const AWC_EXCLUDES(mutex_);
  // The download position waits up to kPositionPollWait when nothing has arrived since it was
  // last asked for (see DownloadBuffer::DownloadPositionAfterProgress); Free ends the wait.
  DWORD FilePosition(DWORD mode);
  // BASS_SYNC_META, BASS_SYNC_STALL or BASS_SYNC_END; the procs run on the library's callback
  // thread (CallbackQueue), never on the network or decoder thread.
  HSYNC AddSync(DWORD type, SYNCPROC* proc, void* user) AWC_EXCLUDES(mutex_);
  // Starts decoding onto output after the pre-buffer share (percent of the buffer) is held.
  bool Play(AudioOutput& output, DWORD prebuffer_percent) AWC_EXCLUDES(mutex_);
  // See BASS_ChannelSetTap.
  void SetTap(TAPPROC* proc, void* user) AWC_EXCLUDES(tap_mutex_);
  // Silent at once; the threads end on their own, a reconnect in progress included.
  void Free() AWC_EXCLUDES(mutex_, tap_mutex_);

 private:
  struct Sync {
    HSYNC handle;
    DWORD type;
    SYNCPROC* proc;
    void* user;
  };
  static constexpr std::size_t kKeptTexts = 16;

  // connect_timeout_ms: 0 for the stream's time-out.
  void StartConnection(long connect_timeout_ms = 0) AWC_EXCLUDES(mutex_);
  void StartHls() AWC_EXCLUDES(mutex_);
  // Connect's part for an answer that may be a playlist: reads it whole; true when it is one.
  bool ReadPlaylist(PlaylistKind kind_by_type) AWC_EXCLUDES(mutex_);
  // The network thread, as are OnBody and OnEnd.
  bool OnResponse(const std::vector<std::string>& lines, const std::string& address) AWC_EXCLUDES(mutex_);
  bool OnBody(const char* data, std::size_t size) AWC_EXCLUDES(mutex_);
  void OnEnd(int error, const std::string& cause) AWC_EXCLUDES(mutex_);
  // The network or HLS thread: a response of content_type begins, or audio (with its metadata
  // texts in place) arrives.
  void TapResponse(const std::string& content_type) AWC_EXCLUDES(tap_mutex_);
  void TapAudio(const char* audio, std::size_t size, const std::vector<IcyMeta>& metas)
      AWC_EXCLUDES(tap_mutex_);
  // The network thread of the connection that ended: waits out the back-off, then connects
  // anew; false once the stream gives up or is freed.
  bool Reconnect() AWC_EXCLUDES(mutex_);
  // The decoder thread, once a read has made room.
  void ResumeConnection() AWC_EXCLUDES(mutex_);
  // The decoder thread, once the output was held up (the process was stopped): what waited in
  // the connection meanwhile is long past, so the connection is made anew at the live edge,
  // while the buffer plays.
  void Rejoin() AWC_EXCLUDES(mutex_);
  // The network thread (ICY metadata) or the decoder thread (Ogg comments).
  void SetMeta(std::string text) AWC_EXCLUDES(mutex_);
  // Posts the syncs of type to the callback thread; text (for BASS_SYNC_META) travels with them.
  void PostSyncs(DWORD type, std::uintptr_t value, std::shared_ptr<const std::string> text = nullptr)
      AWC_EXCLUDES(mutex_);
  // The decoder thread, as are the two below.
  void Decode(DWORD prebuffer_percent) AWC_EXCLUDES(mutex_);
  // What a decoder left unread of its response (after a fault) is dropped up to the next
  // response; false when there is none: the download ended or the stream was freed.
  bool SkipToNextResponse();
  std::string NextContentType() AWC_EXCLUDES(mutex_);

  const DWORD handle_;
  const std::string url_;
  const StreamSettings settings_;
  const std::string hls_playlist_;  // empty: a plain stream
  DownloadBuffer buffer_;
  // The network thread of the current connection: bound as each response arrives, as each
  // connection starts after the previous one has ended.
  awc::ThreadOwner network_thread_;
  std::unique_ptr<IcyDemuxer> demuxer_;
  std::string audio_scratch_;
  std::vector<IcyMeta> metas_scratch_;
  std::size_t response_audio_bytes_ = 0;  // audio of the current response so far

  // Held through each call of the tap, so that replacing it waits for a call in progress.
  awc::Mutex tap_mutex_;
  TAPPROC* tap_ AWC_GUARDED_BY(tap_mutex_) = nullptr;
  void* tap_user_ AWC_GUARDED_BY(tap_mutex_) = nullptr;
  std::string tap_type_ AWC_GUARDED_BY(tap_mutex_);  // of the response being received

  // The caller's thread, the network thread, the decoder thread and the output thread all reach
  // the members below.
  mutable awc::Mutex mutex_;
  std::condition_variable changed_;  // connect progress, and Free during a reconnect wait
  std::shared_ptr<HttpConnection> connection_ AWC_GUARDED_BY(mutex_);
  bool responded_ AWC_GUARDED_BY(mutex_) = false;
  bool ended_ AWC_GUARDED_BY(mutex_) = false;
  int end_error_ AWC_GUARDED_BY(mutex_) = 0;
  std::string end_cause_ AWC_GUARDED_BY(mutex_);
  // Connect succeeded: from now on a drop is reconnected.
  bool established_ AWC_GUARDED_BY(mutex_) = false;
  // What Connect found the first response to be.
  DecoderKind decoder_kind_ AWC_GUARDED_BY(mutex_) = DecoderKind::kFfmpeg;
  // Tries since the drop at drop_time_, until audio flows again; when the latest try started.
  bool reconnecting_ AWC_GUARDED_BY(mutex_) = false;
  unsigned tries_ AWC_GUARDED_BY(mutex_) = 0;
  std::chrono::steady_clock::time_point drop_time_ AWC_GUARDED_BY(mutex_);
  std::chrono::steady_clock::time_point try_time_ AWC_GUARDED_BY(mutex_);
  // How long the latest connection that answered took to connect.
  std::chrono::milliseconds connect_time_ AWC_GUARDED_BY(mutex_){0};
  bool playing_ AWC_GUARDED_BY(mutex_) = false;
  bool freed_ AWC_GUARDED_BY(mutex_) = false;
  std::vector<std::string> lines_ AWC_GUARDED_BY(mutex_);
  std::string address_ AWC_GUARDED_BY(mutex_);  // of the first response, after redirects
  PlaylistKind playlist_kind_ AWC_GUARDED_BY(mutex_) = PlaylistKind::kNone;
  std::vector<std::string> playlist_entries_ AWC_GUARDED_BY(mutex_);
  std::string playlist_text_ AWC_GUARDED_BY(mutex_);
  // The first response's body up to one byte past kMaxPlaylistBytes, kept until Connect has
  // established the stream; while reading_playlist_, it is all that body bytes go to.
  std::string playlist_body_ AWC_GUARDED_BY(mutex_);
  bool reading_playlist_ AWC_GUARDED_BY(mutex_) = false;
  std::shared_ptr<HlsSource> hls_ AWC_GUARDED_BY(mutex_);  // an HLS stream's source, set before it starts
  std::deque<std::string> icy_tags_ AWC_GUARDED_BY(mutex_);
  // One per response (or HLS stretch between seams) the decoder has not reached yet.
  std::deque<std::string> content_types_ AWC_GUARDED_BY(mutex_);
  std::deque<std::string> metas_ AWC_GUARDED_BY(mutex_);
  std::vector<Sync> syncs_ AWC_GUARDED_BY(mutex_);
  HSYNC next_sync_ AWC_GUARDED_BY(mutex_) = 1;
  std::shared_ptr<PcmQueue> queue_ AWC_GUARDED_BY(mutex_);
  AudioOutput* output_ AWC_GUARDED_BY(mutex_) = nullptr;
};

}  // namespace audio
