#include "platform/audio/HlsVariantChoice.h"

#include <algorithm>
#include <numeric>

namespace audio {
namespace {

// No fetch is timed at less than this: a tiny segment over a fast link would otherwise measure
// as an endless rate.
constexpr double kShortestFetchSeconds = 0.001;

}  // namespace

HlsVariantChoice::HlsVariantChoice(std::vector<long> bandwidths)
    : bandwidths_(std::move(bandwidths)), order_(bandwidths_.size()) {
  std::iota(order_.begin(), order_.end(), std::size_t{0});
  std::stable_sort(order_.begin(), order_.end(),
                   [this](std::size_t a, std::size_t b) { return bandwidths_[a] < bandwidths_[b]; });
  rank_ = static_cast<std::size_t>(std::find(order_.begin(), order_.end(), 0) - order_.begin());
}

std::size_t HlsVariantChoice::OnFetch(std::size_t bytes, double seconds) {
  fetches_.emplace_back(bytes, std::max(seconds, kShortestFetchSeconds));
  if (fetches_.size() > kWindow) fetches_.pop_front();
  double total_bytes = 0;
  double total_seconds = 0;
  for (const auto& [fetched, time] : fetches_) {
    total_bytes += static_cast<double>(fetched);
    total_seconds += time;
  }
  const double rate = total_bytes * 8 / total_seconds;
  auto bandwidth = [this](std::size_t rank) { return static_cast<double>(bandwidths_[order_[rank]]); };
  if (rate < bandwidth(rank_) * kKeepMargin) {
    // The best variant the rate carries, else the lowest.
    while (rank_ > 0 && rate < bandwidth(rank_) * kKeepMargin) --rank_;
    rises_ = 0;
  } else if (rank_ + 1 < order_.size() && rate >= bandwidth(rank_ + 1) * kRiseMargin) {
    if (++rises_ >= kRiseFetches) {
      ++rank_;
      rises_ = 0;
    }
  } else {
    rises_ = 0;
  }
  return Current();
}

}  // namespace audio
