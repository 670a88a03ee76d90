/*
 * Cuts the fed bytes into lines and builds a Playlist from them. Feed hands whole lines to
 * TakeLine, which passes them on by format_, settled by the first line that is not blank. M3U
 * entries reach AddEntry as their addresses come, while PLS items wait in pls_items_ until Finish.
 * AddEntry fills entries_ and entry_lines_ in step, so an entry's index also finds its line until
 * DropDuplicates moves the entries. The first error, kept in error_, stops the reading, and Finish
 * then gives no playlist.
 */
#include "playlists/PlaylistReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "playlists/PlaylistLine.h"

namespace awc::playlists {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Tags that only the playlist of a single HLS stream carries.
bool IsHlsStreamTag(std::string_view line) {
  return StartsWithNoCase(line, "#ext-x-targetduration") || StartsWithNoCase(line, "#ext-x-stream-inf") ||
         StartsWithNoCase(line, "#ext-x-media-sequence");
}

// The last part of a path or address, without a query and without its ending ("list" of
// "http://host/tv/list.m3u?key=1").
std::string TitleFromSource(const std::string& source) {
  std::string_view name = source;
  // In a web address ? and # end the path; in a file's name they are ordinary characters.
  if (IsWebAddress(name)) name = name.substr(0, name.find_first_of("?#"));
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  name = name.substr(name.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  // A dot at the very front starts no ending: ".m3u" stays whole.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return name.empty() ? source : std::string(name);
}

// Sorts keys by their hash, keeping the order of equal ones. A large playlist's go through three
// passes of a counting sort, on 11, 11 and 10 bits, each reading the whole array in order; for a
// small one the passes over their counters would cost more than the keys.
template <class Keys>
void SortByHash(Keys& keys) {
  if (keys.size() < 4096) {
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.hash < b.hash; });
    return;
  }
  Keys sorted(keys.size());
  for (const unsigned shift : {0u, 11u, 22u}) {
    // A key with digit d is counted in slot d + 1, so after the sums starts[d] is the number of
    // keys with a smaller digit, the place of the first one with d. Digits 2, 0, 2 give starts 0,
    // 1, 1, 3: the 0 goes to place 0, the twos to 1 and 2.
    std::array<std::size_t, 2049> starts{};
    for (const auto& key : keys) ++starts[((key.hash >> shift) & 2047) + 1];
    for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    for (const auto& key : keys) sorted[starts[(key.hash >> shift) & 2047]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

PlaylistReader::PlaylistReader(std::string source_name, std::string location)
    : address_(std::move(location)) {
  playlist_.source_name_ = std::move(source_name);
}

bool PlaylistReader::Feed(std::string_view bytes) {
  while (error_ == PlaylistError::kNone && !bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (!found) {
      // A line end may yet come as "\r\n", so one byte more than a line may hold waits for it.
      if (in_long_line_) break;
      if (partial_.size() + bytes.size() > kMaxLineBytes + 1) {
        ++line_;
        in_long_line_ = true;
        // partial_ may still be empty here; up to 16 bytes more let TakeLongLine see whether the
        // line is an #EXTINF.
        partial_.append(bytes.substr(0, 16));
        TakeLongLine(partial_);
      } else {
        partial_.append(bytes);
      }
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    const std::string_view piece = bytes.substr(0, length);
    bytes.remove_prefix(length + 1);
    if (in_long_line_) {
      in_long_line_ = false;  // the end of a line counted already
    } else if (partial_.empty()) {
      TakeLine(piece);
    } else if (partial_.size() + piece.size() > kMaxLineBytes + 1) {
      // Counted here because this line does not pass through TakeLine.
      ++line_;
      TakeLongLine(partial_);
    } else {
      partial_.append(piece);
      TakeLine(partial_);
      // The line may have been an #EXTINF, whose view then lies in partial_: copy it before the
      // clear.
      KeepPending();
      partial_.clear();
    }
  }
  KeepPending();
  return error_ == PlaylistError::kNone;
}

void PlaylistReader::KeepPending() {
  // A view already in pending_copy_ stays as it is, so further calls to Feed before the address
  // comes copy nothing.
  if (!pending_ || pending_extinf_.data() == pending_copy_.data()) return;
  pending_copy_.assign(pending_extinf_);
  pending_extinf_ = pending_copy_;
}

void PlaylistReader::ExpectBytes(std::uint64_t bytes) {
  // A community list's entry takes some 200 bytes; a list of bare addresses grows the tables later.
  const auto entries = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::uint64_t{1} << 30) / 200);
  playlist_.entries_.reserve(entries);
  entry_keys_.reserve(entries);
  entry_lines_.reserve(entries);
}

void PlaylistReader::TakeLongLine(std::string_view head) {
  if (format_ == Format::kUnknown) {
    Fail(PlaylistError::kNotAPlaylist,
         playlist_.source_name_ + " is not a playlist: its first line is over 64 KiB");
    return;
  }
  Skip(SkipReason::kLongLine, line_);
  // If this line was the awaited address, its #EXTINF goes with it under the one fault and must
  // not attach itself to the next address.
  pending_ = false;
  skip_next_address_ = format_ == Format::kM3u && StartsWithNoCase(TrimSpaces(head), "#extinf");
  // Comes last, as head may be a view of partial_.
  partial_.clear();
}

void PlaylistReader::TakeLine(std::string_view line) {
  ++line_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > kMaxLineBytes) {
    TakeLongLine(line);
    return;
  }
  if (line_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  line = TrimSpaces(line);
  // Blank lines are counted but go no further: they do not settle the format, and the M3U and PLS
  // handlers may read line[0] unchecked.
  if (line.empty()) return;
  switch (format_) {
    case Format::kUnknown:
      TakeFirstLine(line);
      break;
    case Format::kM3u:
      TakeM3uLine(line);
      break;
    case Format::kPls:
      TakePlsLine(line);
      break;
  }
}

void PlaylistReader::TakeFirstLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) {
    Fail(PlaylistError::kNotAPlaylist, playlist_.source_name_ + " is not a playlist: it holds binary data");
  } else if (StartsWithNoCase(line, "#extm3u")) {
    format_ = Format::kM3u;
    TakeHeader(line.substr(7));
  } else if (StartsWithNoCase(line, "[playlist]") && TrimSpaces(line.substr(10)).empty()) {
    format_ = Format::kPls;
    playlist_.format_ = PlaylistFormat::kPls;
  } else if (StartsWithNoCase(line, "#extinf") || IsWebAddress(line)) {
    // Without a header this line is itself content, so it is read as an M3U line at once.
    format_ = Format::kM3u;
    TakeM3uLine(line);
  } else {
    Fail(PlaylistError::kNotAPlaylist, playlist_.source_name_ +
                                           " is not a playlist: it begins with neither #EXTM3U, #EXTINF, "
                                           "[playlist] nor an http(s) address");
  }
}

