// The syntax of single lines of the two playlist formats, extended M3U and PLS, with nothing kept
// between lines. Every view returned points into the line it was read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace awc::playlists {

// text without the spaces and tabs at either end. Inline, as every line of a playlist goes through
// it and the next.
inline std::string_view TrimSpaces(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
  while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  return text.substr(first, last - first);
}

// Whether text starts with prefix, ignoring ASCII letter case; prefix is written in lower case.
inline bool StartsWithNoCase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    const char c = text[i];
    const char p = lower_prefix[i];
    // Setting bit 5 turns an upper-case letter, and only that, into the lower-case one.
    if (c != p && !(p >= 'a' && p <= 'z' && (c | 0x20) == p)) return false;
  }
  return true;
}

// What an #EXTINF line says after its "#EXTINF:": a duration, then attributes (key="value",
// key='value' or key=value, in any order, keys in any letter case), then a comma and the title.
struct ExtinfFields {
  std::string_view title;  // everything after the first comma outside quotes, trimmed
  std::string_view tvg_id;
  std::string_view tvg_name;
  std::string_view logo;
  std::string_view group;
  bool radio = false;  // radio="true"
};
ExtinfFields ReadExtinf(std::string_view rest);

// The guide addresses an #EXTM3U header names after its "#EXTM3U" (url-tvg, x-tvg-url or tvg-url,
// each a comma-separated list), in their order.
std::vector<std::string_view> ReadHeaderGuides(std::string_view rest);

// A FileN= or TitleN= line of a PLS [playlist] section (keys in any letter case, N from 1).
struct PlsLine {
  enum class Key { kFile, kTitle };
  Key key;
  std::uint32_t number;
  std::string_view value;  // trimmed
};
// std::nullopt for any other line: LengthN, NumberOfEntries and Version tell nothing that the
// FileN lines do not, and a count that disagrees with them is common.
std::optional<PlsLine> ReadPlsLine(std::string_view line);

}  // namespace awc::playlists
