#include "recording/ReplayedAudio.h"

#include <algorithm>
#include <functional>

namespace recording {

void ReplayedAudio::Seam() {
  Flush();
  holding_ = !history_.empty();
  if (!holding_) sink_.seam();
}

void ReplayedAudio::Audio(std::string_view bytes) {
  if (!holding_) {
    Pass(bytes);
    return;
  }
  held_.append(bytes);
  Match();
}

void ReplayedAudio::Title(const std::string& title) {
  if (holding_) {
    held_titles_.emplace_back(held_.size(), title);
  } else {
    sink_.title(title);
  }
}

void ReplayedAudio::Release(bool joined) {
  if (!holding_) return;
  holding_ = false;
  match_.reset();
  if (!joined) sink_.seam();
  std::size_t at = 0;
  for (const auto& [offset, title] : held_titles_) {
    Pass(std::string_view(held_).substr(at, offset - at));
    at = offset;
    sink_.title(title);
  }
  Pass(std::string_view(held_).substr(at));
  held_.clear();
  held_titles_.clear();
}

void ReplayedAudio::Match() {
  if (held_.size() < kReplayProbeBytes) return;
  if (!match_) {
    // The latest place the probe stands: a burst repeats the most recent audio, and a station
    // whose audio repeats itself (a tone, a jingle) may hold the same bytes further back too.
    const std::string_view probe(held_.data(), kReplayProbeBytes);
    const auto found = std::search(history_.rbegin(), history_.rend(),
                                   std::boyer_moore_horspool_searcher(probe.rbegin(), probe.rend()));
    if (found == history_.rend()) {
      Release(false);
      return;
    }
    match_ = static_cast<std::size_t>(history_.rend() - found) - kReplayProbeBytes;
  }
  // A repeat goes on to the end of what came, byte for byte; checked as the bytes come, so that
  // one that turns out to be no repeat is let through at once.
  const std::size_t repeated = history_.size() - *match_;
  const std::size_t compared = std::min(repeated, held_.size());
  if (!std::equal(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(compared),
                  history_.begin() + static_cast<std::ptrdiff_t>(*match_))) {
    Release(false);
    return;
  }
  if (compared < repeated) return;
  held_.erase(0, repeated);
  // Titles told within the repeat are those of its time, told already.
  std::erase_if(held_titles_, [repeated](const auto& entry) { return entry.first < repeated; });
  for (auto& entry : held_titles_) entry.first -= repeated;
  Release(true);
}

void ReplayedAudio::Pass(std::string_view bytes) {
  if (bytes.empty()) return;
  sink_.audio(bytes);
  history_.append(bytes);
  if (history_.size() > 2 * kReplayHistoryBytes) history_.erase(0, history_.size() - kReplayHistoryBytes);
}

}  // namespace recording