void PlaylistReader::TakeHeader(std::string_view rest) {
  for (std::string_view guide : ReadHeaderGuides(rest)) {
    const std::string_view address = address_.Resolve(guide, scratch_);
    std::vector<std::string>& guides = playlist_.guide_addresses_;
    if (!address.empty() && std::find(guides.begin(), guides.end(), address) == guides.end()) {
      guides.emplace_back(address);
    }
  }
}

void PlaylistReader::TakeM3uLine(std::string_view line) {
  if (line[0] != '#') {
    if (skip_next_address_) {
      skip_next_address_ = false;  // counted with the #EXTINF line before it
    } else if (pending_) {
      const ExtinfFields fields = ReadExtinf(pending_extinf_);
      AddEntry(line, line_,
               {fields.title, fields.tvg_id, fields.tvg_name, fields.logo,
                fields.group.empty() ? std::string_view(extgrp_) : fields.group, fields.radio});
    } else {
      AddEntry(line, line_, {{}, {}, {}, {}, extgrp_, false});
    }
    pending_ = false;
    return;
  }
  if (StartsWithNoCase(line, "#extinf:")) {
    // Two #EXTINF lines in a row: the address to come belongs to the second, and the first is
    // reported at its own line.
    if (pending_) Skip(SkipReason::kNoAddress, pending_line_);
    skip_next_address_ = false;
    pending_ = true;
    pending_line_ = line_;
    pending_extinf_ = line.substr(8);
  } else if (StartsWithNoCase(line, "#extgrp:")) {
    // An empty #EXTGRP clears the group, and the entries after it without a group-title have none.
    extgrp_.assign(TrimSpaces(line.substr(8)));
  } else if (StartsWithNoCase(line, "#extm3u")) {
    TakeHeader(line.substr(7));  // playlists joined one after another
  } else if (StartsWithNoCase(line, "#playlist:")) {
    if (playlist_.title_.empty()) playlist_.title_.assign(TrimSpaces(line.substr(10)));
  } else if (IsHlsStreamTag(line)) {
    // An HLS playlist begins with #EXTM3U too, so the first line cannot tell it from a channel
    // list; these tags can.
    Fail(PlaylistError::kHlsStream,
         playlist_.source_name_ + " is the playlist of a single HLS stream, not a list of channels");
  }
  // Every other line (#EXTVLCOPT, #KODIPROP, #EXTALB, comments) says nothing that is kept here.
}

