// Cuts the audio of an MPEG transport stream into tracks: its elementary stream goes through a
// FrameSplitter (".aac" for ADTS, ".mp3" for MPEG audio). A title given between the stream's bytes
// takes effect before the audio of the first transport packet at or after that place, so the cut
// is the first frame whose PES packet begins there or later; the titles of the stream's own timed
// ID3 tags cut where the audio demultiplexed so far ends.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recording/FrameSplitter.h"
#include "recording/MpegTsAudio.h"
#include "recording/Splitter.h"
#include "recording/TrackWriter.h"

namespace recording {

class TsSplitter : public Splitter {
 public:
  TsSplitter(TrackWriter& tracks, std::string title);

  void Audio(std::string_view bytes) override { demuxer_.Feed(bytes); }
  void Title(const std::string& title) override;
  void Seam() override;

 private:
  TrackWriter& tracks_;
  std::string title_;  // until the audio stream is found
  std::unique_ptr<FrameSplitter> audio_;
  struct Cut {
    std::string title;
    std::uint64_t offset;  // in the transport stream's bytes
  };
  std::optional<Cut> cut_;
  MpegTsAudio demuxer_;
};

}  // namespace recording
