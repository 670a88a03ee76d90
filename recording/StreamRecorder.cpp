/*
 * Turns the feeding thread's calls into queue entries and, on a writer thread, plays them into a
 * Recording. Push() and Run() share the queue and its flags under mutex_; Run() takes the whole
 * queue in one swap, then cuts and writes with the lock released, so feeding never waits for the
 * disk. Recording picks a splitter by the response's format, and audio, titles and seams reach it
 * through replayed_ in queue order. A RecordingError on the way ends the loop, and finished()
 * follows as it does after a normal stop.
 */
#include "recording/StreamRecorder.h"

#include <thread>

#include "recording/FrameSplitter.h"
#include "recording/MpegTsAudio.h"
#include "recording/OggSplitter.h"
#include "recording/ReplayedAudio.h"
#include "recording/StreamFormat.h"
#include "recording/TrackWriter.h"
#include "recording/TsSplitter.h"

namespace recording {

namespace {

const char* const kFormatFailure = "Recording stopped: this stream's format cannot be recorded";
const char* const kOverflowFailure = "Recording stopped: the disk does not keep up with the stream";

// The writer thread's state: the format of the responses and what cuts them.
class Recording {
 public:
  Recording(const RecorderSettings& settings, const RecorderEvents& events)
      : settings_(settings),
        title_(settings.title),
        tracks_(settings, events.track_written),
        replayed_({.audio = [this](std::string_view bytes) { splitter_->Audio(bytes); },
                   .title = [this](const std::string& title) { splitter_->Title(title); },
                   .seam = [this] { splitter_->Seam(); }}) {}

  void Response(const std::string& content_type) {
    const StreamFormat format = FormatOf(content_type);
    if (format == StreamFormat::kNone) throw RecordingError(kFormatFailure);
    // A reconnect or the next segment in the same format keeps its splitter, so the track goes on
    // across the seam. While sniffing there is no splitter yet, so a second untyped response falls
    // through and starts its sniffing afresh.
    if (splitter_ && format == format_) {
      replayed_.Seam();
      return;
    }
    // Another format goes on in a track of its own.
    End();
    // End() has to come first: it passes held bytes through the old splitter into the file that
    // this call completes as partial.
    tracks_.End();
    splitter_.reset();
    sniffed_.clear();
    format_ = format;
    switch (format) {
      case StreamFormat::kMpegAudio:
        splitter_ = std::make_unique<FrameSplitter>(FrameKind::kMpegAudio, tracks_, title_);
        break;
      case StreamFormat::kAdts:
        splitter_ = std::make_unique<FrameSplitter>(FrameKind::kAdts, tracks_, title_);
        break;
      case StreamFormat::kOgg:
        splitter_ = std::make_unique<OggSplitter>(tracks_, title_, settings_.ogg_headers);
        break;
      case StreamFormat::kMpegTs:
        splitter_ = std::make_unique<TsSplitter>(tracks_, title_);
        break;
      case StreamFormat::kSniff:
      case StreamFormat::kNone:
        break;
    }
  }

  void Audio(std::string_view bytes) {
    if (!splitter_ && format_ == StreamFormat::kSniff) {
      // An untyped response is recorded when it is a transport stream, which its first packets show.
      sniffed_.append(bytes);
      if (sniffed_.size() < 3 * kTsPacketBytes) return;
      if (!LooksLikeMpegTs(sniffed_)) throw RecordingError(kFormatFailure);
      splitter_ = std::make_unique<TsSplitter>(tracks_, title_);
      // The new splitter gets all the bytes collected so far, not just the latest piece, or the
      // recording would lose its start.
      bytes = sniffed_;
    }
    if (splitter_) replayed_.Audio(bytes);
  }

  void Title(const std::string& title) {
    // Kept even without a splitter, so that the one made next starts with the latest title.
    title_ = title;
    if (splitter_) replayed_.Title(title);
  }

  // What a reconnect's first bytes still hold goes to the track.
  void End() {
    if (splitter_) replayed_.Flush();
  }

  TrackWriter& Tracks() { return tracks_; }

