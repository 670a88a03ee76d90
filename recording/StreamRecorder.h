// Records a radio stream as it plays, track by track, without decoding it. The stream's network
// thread hands its bytes over through calls that only append to a bounded queue; a writer thread
// of the recorder's own cuts them into tracks (FrameSplitter, OggSplitter, TsSplitter) and writes
// them (TrackWriter).
//
// The writer thread is detached: it holds a shared_ptr to its recorder, so the recorder lives
// until the thread's last call, finished(), and the thread touches nothing but its recorder and
// the events' captures, which must stay valid until finished() has been called.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "core/ThreadSafety.h"
#include "recording/RecorderSettings.h"

namespace recording {

// The most bytes the queue holds; more means the disk does not keep up, and ends the recording.
inline constexpr std::size_t kQueueBytes = 4 * 1024 * 1024;

class StreamRecorder : public std::enable_shared_from_this<StreamRecorder> {
 public:
  static std::shared_ptr<StreamRecorder> Start(RecorderSettings settings, RecorderEvents events);

  // The feeding thread (the stream's network thread); these never wait for the disk. Bytes
  // before the first Response() are dropped, as are all calls once the recording has ended.
  // A new response (the first, a reconnect, an HLS segment) of this Content-Type follows.
  void Response(const std::string& content_type) AWC_EXCLUDES(mutex_);
  // The audio bytes in order (ICY metadata already taken out).
  void Audio(const char* data, std::size_t size) AWC_EXCLUDES(mutex_);
  // The station's title changed here, between the audio bytes.
  void Title(const std::string& stream_title) AWC_EXCLUDES(mutex_);
  // Any thread, returns at once: what is queued is written, the track in progress is completed
  // as partial, then finished() comes.
  void Stop() AWC_EXCLUDES(mutex_);

  // Public for make_shared; Start() is the way to make one.
  StreamRecorder(RecorderSettings settings, RecorderEvents events);

 private:
  struct Entry {
    enum class Kind { kResponse, kAudio, kTitle } kind;
    std::string bytes;
  };

  void Push(Entry::Kind kind, const char* data, std::size_t size) AWC_EXCLUDES(mutex_);
  // The writer thread's loop.
  void Run() AWC_EXCLUDES(mutex_);

  const RecorderSettings settings_;
  const RecorderEvents events_;

  awc::Mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> queue_ AWC_GUARDED_BY(mutex_);
  std::size_t queued_bytes_ AWC_GUARDED_BY(mutex_) = 0;
  bool stopping_ AWC_GUARDED_BY(mutex_) = false;
  bool overflowed_ AWC_GUARDED_BY(mutex_) = false;
  bool ended_ AWC_GUARDED_BY(mutex_) = false;  // the writer takes nothing more
};

}  // namespace recording
