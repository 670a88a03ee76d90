#include "guide/Guide.h"

#include <algorithm>
#include <iterator>

#include "core/TVUpperCaseUnit.h"
#include "guide/XmlSpace.h"

namespace guide {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// An id as it is compared: without surrounding spaces, ASCII letters in lower case. Ids are ASCII
// in practice ("bbc1.uk"), but playlists and guides do not always agree on their case.
std::string IdKey(std::string_view id) {
  std::string key(TrimXmlSpace(id));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// A name as it is compared: each run of spaces one space, none at the ends, letters folded (any
// script), so that "BBC  One" in a playlist finds "bbc one" in a guide.
std::string NameKey(std::string_view name) {
  std::string spaced;
  spaced.reserve(name.size());
  for (const char c : name) {
    if (!IsXmlSpace(c)) {
      spaced += c;
    } else if (!spaced.empty() && spaced.back() != ' ') {
      spaced += ' ';
    }
  }
  if (!spaced.empty() && spaced.back() == ' ') spaced.pop_back();
  return UpperCaseText(spaced);
}

}  // namespace

void Guide::IndexChannels() {
  for (ChannelIndex channel = 0; channel < channels_.size(); ++channel) {
    by_id_.try_emplace(IdKey(channels_[channel].id), channel);
    for (const std::string& name : channels_[channel].names) {
      std::string key = NameKey(name);
      if (!key.empty()) by_name_.try_emplace(std::move(key), channel);
    }
  }
}

std::optional<ChannelIndex> Guide::FindChannel(std::string_view tvg_id, std::string_view name) const {
  if (const std::string key = IdKey(tvg_id); !key.empty()) {
    if (const auto found = by_id_.find(key); found != by_id_.end()) return found->second;
  }
  if (const std::string key = NameKey(name); !key.empty()) {
    if (const auto found = by_name_.find(key); found != by_name_.end()) return found->second;
  }
  return std::nullopt;
}

Programme Guide::ProgrammeOf(const Record& record) const {
  return {sys_seconds(seconds(record.start)),
          record.stop == kNoStop ? std::nullopt : std::optional(sys_seconds(seconds(record.stop))),
          std::string_view(titles_).substr(record.title_at, record.title_size)};
}

std::pair<std::uint32_t, std::uint32_t> Guide::RecordsOf(ChannelIndex channel) const {
  const std::uint32_t last = channel + 1 < channels_.size() ? channels_[channel + 1].first_record
                                                            : static_cast<std::uint32_t>(records_.size());
  return {channels_[channel].first_record, last};
}

NowAndNext Guide::OnAt(ChannelIndex channel, sys_seconds at) const {
  const auto [first_record, last_record] = RecordsOf(channel);
  const auto first = records_.begin() + first_record;
  const auto last = records_.begin() + last_record;
  const std::int64_t moment = at.time_since_epoch().count();
  const auto later = std::upper_bound(first, last, moment,
                                      [](std::int64_t t, const Record& record) { return t < record.start; });
  NowAndNext on;
  if (later != last) on.next = ProgrammeOf(*later);
  if (later != first && moment < std::prev(later)->stop) on.now = ProgrammeOf(*std::prev(later));
  return on;
}

std::vector<Programme> Guide::Programmes(ChannelIndex channel) const {
  const auto [first, last] = RecordsOf(channel);
  std::vector<Programme> programmes;
  programmes.reserve(last - first);
  for (std::uint32_t i = first; i < last; ++i) programmes.push_back(ProgrammeOf(records_[i]));
  return programmes;
}

}  // namespace guide