 private:
  const RecorderSettings& settings_;
  std::string title_;
  TrackWriter tracks_;
  StreamFormat format_ = StreamFormat::kNone;
  std::string sniffed_;
  std::unique_ptr<Splitter> splitter_;
  ReplayedAudio replayed_;  // between the responses and splitter_
};

}  // namespace

std::shared_ptr<StreamRecorder> StreamRecorder::Start(RecorderSettings settings, RecorderEvents events) {
  auto recorder = std::make_shared<StreamRecorder>(std::move(settings), std::move(events));
  std::thread([recorder] { recorder->Run(); }).detach();
  return recorder;
}

StreamRecorder::StreamRecorder(RecorderSettings settings, RecorderEvents events)
    : settings_(std::move(settings)), events_(std::move(events)) {}

void StreamRecorder::Response(const std::string& content_type) {
  Push(Entry::Kind::kResponse, content_type.data(), content_type.size());
}

void StreamRecorder::Audio(const char* data, std::size_t size) { Push(Entry::Kind::kAudio, data, size); }

void StreamRecorder::Title(const std::string& stream_title) {
  Push(Entry::Kind::kTitle, stream_title.data(), stream_title.size());
}

void StreamRecorder::Push(Entry::Kind kind, const char* data, std::size_t size) {
  awc::MutexLock lock(mutex_);
  if (ended_ || stopping_ || overflowed_) return;
  // Exactly kQueueBytes (4,194,304) still fits: with 4,000,000 bytes queued, 194,304 more are
  // taken and 194,305 overflow. The backlog is dropped at once, since Run() then reports the
  // failure without writing it.
  if (queued_bytes_ + size > kQueueBytes) {
    overflowed_ = true;
    queue_.clear();
    queued_bytes_ = 0;
  } else if (kind == Entry::Kind::kAudio && !queue_.empty() && queue_.back().kind == Entry::Kind::kAudio) {
    // Adjacent audio grows one entry; a title or response in between gets its own, which keeps its
    // place among the bytes.
    queue_.back().bytes.append(data, size);
    queued_bytes_ += size;
  } else {
    queue_.push_back(Entry{kind, std::string(data, size)});
    queued_bytes_ += size;
  }
  wake_.notify_one();
}

void StreamRecorder::Stop() {
  awc::MutexLock lock(mutex_);
  stopping_ = true;
  wake_.notify_one();
}

void StreamRecorder::Run() {
  // Lives outside the try block because the handler still needs it to abandon the track.
  Recording recording(settings_, events_);
  try {
    for (bool last = false; !last;) {
      std::deque<Entry> batch;
      bool overflowed = false;
      {
        awc::MutexLock lock(mutex_);
        while (queue_.empty() && !stopping_ && !overflowed_) lock.Wait(wake_);
        // The queue and the flags are read under one lock: when stopping_ is seen, ended_ is set
        // with the last batch in hand, so nothing can be queued after it that would never be
        // written.
        batch.swap(queue_);
        queued_bytes_ = 0;
        overflowed = overflowed_;
        last = stopping_ || overflowed_;
        ended_ = last;
      }
      if (overflowed) throw RecordingError(kOverflowFailure);
      for (const Entry& entry : batch) {
        switch (entry.kind) {
          case Entry::Kind::kResponse:
            recording.Response(entry.bytes);
            break;
          case Entry::Kind::kAudio:
            recording.Audio(entry.bytes);
            break;
          case Entry::Kind::kTitle:
            recording.Title(entry.bytes);
            break;
        }
      }
      recording.Tracks().Flush();
    }
    recording.End();
    recording.Tracks().End();
  } catch (const RecordingError& error) {
    // The unfinished file is removed, while tracks completed earlier stay. Setting ended_ then
    // makes Push() turn further calls away, as no thread empties the queue any more.
    recording.Tracks().Abandon();
    {
      awc::MutexLock lock(mutex_);
      ended_ = true;
      queue_.clear();
    }
    if (events_.failed) events_.failed(error.what());
  }
  if (events_.finished) events_.finished();
}

}  // namespace recording
