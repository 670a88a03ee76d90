// Finds the frames of an elementary audio stream, MPEG audio (".mp3") or ADTS AAC (".aac"), so
// that a track begins and ends on a whole frame. A frame counts only when its header is valid
// and the next frame's header follows where its length says and matches it; anything else is
// skipped a byte at a time until such a pair is found. ID3v2 tags between the frames (HLS packed
// audio starts each segment with one) are taken out and handed over whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace recording {

enum class FrameKind { kMpegAudio, kAdts };

class FrameCutter {
 public:
  // offset is the frame's first byte counted over all bytes fed since the cutter was made.
  using FrameHandler = std::function<void(std::string_view frame, std::uint64_t offset)>;
  // end is the offset of the byte after the tag.
  using TagHandler = std::function<void(const std::string& id3_tag, std::uint64_t end)>;

  FrameCutter(FrameKind kind, FrameHandler on_frame, TagHandler on_tag);

  // Bytes fed so far: the offset the next fed byte will have.
  std::uint64_t Fed() const { return buffer_start_ + buffer_.size(); }
  void Feed(std::string_view bytes);
  // The bytes held back (an unfinished frame) are dropped, and the next bytes are searched for
  // frames afresh: the stream continues from another place, as after a reconnect.
  void Resync();

 private:
  // The length of a valid frame header at pos (with at least 7 bytes there), 0 when none; its
  // format key says which headers may follow it.
  std::size_t FrameLength(std::size_t pos, std::uint32_t& key) const;
  // The length of a whole ID3v2 tag at pos, 0 when there is none; -1 when more bytes are needed.
  long long TagLength(std::size_t pos) const;

  FrameKind kind_;
  FrameHandler on_frame_;
  TagHandler on_tag_;
  std::string buffer_;
  std::uint64_t buffer_start_ = 0;
  // The key of the last frame handed over while in sync, whose successor needs no second check;
  // 0 while searching.
  std::uint32_t synced_key_ = 0;
};

}  // namespace recording
