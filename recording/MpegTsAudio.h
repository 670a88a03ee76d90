// The audio of an MPEG transport stream (HLS segments): the elementary stream of its first audio
// program stream, ADTS AAC or MPEG audio, as bytes in order, and the ID3 tags its timed metadata
// stream (stream type 0x15) carries. Packets are found by their 0x47 sync every 188 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "recording/FrameCutter.h"

namespace recording {

inline constexpr std::size_t kTsPacketBytes = 188;

// True when bytes begin with three packets' syncs (what a type such as application/octet-stream
// needs before it is taken for a transport stream); bytes must hold 3 * 188 of them.
bool LooksLikeMpegTs(std::string_view bytes);

class MpegTsAudio {
 public:
  struct Handlers {
    std::function<void(FrameKind kind)> audio_found;  // once, before the first audio bytes
    // packet is the offset of the transport packet that carried bytes, counted over all bytes fed.
    std::function<void(std::string_view bytes, std::uint64_t packet)> audio;
    std::function<void(const std::string& id3_tag)> tag;
  };
  explicit MpegTsAudio(Handlers handlers) : handlers_(std::move(handlers)) {}

  // Bytes fed so far: the offset the next fed byte will have.
  std::uint64_t Fed() const { return buffer_start_ + buffer_.size(); }
  void Feed(std::string_view bytes);
  // Drops a packet cut short and an unfinished metadata unit; the program found stays.
  void Resync();

 private:
  void Packet(std::string_view packet, std::uint64_t offset);
  void Table(std::string_view section, std::uint16_t pid);
  // Hands the gathered metadata unit over once its ID3 tag is whole.
  void EndTag();

  Handlers handlers_;
  std::string buffer_;
  std::uint64_t buffer_start_ = 0;
  std::optional<std::uint16_t> pmt_pid_;
  std::optional<std::uint16_t> audio_pid_;
  std::optional<std::uint16_t> id3_pid_;
  std::string tag_;  // the metadata unit being gathered
};

}  // namespace recording
