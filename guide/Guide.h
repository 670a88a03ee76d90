// A programme guide in memory: the channels of an XMLTV guide and their programmes within a window
// of time, with the lookups a player needs: the guide's channel for a playlist entry, and what is
// on it now and next. GuideBuilder makes it. Stored compactly for guides of hundreds of thousands
// of programmes: fixed-size records in one array sorted by channel and start, and their titles in
// one block of text. Nothing changes once it is built, so any number of threads may read it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace guide {

// How far ahead of the moment it is read a guide keeps programmes.
inline constexpr std::chrono::hours kGuideWindow{48};

using ChannelIndex = std::uint32_t;

struct Programme {
  std::chrono::sys_seconds start;
  // std::nullopt for a channel's last programme when the guide gives no stop time for it, as no
  // later programme tells when it ends.
  std::optional<std::chrono::sys_seconds> stop;
  std::string_view title;  // UTF-8, spacing tidied; a view into the guide, valid while it lives

  bool operator==(const Programme&) const = default;
};

struct NowAndNext {
  std::optional<Programme> now;   // the programme running at the moment asked about
  std::optional<Programme> next;  // the first one that starts after it
};

class Guide {
 public:
  // The window of time whose programmes the guide holds: from the moment it was read, kGuideWindow
  // long. Programmes that overlap it are kept whole.
  std::chrono::sys_seconds WindowStart() const { return window_start_; }
  std::chrono::sys_seconds WindowEnd() const { return window_start_ + kGuideWindow; }

  std::size_t ChannelCount() const { return channels_.size(); }
  std::size_t ProgrammeCount() const { return records_.size(); }
  // The guide's own id of the channel (a playlist's tvg-id names it), and the names it gives it,
  // in its order.
  const std::string& ChannelId(ChannelIndex channel) const { return channels_[channel].id; }
  const std::vector<std::string>& DisplayNames(ChannelIndex channel) const {
    return channels_[channel].names;
  }

  // The channel a playlist entry means: the one whose id is tvg_id (ASCII letter case ignored),
  // else the one with name among its display names (letter case and spacing ignored); the one
  // declared first when several match. Either may be empty.
  std::optional<ChannelIndex> FindChannel(std::string_view tvg_id, std::string_view name) const;

  // The channel's programmes, by start. A programme that starts at `at` is on, the one before it
  // over. Where programmes overlap, the one that started last is the one on.
  NowAndNext OnAt(ChannelIndex channel, std::chrono::sys_seconds at) const;
  std::vector<Programme> Programmes(ChannelIndex channel) const;

 private:
  friend class GuideBuilder;

  // A programme's record; times in seconds since 1970 (UTC). GuideBuilder also uses channel and
  // order (the programme's place in the guide) while it sorts.
  struct Record {
    std::int64_t start;
    std::int64_t stop;  // kNoStop when the guide does not say
    ChannelIndex channel;
    std::uint32_t order;
    std::uint32_t title_at;  // in titles_
    std::uint32_t title_size;
  };
  static constexpr std::int64_t kNoStop = INT64_MAX;

  struct Channel {
    std::string id;
    std::vector<std::string> names;
    std::uint32_t first_record = 0;  // its records are [first_record, the next channel's)
  };

  explicit Guide(std::chrono::sys_seconds window_start) : window_start_(window_start) {}
  // Fills the lookups of FindChannel once channels_ is complete.
  void IndexChannels();
  // The channel's records: [first, last) of records_.
  std::pair<std::uint32_t, std::uint32_t> RecordsOf(ChannelIndex channel) const;
  Programme ProgrammeOf(const Record& record) const;

  std::chrono::sys_seconds window_start_;
  std::vector<Channel> channels_;
  std::vector<Record> records_;
  std::string titles_;
  std::unordered_map<std::string, ChannelIndex> by_id_;    // by IdKey
  std::unordered_map<std::string, ChannelIndex> by_name_;  // by NameKey
};

}  // namespace guide
