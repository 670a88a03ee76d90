/*
 * Writes the frames its cutter finds to a TrackWriter and begins a new track when the title
 * changes. TitleAt only notes the change; Frame carries it out at the first frame starting at or
 * after its offset.
 */
#include "recording/FrameSplitter.h"

#include "platform/audio/Id3Title.h"

namespace recording {

FrameSplitter::FrameSplitter(FrameKind kind, TrackWriter& tracks, std::string title)
    : kind_(kind),
      tracks_(tracks),
      title_(std::move(title)),
      cutter_(
          kind, [this](std::string_view frame, std::uint64_t offset) { Frame(frame, offset); },
          [this](const std::string& tag, std::uint64_t end) {
            if (const std::optional<std::string> found = audio::Id3Title(tag)) TitleAt(*found, end);
          }) {}

void FrameSplitter::TitleAt(const std::string& title, std::uint64_t offset) {
  // While a cut waits, its title is the one compared, so a repeated title does not push the cut
  // further back.
  if (title == (cut_ ? cut_->title : title_)) return;
  cut_ = Cut{title, offset};
}

void FrameSplitter::Frame(std::string_view frame, std::uint64_t offset) {
  const bool cut = cut_ && offset >= cut_->offset;
  if (cut) {
    title_ = std::move(cut_->title);
    cut_.reset();
  }
  if (cut || !tracks_.Open()) {
    // MP3 carries its tags in front of the first frame; ADTS has no place for any.
    const bool mp3 = kind_ == FrameKind::kMpegAudio;
    tracks_.Begin(title_, mp3 ? ".mp3" : ".aac", mp3 ? Id3v24Tag(tracks_.TagsFor(title_)) : std::string());
  }
  tracks_.Write(frame);
}

}  // namespace recording
