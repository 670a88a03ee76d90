#include "recording/MpegTsAudio.h"

namespace recording {

namespace {

constexpr char kSync = 0x47;
constexpr std::uint8_t kStreamMpeg1Audio = 0x03;
constexpr std::uint8_t kStreamMpeg2Audio = 0x04;
constexpr std::uint8_t kStreamAdts = 0x0F;
constexpr std::uint8_t kStreamId3 = 0x15;

std::uint8_t At(std::string_view bytes, std::size_t pos) { return static_cast<std::uint8_t>(bytes[pos]); }

// The payload of a PES packet's first piece: after its 6-byte start and, for the stream ids that
// have it, the optional header. Empty when the piece is no PES start.
std::string_view PesPayload(std::string_view payload) {
  if (payload.size() < 9 || At(payload, 0) != 0 || At(payload, 1) != 0 || At(payload, 2) != 1) return {};
  const std::size_t header = 9 + At(payload, 8);
  return header <= payload.size() ? payload.substr(header) : std::string_view();
}

}  // namespace

bool LooksLikeMpegTs(std::string_view bytes) {
  return bytes.size() >= 3 * kTsPacketBytes && bytes[0] == kSync && bytes[kTsPacketBytes] == kSync &&
         bytes[2 * kTsPacketBytes] == kSync;
}

void MpegTsAudio::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::size_t pos = 0;
  while (buffer_.size() - pos >= kTsPacketBytes) {
    // In sync when this packet and the next (when already here) start with the sync byte.
    const bool next_ok = buffer_.size() - pos < 2 * kTsPacketBytes || buffer_[pos + kTsPacketBytes] == kSync;
    if (buffer_[pos] != kSync || !next_ok) {
      ++pos;
      continue;
    }
    Packet(std::string_view(buffer_).substr(pos, kTsPacketBytes), buffer_start_ + pos);
    pos += kTsPacketBytes;
  }
  buffer_.erase(0, pos);
  buffer_start_ += pos;
}

void MpegTsAudio::Resync() {
  buffer_start_ += buffer_.size();
  buffer_.clear();
  tag_.clear();
}

void MpegTsAudio::Packet(std::string_view packet, std::uint64_t offset) {
  const bool unit_start = (At(packet, 1) & 0x40) != 0;
  const auto pid = static_cast<std::uint16_t>(((At(packet, 1) & 0x1F) << 8) | At(packet, 2));
  const int adaptation = (At(packet, 3) >> 4) & 0x03;
  if ((adaptation & 0x01) == 0) return;  // no payload
  std::size_t start = 4;
  if (adaptation == 3) start += 1 + At(packet, 4);
  if (start >= packet.size()) return;
  std::string_view payload = packet.substr(start);

  if (pid == 0 || (pmt_pid_ && pid == *pmt_pid_)) {
    if (!unit_start) return;  // tables that span packets do not occur for one program
    const std::size_t pointer = At(payload, 0);
    if (1 + pointer < payload.size()) Table(payload.substr(1 + pointer), pid);
    return;
  }
  if (audio_pid_ && pid == *audio_pid_) {
    if (unit_start) payload = PesPayload(payload);
    if (!payload.empty()) handlers_.audio(payload, offset);
    return;
  }
  if (id3_pid_ && pid == *id3_pid_) {
    if (unit_start) {
      tag_.clear();
      payload = PesPayload(payload);
    }
    tag_.append(payload);
    EndTag();
  }
}

void MpegTsAudio::EndTag() {
  // The unit is handed over as soon as the tag's own length is there, not at the next unit.
  if (tag_.size() < 10 || tag_.compare(0, 3, "ID3") != 0) return;
  std::size_t length = 10;
  for (std::size_t i = 6; i < 10; ++i) length += std::size_t(At(tag_, i) & 0x7F) << (7 * (9 - i));
  if (tag_.size() < length) return;
  handlers_.tag(tag_.substr(0, length));
  tag_.clear();
}

void MpegTsAudio::Table(std::string_view section, std::uint16_t pid) {
  if (section.size() < 12) return;
  const std::size_t length =
      std::min<std::size_t>(3 + (((At(section, 1) & 0x0F) << 8) | At(section, 2)), section.size());
  if (length < 12) return;
  const std::size_t end = length - 4;  // before the CRC
  if (pid == 0) {
    // PAT: the first program other than the network's (number 0) names its PMT.
    for (std::size_t pos = 8; pos + 4 <= end; pos += 4) {
      const int program = (At(section, pos) << 8) | At(section, pos + 1);
      if (program != 0) {
        pmt_pid_ = static_cast<std::uint16_t>(((At(section, pos + 2) & 0x1F) << 8) | At(section, pos + 3));
        return;
      }
    }
    return;
  }
  // PMT: its streams after the program info.
  std::size_t pos = 12 + (((At(section, 10) & 0x0F) << 8) | At(section, 11));
  for (; pos + 5 <= end; pos += 5 + (((At(section, pos + 3) & 0x0F) << 8) | At(section, pos + 4))) {
    const std::uint8_t type = At(section, pos);
    const auto stream_pid =
        static_cast<std::uint16_t>(((At(section, pos + 1) & 0x1F) << 8) | At(section, pos + 2));
    if (!audio_pid_ && (type == kStreamAdts || type == kStreamMpeg1Audio || type == kStreamMpeg2Audio)) {
      audio_pid_ = stream_pid;
      handlers_.audio_found(type == kStreamAdts ? FrameKind::kAdts : FrameKind::kMpegAudio);
    } else if (!id3_pid_ && type == kStreamId3) {
      id3_pid_ = stream_pid;
    }
  }
}

}  // namespace recording
