#include "recording/FrameCutter.h"

#include <algorithm>
#include <array>

namespace recording {

namespace {

constexpr std::size_t kHeaderBytes = 7;
constexpr std::size_t kId3HeaderBytes = 10;
// A tag longer than this is skipped, not handed over: titles are short.
constexpr std::size_t kMaxTagBytes = 1 << 20;

// kbit/s by [version is MPEG-1][layer 1..3][index]; MPEG-2 and 2.5 share their tables.
constexpr std::array<std::array<std::array<int, 16>, 3>, 2> kBitrates = {{
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}},
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}},
}};
constexpr std::array<int, 3> kMpeg1SampleRates = {44100, 48000, 32000};

std::uint8_t Byte(const std::string& bytes, std::size_t pos) { return static_cast<std::uint8_t>(bytes[pos]); }

}  // namespace

FrameCutter::FrameCutter(FrameKind kind, FrameHandler on_frame, TagHandler on_tag)
    : kind_(kind), on_frame_(std::move(on_frame)), on_tag_(std::move(on_tag)) {}

std::size_t FrameCutter::FrameLength(std::size_t pos, std::uint32_t& key) const {
  const std::uint8_t b0 = Byte(buffer_, pos), b1 = Byte(buffer_, pos + 1), b2 = Byte(buffer_, pos + 2),
                     b3 = Byte(buffer_, pos + 3);
  if (b0 != 0xFF) return 0;
  if (kind_ == FrameKind::kAdts) {
    // Sync 0xFFF, layer 00; the sample rate index and channel configuration must stay the same.
    if ((b1 & 0xF6) != 0xF0 || ((b2 >> 2) & 0x0F) > 12) return 0;
    const std::size_t length = (std::size_t(b3 & 0x03) << 11) | (std::size_t(Byte(buffer_, pos + 4)) << 3) |
                               (Byte(buffer_, pos + 5) >> 5);
    const std::size_t header = (b1 & 0x01) ? 7 : 9;
    if (length <= header) return 0;
    key = 0x10000u | (std::uint32_t(b2 & 0xFD) << 8) | (b3 & 0xC0);
    return length;
  }
  // Sync 0xFFE, then version, layer, bitrate and sample rate all meaningful; free format is not
  // taken, as its frames have no length in their header.
  const int version = (b1 >> 3) & 0x03;  // 0: MPEG-2.5, 2: MPEG-2, 3: MPEG-1
  const int layer = 4 - ((b1 >> 1) & 0x03);
  const int bitrate_index = b2 >> 4;
  const int rate_index = (b2 >> 2) & 0x03;
  if ((b1 & 0xE0) != 0xE0 || version == 1 || layer == 4 || bitrate_index == 0 || bitrate_index == 15 ||
      rate_index == 3) {
    return 0;
  }
  const bool mpeg1 = version == 3;
  const long bitrate = 1000L * kBitrates[mpeg1][layer - 1][bitrate_index];
  const long rate = kMpeg1SampleRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const long padding = (b2 >> 1) & 0x01;
  long length = 0;
  if (layer == 1) {
    length = (12 * bitrate / rate + padding) * 4;
  } else {
    const long slots = (layer == 3 && !mpeg1) ? 72 : 144;
    length = slots * bitrate / rate + padding;
  }
  // Encoders switch between stereo and joint stereo from frame to frame: only mono stays apart.
  key = (std::uint32_t(b1 & 0xFE) << 8) | (b2 & 0x0C) | ((b3 & 0xC0) == 0xC0 ? 1 : 2);
  return static_cast<std::size_t>(length);
}

long long FrameCutter::TagLength(std::size_t pos) const {
  const std::size_t available = buffer_.size() - pos;
  if (buffer_.compare(pos, std::min<std::size_t>(3, available), "ID3", 0,
                      std::min<std::size_t>(3, available)) != 0) {
    return 0;
  }
  if (available < kId3HeaderBytes) return -1;
  std::size_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    const std::uint8_t b = Byte(buffer_, pos + i);
    if (b & 0x80) return 0;
    size = (size << 7) | b;
  }
  const bool footer = (Byte(buffer_, pos + 5) & 0x10) != 0;
  const std::size_t length = kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
  // A tag too long to hold is no title; its bytes are searched through like any other.
  return length <= kMaxTagBytes ? static_cast<long long>(length) : 0;
}

void FrameCutter::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::size_t pos = 0;
  while (buffer_.size() - pos >= kHeaderBytes) {
    const long long tag = TagLength(pos);
    if (tag < 0) break;
    if (tag > 0) {
      const auto length = static_cast<std::size_t>(tag);
      if (buffer_.size() - pos < length) break;
      on_tag_(buffer_.substr(pos, length), buffer_start_ + pos + length);
      pos += length;
      synced_key_ = 0;
      continue;
    }
    std::uint32_t key = 0;
    const std::size_t length = FrameLength(pos, key);
    if (length == 0) {
      ++pos;
      synced_key_ = 0;
      continue;
    }
    if (synced_key_ == 0 || key != synced_key_) {
      // Not yet in sync: the frame counts once the next header confirms it.
      if (buffer_.size() - pos < length + kHeaderBytes) break;
      std::uint32_t next_key = 0;
      if (FrameLength(pos + length, next_key) == 0 || next_key != key) {
        ++pos;
        synced_key_ = 0;
        continue;
      }
    } else if (buffer_.size() - pos < length) {
      break;
    }
    synced_key_ = key;
    on_frame_(std::string_view(buffer_).substr(pos, length), buffer_start_ + pos);
    pos += length;
  }
  buffer_.erase(0, pos);
  buffer_start_ += pos;
}

void FrameCutter::Resync() {
  buffer_start_ += buffer_.size();
  buffer_.clear();
  synced_key_ = 0;
}

}  // namespace recording
