// Which variant of an HLS master playlist to fetch, by the rate its segments download at. The
// rate is the bytes of the last few segment fetches over the time they took, so that one slow
// fetch weighs by how long it held things up. The source steps down at once when the rate no
// longer carries the current variant with a margin, and up one variant at a time only after
// several fetches in a row have comfortably carried the next.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace audio {

class HlsVariantChoice {
 public:
  // A variant is kept while the rate is at least this share above its bandwidth.
  static constexpr double kKeepMargin = 1.2;
  // The next variant up is taken after kRiseFetches rates in a row this share above its bandwidth.
  static constexpr double kRiseMargin = 1.5;
  static constexpr int kRiseFetches = 3;
  static constexpr std::size_t kWindow = 3;  // fetches that the rate is taken over

  // bandwidths: each variant's declared bits per second, in the master playlist's order. The
  // choice starts with the first: the playlist's author lists first the variant to start with,
  // and before any segment has been fetched nothing better is known.
  explicit HlsVariantChoice(std::vector<long> bandwidths);

  std::size_t Current() const { return order_[rank_]; }
  // A segment of the current variant fetched: its size and the seconds the fetch took. Returns
  // the variant to fetch from now on.
  std::size_t OnFetch(std::size_t bytes, double seconds);

 private:
  std::vector<long> bandwidths_;
  std::vector<std::size_t> order_;  // indices into bandwidths_, lowest bandwidth first
  std::size_t rank_ = 0;            // the current variant's place in order_
  std::deque<std::pair<std::size_t, double>> fetches_;
  int rises_ = 0;  // rates in a row that would carry the next variant up
};

}  // namespace audio
