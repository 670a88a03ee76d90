// Cuts an Ogg stream (Vorbis or Opus) into tracks. A station changes its title in Ogg by starting
// a new chained logical stream, whose comment header names it, so each track is one logical
// stream from its first (BOS) page; a title given from outside names a stream whose comments
// hold none, and makes no cut. Each track starts with its stream's header pages, the comment
// header rewritten with the track's tags, and its pages renumbered from there with their CRCs
// set anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/OggPages.h"
#include "recording/Splitter.h"
#include "recording/TrackWriter.h"

namespace recording {

class OggSplitter : public Splitter {
 public:
  // headers_seen: bytes from before the recording that hold the header pages of the stream
  // playing, so that a recording joined in its middle writes a file that decodes.
  OggSplitter(TrackWriter& tracks, std::string title, const std::string& headers_seen);

  void Audio(std::string_view bytes) override { reader_.Feed(bytes); }
  void Title(const std::string& title) override { title_ = title; }
  void Seam() override;

 private:
  struct Stream {
    std::uint32_t serial = 0;
    std::size_t header_count = 0;  // Vorbis has three header packets, Opus two
    std::string extension;
    std::vector<std::string> packets;
    std::string unfinished;  // a header packet that goes on in the next page
    std::string title;
  };

  void Page(OggPage& page);
  void Collect(const OggPage& page);
  void StreamReady();
  void BeginTrack();
  void WriteAudio(OggPage& page);

  TrackWriter& tracks_;
  std::string title_;
  OggPageReader reader_;
  bool before_recording_ = false;
  bool after_seam_ = false;
  std::optional<Stream> coming_;   // a stream whose header pages are being read
  std::optional<Stream> playing_;  // the stream whose audio pages are written
  std::uint32_t next_sequence_ = 0;
  bool written_unfinished_ = false;  // the last page written ends in the middle of a packet
};

}  // namespace recording
