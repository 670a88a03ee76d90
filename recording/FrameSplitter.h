// Cuts an elementary stream (MPEG audio or ADTS) into tracks at the titles, on frame boundaries.
//
// Where the cut falls: a title arrives at a place in the byte stream (for ICY, where its metadata
// block was; for a tag inside the stream, right after it), and the new track begins with the
// first frame that starts at or after that place. The frame running across the place stays in
// the track before, so each track holds only whole frames and the cut is at most one frame late.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recording/FrameCutter.h"
#include "recording/Splitter.h"
#include "recording/TrackWriter.h"

namespace recording {

class FrameSplitter : public Splitter {
 public:
  FrameSplitter(FrameKind kind, TrackWriter& tracks, std::string title);

  void Audio(std::string_view bytes) override { cutter_.Feed(bytes); }
  void Title(const std::string& title) override { TitleAt(title, cutter_.Fed()); }
  void Seam() override { cutter_.Resync(); }

 private:
  // A title the same as the one it would replace (a reconnect repeats it) makes no cut.
  void TitleAt(const std::string& title, std::uint64_t offset);
  void Frame(std::string_view frame, std::uint64_t offset);

  struct Cut {
    std::string title;
    std::uint64_t offset;
  };

  FrameKind kind_;
  TrackWriter& tracks_;
  std::string title_;
  std::optional<Cut> cut_;
  FrameCutter cutter_;
};

}  // namespace recording
