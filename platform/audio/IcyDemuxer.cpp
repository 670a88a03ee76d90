/*
 * Feed is a three-state loop: it copies audio while audio_left_ is above zero, reads a length byte
 * once it is zero, and collects text while in_meta_ is set. A pass takes no more than its state
 * still needs, so a block cut off by the end of data resumes in the next call. ParseMetaInterval
 * gives 0 for a malformed value, which the constructor takes as plain audio.
 */
#include "platform/audio/IcyDemuxer.h"

#include <algorithm>
#include <cstdint>

namespace audio {

IcyDemuxer::IcyDemuxer(std::size_t metaint) : metaint_(metaint), audio_left_(metaint) {}

void IcyDemuxer::Feed(const char* data, std::size_t size, std::string& audio,
                      std::vector<IcyMeta>& metas) {
  if (metaint_ == 0) {
    audio.append(data, size);
    return;
  }
  const char* end = data + size;
  while (data < end) {
    if (in_meta_) {
      std::size_t take = std::min<std::size_t>(meta_left_, end - data);
      meta_.append(data, take);
      data += take;
      meta_left_ -= take;
      if (meta_left_ == 0) {
        in_meta_ = false;
        audio_left_ = metaint_;
        meta_.erase(std::find(meta_.begin(), meta_.end(), '\0'), meta_.end());
        if (!meta_.empty()) metas.push_back({audio.size(), std::move(meta_)});
        meta_.clear();
      }
    } else if (audio_left_ == 0) {
      // The cast keeps lengths from 128 up positive: a byte of 0xFF announces 255 x 16 = 4080
      // bytes.
      meta_left_ = static_cast<unsigned char>(*data++) * 16u;
      if (meta_left_ == 0) {
        audio_left_ = metaint_;
      } else {
        in_meta_ = true;
      }
    } else {
      std::size_t take = std::min<std::size_t>(audio_left_, end - data);
      audio.append(data, take);
      data += take;
      audio_left_ -= take;
    }
  }
}

std::size_t ParseMetaInterval(const std::string& value) {
  std::size_t begin = value.find_first_not_of(" \t");
  std::size_t last = value.find_last_not_of(" \t");
  if (begin == std::string::npos) return 0;
  std::uint64_t interval = 0;
  for (std::size_t i = begin; i <= last; ++i) {
    if (value[i] < '0' || value[i] > '9') return 0;
    interval = interval * 10 + static_cast<unsigned>(value[i] - '0');
    // Checked after each digit, so that no run of digits, however long, can wrap the 64-bit value.
    if (interval > INT32_MAX) return 0;
  }
  return static_cast<std::size_t>(interval);
}

}  // namespace audio