void PlaylistReader::TakePlsLine(std::string_view line) {
  if (line[0] == '[') {
    // Lines of other sections are passed over. The flag starts out true because TakeFirstLine has
    // already used up the opening [playlist].
    in_pls_section_ = StartsWithNoCase(line, "[playlist]");
    return;
  }
  if (!in_pls_section_) return;
  const std::optional<PlsLine> pls = ReadPlsLine(line);
  if (!pls) return;
  // The first line with a number makes the item, whichever key it has; a repeated key overwrites
  // the earlier value.
  PlsItem& item = pls_items_[pls->number];
  if (pls->key == PlsLine::Key::kFile) {
    item.address.assign(pls->value);
    item.address_line = line_;
  } else {
    item.title.assign(pls->value);
    item.title_line = line_;
  }
}

void PlaylistReader::AddEntry(std::string_view ref, std::uint64_t line, const EntryTexts& texts) {
  const std::string_view address = address_.Resolve(ref, scratch_);
  if (address.empty()) {
    Skip(SkipReason::kUnsupportedAddress, line);
    return;
  }
  const bool radio = texts.radio || format_ == Format::kPls || NamesAudioFile(address);
  // Comes after the address check, so a refused entry leaves no empty group behind. Dropping
  // duplicates empties none either, as the earlier entry kept is in the same group.
  const std::uint32_t group = texts.group.empty() ? Playlist::kNoGroup : GroupIndex(texts.group);
  const std::string_view name = !texts.title.empty()      ? texts.title
                                : !texts.tvg_name.empty() ? texts.tvg_name
                                                          : address;
  // The five texts lie end to end, so one offset and their lengths are enough to find each of
  // them.
  const std::optional<std::uint32_t> text =
      playlist_.texts_.Append({address, texts.title, texts.tvg_id, texts.tvg_name, texts.logo});
  if (!text) {
    Fail(PlaylistError::kTooLarge, playlist_.source_name_ + " holds more text than a playlist may (4 GiB)");
    return;
  }
  const auto size = [](std::string_view piece) { return static_cast<std::uint16_t>(piece.size()); };
  playlist_.entries_.push_back(
      {*text,
       static_cast<std::uint32_t>(address.size()),
       {size(texts.title), size(texts.tvg_id), size(texts.tvg_name), size(texts.logo)},
       group,
       radio});
  if (radio) ++playlist_.radio_entries_;
  // An entry without a title or tvg_name has its address as its name. Without the multiplier the
  // two hashes would cancel to 0, and all such entries of a group would fall into one run for
  // DropDuplicates to compare pair by pair.
  const std::uint32_t hash = HashText(address) ^ (HashText(name) * 0x9e3779b1u) ^ (group + 1) * 0x85ebca6bu;
  entry_keys_.push_back({hash, static_cast<std::uint32_t>(playlist_.entries_.size() - 1)});
  entry_lines_.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(line, UINT32_MAX)));
}

std::uint32_t PlaylistReader::GroupIndex(std::string_view group) {
  std::vector<std::string>& groups = playlist_.groups_;
  const auto next = static_cast<std::uint32_t>(groups.size());
  // next is both the index stored for a new name and the place emplace_back then gives it, so
  // nothing may be added to groups in between.
  const std::optional<std::uint32_t> found = groups_by_name_.FindOrAdd(
      HashText(group), next, [&](std::uint32_t index) { return groups[index] == group; });
  if (!found) groups.emplace_back(group);
  return found.value_or(next);
}

