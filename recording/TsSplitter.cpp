/*
 * Feeds a transport stream's demultiplexed audio to a FrameSplitter, which is made when the
 * demuxer reports the kind of audio; the audio callback uses audio_ unchecked, so that report must
 * come first.
 */
#include "recording/TsSplitter.h"

#include "platform/audio/Id3Title.h"

namespace recording {

TsSplitter::TsSplitter(TrackWriter& tracks, std::string title)
    : tracks_(tracks),
      title_(std::move(title)),
      demuxer_({[this](FrameKind kind) { audio_ = std::make_unique<FrameSplitter>(kind, tracks_, title_); },
                [this](std::string_view bytes, std::uint64_t packet) {
                  // A title given after 1,000 bytes leaves audio from a packet at 940 in the old
                  // track and cuts at audio from one at 1,128.
                  if (cut_ && packet >= cut_->offset) {
                    audio_->Title(cut_->title);
                    cut_.reset();
                  }
                  audio_->Audio(bytes);
                },
                [this](const std::string& tag) {
                  if (const std::optional<std::string> found = audio::Id3Title(tag); found && audio_) {
                    audio_->Title(*found);
                  }
                }}) {}

void TsSplitter::Title(const std::string& title) {
  if (audio_) {
    // A newer title replaces one that has not cut yet.
    cut_ = Cut{title, demuxer_.Fed()};
  } else {
    title_ = title;
  }
}

void TsSplitter::Seam() {
  demuxer_.Resync();
  if (audio_) audio_->Seam();
}

}  // namespace recording
