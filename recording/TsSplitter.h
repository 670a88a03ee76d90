// Cuts the audio of an MPEG transport stream into tracks: its elementary stream goes through a
// FrameSplitter (".aac" for ADTS, ".mp3" for MPEG audio), and the titles of its timed ID3 tags
// cut there, where the audio demultiplexed so far ends.
#pragma once

#include <memory>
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
  MpegTsAudio demuxer_;
};

}  // namespace recording
