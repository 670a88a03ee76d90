// One internet radio stream: its connection, ICY demultiplexer, download buffer, decoder thread
// and place on the output device. Connect blocks; everything after it runs on the stream's own
// threads, which keep the stream alive until they have ended.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/DownloadBuffer.h"
#include "platform/audio/HttpConnection.h"
#include "platform/audio/IcyDemuxer.h"
#include "platform/audio/PcmQueue.h"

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

class UrlStream : public std::enable_shared_from_this<UrlStream> {
 public:
  UrlStream(DWORD handle, std::string url, long timeout_ms);

  // Returns 0 once audio has arrived and decodes, else a BASS_ERROR_ code.
  int Connect();
  // The header lines of the response, status line first.
  std::vector<std::string> HeaderLines() const;
  // The BASS_TAG_ICY block; null before a response.
  const char* IcyTags() const;
  // The latest metadata text; stays valid for the next kKeptMetas changes. Null before any.
  const char* MetaText() const;
  DWORD FilePosition(DWORD mode) const;
  HSYNC AddMetaSync(SYNCPROC* proc, DWORD user);
  // Starts decoding onto output after the pre-buffer share (percent of the buffer) is held.
  bool Play(AudioOutput& output, DWORD prebuffer_percent);
  // Silent at once; the threads end on their own.
  void Free();

 private:
  struct Sync {
    HSYNC handle;
    SYNCPROC* proc;
    DWORD user;
  };
  static constexpr std::size_t kKeptMetas = 16;

  bool OnResponse(const std::vector<std::string>& lines);
  bool OnBody(const char* data, std::size_t size);
  void OnEnd(int error);
  void SetMeta(std::string text);
  void Decode(DWORD prebuffer_percent);

  const DWORD handle_;
  std::shared_ptr<HttpConnection> connection_;
  DownloadBuffer buffer_;
  std::unique_ptr<IcyDemuxer> demuxer_;  // network thread only, after the response
  std::string audio_scratch_;            // network thread only
  std::vector<std::string> metas_scratch_;

  // Guards every member below: the caller's thread, the network thread, the decoder thread and
  // the output thread all reach them.
  mutable std::mutex mutex_;
  std::condition_variable connect_changed_;
  bool responded_ = false;
  bool ended_ = false;
  int end_error_ = 0;
  bool playing_ = false;
  bool freed_ = false;
  std::vector<std::string> lines_;
  std::string icy_tags_;
  std::string content_type_;
  std::deque<std::string> metas_;
  std::vector<Sync> syncs_;
  HSYNC next_sync_ = 1;
  std::shared_ptr<PcmQueue> queue_;
  AudioOutput* output_ = nullptr;
};

}  // namespace audio
