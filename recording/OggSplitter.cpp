/*
 * Sorts the pages of an Ogg stream into header pages and audio pages and writes one track per
 * logical stream. A beginning page opens a stream in coming_, which gathers header packets until
 * the format's count is reached; the stream then moves to playing_ and a track begins. Later pages
 * with the serial of playing_ are renumbered and written, and those of other streams are dropped.
 * Bytes from before the recording take the same path but only fill playing_.
 */
#include "recording/OggSplitter.h"

#include "recording/TrackTags.h"

namespace recording {

namespace {

constexpr std::string_view kVorbisId("\x01vorbis", 7);
constexpr std::string_view kOpusHead = "OpusHead";

}  // namespace

OggSplitter::OggSplitter(TrackWriter& tracks, std::string title, const std::string& headers_seen)
    : tracks_(tracks), title_(std::move(title)), reader_([this](OggPage& page) { Page(page); }) {
  // While this is set, headers are learned but no track begins and no audio is written. The half
  // page and half-read headers left at the end are then dropped, so that they do not mix with the
  // first live bytes.
  before_recording_ = true;
  reader_.Feed(headers_seen);
  reader_.Resync();
  before_recording_ = false;
  coming_.reset();
}

// playing_ is kept, so audio pages with its serial go on in the same track even when no headers
// are repeated.
void OggSplitter::Seam() {
  reader_.Resync();
  coming_.reset();
  after_seam_ = true;
  // What continues a packet after the seam continues none that was written.
  written_unfinished_ = false;
}

void OggSplitter::Page(OggPage& page) {
  if (page.Begins()) {
    coming_ = Stream{};
    coming_->serial = page.Serial();
  }
  if (coming_ && page.Serial() == coming_->serial) {
    Collect(page);
    return;
  }
  if (before_recording_ || !playing_ || page.Serial() != playing_->serial) return;
  // No track is open yet when playing_ was learned from the bytes before the recording; the first
  // live audio page begins it.
  if (!tracks_.Open()) BeginTrack();
  WriteAudio(page);
}

void OggSplitter::Collect(const OggPage& page) {
  Stream& stream = *coming_;
  const std::string_view lacing = page.Lacing();
  std::string_view body = page.Body();
  if (page.Continued() && stream.packets.empty() && stream.unfinished.empty()) return;
  for (const char value : lacing) {
    const auto piece = static_cast<std::uint8_t>(value);
    stream.unfinished.append(body.substr(0, piece));
    body.remove_prefix(piece);
    if (piece == 255) continue;
    // A value below 255 ends a packet, so unfinished now holds it whole, including pieces from
    // earlier pages.
    stream.packets.push_back(std::move(stream.unfinished));
    stream.unfinished.clear();
    if (stream.packets.size() == 1) {
      const std::string& id = stream.packets.front();
      if (id.compare(0, kVorbisId.size(), kVorbisId) == 0) {
        stream.header_count = 3;
        stream.extension = ".ogg";
      } else if (id.compare(0, kOpusHead.size(), kOpusHead) == 0) {
        stream.header_count = 2;
        stream.extension = ".opus";
      } else {
        throw RecordingError("Recording stopped: this stream's format cannot be recorded");
      }
    }
    if (stream.packets.size() == stream.header_count) {
      StreamReady();
      // StreamReady has emptied coming_, so stream must not be touched again.
      return;
    }
  }
}

void OggSplitter::StreamReady() {
  Stream stream = std::move(*coming_);
  coming_.reset();
  // A reconnect repeats the header pages of the stream playing: the track goes on.
  const bool repeated = after_seam_ && playing_ && playing_->serial == stream.serial;
  after_seam_ = false;
  if (repeated) return;
  // The second packet is the comment header in both formats. A title in it wins over the one given
  // from outside.
  stream.title = CommentTitle(stream.packets[1]).value_or(title_);
  playing_ = std::move(stream);
  if (!before_recording_) BeginTrack();
}

void OggSplitter::BeginTrack() {
  // Works on a copy, so playing_ keeps the packets as they came. When the comments cannot be
  // rewritten, the original packet is used.
  std::vector<std::string> packets = playing_->packets;
  packets[1] = RewriteComments(packets[1], tracks_.TagsFor(playing_->title)).value_or(packets[1]);
  std::string head;
  next_sequence_ = 0;
  for (OggPage& page : HeaderPages(playing_->serial, packets)) {
    SetSequence(page, next_sequence_++);
    head += page.bytes;
  }
  written_unfinished_ = false;
  tracks_.Begin(playing_->title, playing_->extension, head);
}

void OggSplitter::WriteAudio(OggPage& page) {
  // A page with nothing left returns before taking a sequence number, so the numbers in the file
  // have no gap. written_unfinished_ stays false, and the next page's continuation is dropped as
  // well.
  if (!written_unfinished_ && !DropContinuation(page)) return;
  written_unfinished_ = page.EndsUnfinished();
  SetSequence(page, next_sequence_++);
  tracks_.Write(page.bytes);
}

}  // namespace recording
