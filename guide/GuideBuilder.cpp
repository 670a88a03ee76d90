#include "guide/GuideBuilder.h"

#include <algorithm>
#include <tuple>

#include "guide/XmlSpace.h"

namespace guide {
namespace {

std::int64_t Seconds(std::chrono::sys_seconds moment) { return moment.time_since_epoch().count(); }

}  // namespace

GuideBuilder::GuideBuilder(std::chrono::sys_seconds window_start) : guide_(new Guide(window_start)) {}

std::optional<ChannelIndex> GuideBuilder::Channel(std::string_view id) {
  if (TrimXmlSpace(id).empty()) return std::nullopt;
  if (const auto known = channel_ids_.find(id); known != channel_ids_.end()) return known->second;
  if (guide_->channels_.size() >= kMaxChannels) return std::nullopt;
  const auto channel = static_cast<ChannelIndex>(guide_->channels_.size());
  guide_->channels_.push_back({std::string(id), {}});
  open_record_.push_back(kNone);
  channel_ids_.emplace(id, channel);
  return channel;
}

void GuideBuilder::AddDisplayName(ChannelIndex channel, std::string name) {
  std::vector<std::string>& names = guide_->channels_[channel].names;
  if (names.size() < kMaxNamesPerChannel && !name.empty()) names.push_back(std::move(name));
}

bool GuideBuilder::Overlaps(std::chrono::sys_seconds start,
                            std::optional<std::chrono::sys_seconds> stop) const {
  return start < guide_->WindowEnd() && (!stop || *stop > guide_->WindowStart());
}

bool GuideBuilder::AddProgramme(ChannelIndex channel, std::chrono::sys_seconds start,
                                std::optional<std::chrono::sys_seconds> stop, std::string_view title) {
  reach_ = std::max(reach_.value_or(start), stop.value_or(start));
  std::vector<Guide::Record>& records = guide_->records_;
  std::string& titles = guide_->titles_;
  std::uint32_t& open = open_record_[channel];
  if (open != kNone && records[open].start < Seconds(start)) {
    Guide::Record& ended = records[open];
    ended.stop = Seconds(start);
    // Channels' programmes mostly come one after the other, so the one that has just ended is
    // mostly the last kept, and one that ended before the window goes at once with its title.
    if (ended.stop <= Seconds(guide_->WindowStart()) && open + 1 == records.size()) {
      titles.resize(ended.title_at);
      records.pop_back();
    }
    open = kNone;
  }
  if (!Overlaps(start, stop) || title.empty()) return true;
  if (records.size() >= kMaxProgrammes || title.size() > kMaxTitleBytes - titles.size()) return false;
  if (!stop) open = static_cast<std::uint32_t>(records.size());
  records.push_back({Seconds(start), stop ? Seconds(*stop) : Guide::kNoStop, channel, next_order_++,
                     static_cast<std::uint32_t>(titles.size()), static_cast<std::uint32_t>(title.size())});
  titles.append(title);
  return true;
}

std::shared_ptr<const Guide> GuideBuilder::Build() && {
  std::vector<Guide::Record>& records = guide_->records_;
  std::sort(records.begin(), records.end(), [](const Guide::Record& a, const Guide::Record& b) {
    return std::tie(a.channel, a.start, a.order) < std::tie(b.channel, b.start, b.order);
  });
  const std::int64_t window_start = Seconds(guide_->WindowStart());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    Guide::Record record = records[i];
    const bool first_of_start =
        i == 0 || records[i - 1].channel != record.channel || records[i - 1].start != record.start;
    if (!first_of_start) continue;
    // The next programme of the same channel that starts later, after any of this start's doubles.
    std::size_t next = i + 1;
    while (next < records.size() && records[next].channel == record.channel &&
           records[next].start == record.start)
      ++next;
    if (record.stop == Guide::kNoStop && next < records.size() && records[next].channel == record.channel)
      record.stop = records[next].start;
    if (record.stop > window_start) records[kept++] = record;
  }
  records.resize(kept);
  records.shrink_to_fit();
  guide_->titles_.shrink_to_fit();

  std::uint32_t at = 0;
  for (ChannelIndex channel = 0; channel < guide_->channels_.size(); ++channel) {
    guide_->channels_[channel].first_record = at;
    while (at < records.size() && records[at].channel == channel) ++at;
  }
  guide_->IndexChannels();
  return std::shared_ptr<const Guide>(std::move(guide_));
}

}  // namespace guide
