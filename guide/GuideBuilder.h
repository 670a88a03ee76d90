// Gathers the channels and programmes an XMLTV reader finds and makes a Guide of them. Only the
// programmes that overlap the guide's window of time are kept, and the others are let go as they
// arrive, so that a guide far longer than its window passes through in little memory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "guide/Guide.h"

namespace guide {

class GuideBuilder {
 public:
  // Bounds on what is kept, far above what real guides hold for kGuideWindow (some ten thousand
  // channels, a few hundred thousand programmes), so that no guide, however made, takes more than
  // some 100 MiB.
  static constexpr std::size_t kMaxChannels = 200'000;
  static constexpr std::size_t kMaxNamesPerChannel = 8;
  static constexpr std::size_t kMaxProgrammes = 1'000'000;
  static constexpr std::size_t kMaxTitleBytes = std::size_t{48} << 20;  // all titles together

  // The window of the guide starts at window_start, the moment it is read.
  explicit GuideBuilder(std::chrono::sys_seconds window_start);

  // The channel whose id is id, added when it is new, whether the guide declared it or only its
  // programmes name it. std::nullopt for an id of nothing but spaces, which no playlist's tvg-id
  // could name, and for a new one once kMaxChannels are known.
  std::optional<ChannelIndex> Channel(std::string_view id);
  // Adds one of the channel's display names; names beyond kMaxNamesPerChannel are let go.
  void AddDisplayName(ChannelIndex channel, std::string name);

  // Whether a programme of these times overlaps the window, the first condition for keeping it:
  // a reader need not read the rest of one that does not.
  bool Overlaps(std::chrono::sys_seconds start, std::optional<std::chrono::sys_seconds> stop) const;
  // The channel's next programme in the guide's order. It gives the stop time of the channel's
  // previous programme that has none, if that one started earlier. It is kept if it overlaps the
  // window and has a title; false when it would be but kMaxProgrammes or kMaxTitleBytes is reached.
  bool AddProgramme(ChannelIndex channel, std::chrono::sys_seconds start,
                    std::optional<std::chrono::sys_seconds> stop, std::string_view title);

  // The latest moment any programme given so far names (its stop, else its start), kept or not:
  // how far ahead the guide reaches. std::nullopt before the first.
  std::optional<std::chrono::sys_seconds> Reach() const { return reach_; }

  // The guide of what was given: each channel's programmes by start, one per start time (the first
  // given), a missing stop time filled in from the channel's next programme, and only those that
  // still overlap the window.
  std::shared_ptr<const Guide> Build() &&;

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::unique_ptr<Guide> guide_;  // its channels_, records_ and titles_ grow here
  std::unordered_map<std::string, ChannelIndex, Hash, std::equal_to<>> channel_ids_;
  // Per channel, its last programme kept without a stop time, waiting for the next one's start.
  std::vector<std::uint32_t> open_record_;
  std::uint32_t next_order_ = 0;  // the order of the next record kept
  std::optional<std::chrono::sys_seconds> reach_;
};

}  // namespace guide
