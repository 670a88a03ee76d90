#include "platform/audio/AacDecoder.h"

#include <neaacdec.h>

#include <algorithm>

namespace audio {
namespace {

constexpr std::size_t kFeedBytes = 4096;
constexpr std::size_t kHeaderBytes = 7;

// The length of the ADTS frame whose header begins at data, 0 when none begins there.
std::size_t FrameLengthAt(const unsigned char* data, std::size_t size) {
  if (size < kHeaderBytes) return 0;
  // The sync word, then layer 0 (MP3's frame headers have another layer there).
  if (data[0] != 0xFF || (data[1] & 0xF6) != 0xF0) return 0;
  if (((data[2] >> 2) & 0x0F) > 12) return 0;  // a sampling frequency index that names none
  const std::size_t length = (static_cast<std::size_t>(data[3] & 0x03) << 11) |
                             (static_cast<std::size_t>(data[4]) << 3) | (data[5] >> 5);
  const std::size_t header = (data[1] & 0x01) ? kHeaderBytes : kHeaderBytes + 2;  // with a CRC
  return length > header ? length : 0;
}

}  // namespace

AacDecoder::AacDecoder(Reader reader, int out_rate) : reader_(std::move(reader)), resampler_(out_rate) {}

AacDecoder::~AacDecoder() {
  if (handle_) NeAACDecClose(handle_);
}

bool AacDecoder::Open() {
  handle_ = NeAACDecOpen();
  if (!handle_) return false;
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(handle_);
  config->outputFormat = FAAD_FMT_16BIT;
  config->downMatrix = 1;  // 5.1 to stereo
  return NeAACDecSetConfiguration(handle_, config) != 0;
}

void AacDecoder::ReadMore() {
  // What was decoded goes once it is most of the buffer, so that the buffer stays a few frames.
  if (start_ > input_.size() / 2) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  const std::size_t filled = input_.size();
  input_.resize(filled + kFeedBytes);
  const long count = reader_(reinterpret_cast<char*>(input_.data() + filled), kFeedBytes);
  input_.resize(filled + static_cast<std::size_t>(std::max(count, 0L)));
  ended_ = count <= 0;
}

std::size_t AacDecoder::NextFrame() {
  while (true) {
    const unsigned char* at = input_.data() + start_;
    const std::size_t available = input_.size() - start_;
    const std::size_t length = FrameLengthAt(at, available);
    // Out of sync the next frame's header must be there too, but the last frame has none.
    const std::size_t needed = length == 0 ? kHeaderBytes : length + (synced_ || ended_ ? 0 : kHeaderBytes);
    if (available < needed) {
      if (ended_) return 0;
      ReadMore();
      continue;
    }
    if (length > 0 && (synced_ || FrameLengthAt(at + length, available - length) > 0 ||
                       (ended_ && available - length < kHeaderBytes))) {
      synced_ = true;
      return length;
    }
    synced_ = false;
    ++start_;
  }
}

bool AacDecoder::DecodeNext(std::vector<std::int16_t>& pcm) {
  while (const std::size_t length = NextFrame()) {
    unsigned char* frame = input_.data() + start_;
    if (!initialized_) {
      unsigned long rate = 0;
      unsigned char channels = 0;
      if (NeAACDecInit(handle_, frame, length, &rate, &channels) < 0) {
        synced_ = false;
        ++start_;
        continue;
      }
      initialized_ = true;
    }
    NeAACDecFrameInfo info{};
    auto* samples = static_cast<std::int16_t*>(NeAACDecDecode(handle_, &info, frame, length));
    start_ += length;
    // A damaged frame is skipped: the decoder's state carries on with the next.
    if (!samples || info.error != 0 || info.samples == 0) continue;
    return AppendStereo(samples, info.samples, info.channels, info.samplerate, pcm);
  }
  // The end of the download: what the resampler still holds is the last of the sound.
  return resampler_.Flush(pcm);
}

bool AacDecoder::AppendStereo(const std::int16_t* samples, unsigned long count, int channels,
                              unsigned long rate, std::vector<std::int16_t>& pcm) {
  if (channels < 1) return false;
  if (rate != rate_) {
    if (!resampler_.SetRate(static_cast<long>(rate))) return false;
    rate_ = rate;
  }
  const std::size_t frames = count / static_cast<std::size_t>(channels);
  if (channels == 2) return resampler_.Convert(samples, frames, pcm);
  // Mono to both sides; of more channels that downmixing left, the front pair.
  stereo_.resize(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::int16_t* frame = samples + i * static_cast<std::size_t>(channels);
    stereo_[2 * i] = frame[0];
    stereo_[2 * i + 1] = channels == 1 ? frame[0] : frame[1];
  }
  return resampler_.Convert(stereo_.data(), frames, pcm);
}

bool AacDecoder::Recognizes(const std::string& bytes) {
  AacDecoder decoder(ReaderOf(bytes), 44100);
  return DecodesTwoFrames(decoder);
}

}  // namespace audio