void PlaylistReader::DropDuplicates() {
  // Equal hashes must stay in the order of the entries, so that the first of several duplicates is
  // the one kept.
  SortByHash(entry_keys_);
  auto& entries = playlist_.entries_;
  std::vector<bool> duplicate(entries.size());
  bool any = false;
  std::vector<std::uint32_t> kept;  // the distinct entries of a run of equal hashes
  for (std::size_t run = 0; run < entry_keys_.size();) {
    std::size_t end = run + 1;
    while (end < entry_keys_.size() && entry_keys_[end].hash == entry_keys_[run].hash) ++end;
    kept.clear();
    // A hash that occurs once needs no comparison. In longer runs the texts decide, as different
    // entries may share a hash.
    for (std::size_t i = run; end - run > 1 && i < end; ++i) {
      const std::uint32_t entry = entry_keys_[i].entry;
      const PlaylistEntry later = playlist_.Entry(entry);
      const bool same = std::any_of(kept.begin(), kept.end(), [&](std::uint32_t index) {
        const PlaylistEntry earlier = playlist_.Entry(index);
        return earlier.group == later.group && earlier.address == later.address && earlier.name == later.name;
      });
      if (same) {
        duplicate[entry] = true;
        any = true;
        Skip(SkipReason::kDuplicate, entry_lines_[entry]);
      } else {
        kept.push_back(entry);
      }
    }
    run = end;
  }
  entry_keys_ = {};
  entry_lines_ = {};
  if (!any) return;
  std::size_t out = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!duplicate[i]) {
      // out never passes i, so no entry is overwritten before it is read: A, B, A, C becomes A, B,
      // C. The texts of dropped entries stay in texts_.
      entries[out++] = entries[i];
    } else if (entries[i].is_radio) {
      --playlist_.radio_entries_;
    }
  }
  entries.resize(out);
}

void PlaylistReader::Skip(SkipReason reason, std::uint64_t line) {
  ++playlist_.skipped_[static_cast<std::size_t>(reason)];
  std::vector<PlaylistFault>& faults = playlist_.faults_;
  const PlaylistFault fault{reason, line};
  // Faults do not come in line order: duplicates are found by hash and PLS items by number. Sorted
  // insertion keeps the lowest lines; with room for three, 4, 9, 12 and then 7 leave 4, 7, 9.
  faults.insert(
      std::upper_bound(faults.begin(), faults.end(), fault,
                       [](const PlaylistFault& a, const PlaylistFault& b) { return a.line < b.line; }),
      fault);
  if (faults.size() > Playlist::kMaxNamedFaults) faults.pop_back();
}

void PlaylistReader::Fail(PlaylistError error, std::string message) {
  // The first error stands; later ones are often only its consequences.
  if (error_ != PlaylistError::kNone) return;
  error_ = error;
  message_ = std::move(message);
}

void PlaylistReader::FinishPls() {
  for (const auto& [number, item] : pls_items_) {
    if (error_ != PlaylistError::kNone) return;
    if (item.address.empty()) {
      Skip(SkipReason::kNoAddress, item.title_line);
    } else {
      AddEntry(item.address, item.address_line, {item.title, {}, {}, {}, {}, true});
    }
  }
  pls_items_.clear();
}

void PlaylistReader::SortByGroup() {
  const std::size_t groups = playlist_.groups_.size();
  std::vector<std::uint32_t>& starts = playlist_.group_starts_;
  // One slot for each group, one for entries without a group, which come last, and one for the
  // end. Entries in groups 1, none, 0, 1 give starts 0, 1, 3, 4 and the order 2, 0, 3, 1.
  starts.assign(groups + 2, 0);
  const auto slot_of = [groups](std::uint32_t group) { return group == Playlist::kNoGroup ? groups : group; };
  for (const Playlist::StoredEntry& entry : playlist_.entries_) ++starts[slot_of(entry.group) + 1];
  for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  // Placing the entries moves these positions on, while group_starts_ must keep the beginnings.
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  playlist_.group_order_.resize(playlist_.entries_.size());
  for (std::size_t i = 0; i < playlist_.entries_.size(); ++i) {
    playlist_.group_order_[next[slot_of(playlist_.entries_[i].group)]++] = static_cast<std::uint32_t>(i);
  }
}

PlaylistResult PlaylistReader::Finish() {
  if (error_ == PlaylistError::kNone && !in_long_line_ && !partial_.empty()) {
    // A pending view into this string dies with it; after this only pending_ and pending_line_ are
    // used.
    const std::string last = std::move(partial_);
    partial_.clear();
    TakeLine(last);
  }
  if (error_ == PlaylistError::kNone && format_ == Format::kUnknown) {
    Fail(PlaylistError::kNotAPlaylist, playlist_.source_name_ + " is not a playlist: it is empty");
  }
  if (format_ == Format::kM3u && pending_) Skip(SkipReason::kNoAddress, pending_line_);
  if (format_ == Format::kPls) FinishPls();
  if (error_ != PlaylistError::kNone) return {error_, std::move(message_), {}};
  // Must come before SortByGroup, which stores indices into entries_ that dropping entries would
  // shift.
  DropDuplicates();
  SortByGroup();
  if (playlist_.title_.empty()) playlist_.title_ = TitleFromSource(playlist_.source_name_);
  groups_by_name_.Clear();
  return {PlaylistError::kNone, {}, std::move(playlist_)};
}

}  // namespace awc::playlists
