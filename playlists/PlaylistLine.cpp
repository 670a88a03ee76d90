#include "playlists/PlaylistLine.h"

#include <array>
#include <cstddef>
#include <utility>

namespace awc::playlists {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

bool EqualsNoCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && StartsWithNoCase(text, lower);
}

// The bytes that end a key: "=", ",", a space or a tab. A table, as every byte of a key is tested.
constexpr std::array<bool, 256> kEndsKey = [] {
  std::array<bool, 256> ends{};
  for (const unsigned char c : {'=', ',', ' ', '\t'}) ends[c] = true;
  return ends;
}();

// The attributes of an #EXTINF line that are kept; kOther for every other key.
enum class Attribute { kOther, kTvgId, kTvgName, kTvgLogo, kGroupTitle, kRadio };

// Which kept attribute key names, in any letter case.
Attribute AttributeOf(std::string_view key) {
  switch (key.size()) {
    case 5:
      return EqualsNoCase(key, "radio") ? Attribute::kRadio : Attribute::kOther;
    case 6:
      return EqualsNoCase(key, "tvg-id") ? Attribute::kTvgId : Attribute::kOther;
    case 8:
      return EqualsNoCase(key, "tvg-name")   ? Attribute::kTvgName
             : EqualsNoCase(key, "tvg-logo") ? Attribute::kTvgLogo
                                             : Attribute::kOther;
    case 11:
      return EqualsNoCase(key, "group-title") ? Attribute::kGroupTitle : Attribute::kOther;
    default:
      return Attribute::kOther;
  }
}

// The kept attribute whose key, spelt as the lists spell it, starts rest with its "=", and the
// key's length; {kOther, 0} otherwise. Comparing whole keys costs less than testing their bytes.
std::pair<Attribute, std::size_t> SpeltKey(std::string_view rest) {
  switch (rest[0]) {
    case 't':
      if (rest.starts_with("tvg-id=")) return {Attribute::kTvgId, 6};
      if (rest.starts_with("tvg-name=")) return {Attribute::kTvgName, 8};
      if (rest.starts_with("tvg-logo=")) return {Attribute::kTvgLogo, 8};
      break;
    case 'g':
      if (rest.starts_with("group-title=")) return {Attribute::kGroupTitle, 11};
      break;
    case 'r':
      if (rest.starts_with("radio=")) return {Attribute::kRadio, 5};
      break;
    default:
      break;
  }
  return {Attribute::kOther, 0};
}

// Reads the attribute list at the start of text, calling take(attribute, key, value) for each, and
// returns the position of the comma that ends the list, or text.size() when there is none. A word
// without "=" (a stray token such as a second duration) is passed over; an unterminated quote
// runs to the end of the line.
template <class Take>
std::size_t ReadAttributes(std::string_view text, Take take) {
  std::size_t at = 0;
  const std::size_t size = text.size();
  while (at < size) {
    const char c = text[at];
    if (IsSpace(c)) {
      ++at;
      continue;
    }
    if (c == ',') return at;
    const std::size_t key_start = at;
    auto [attribute, length] = SpeltKey(text.substr(at));
    if (length > 0) {
      at += length;
    } else {
      while (at < size && !kEndsKey[static_cast<unsigned char>(text[at])]) ++at;
      if (at == size || text[at] != '=') continue;
      attribute = AttributeOf(text.substr(key_start, at - key_start));
    }
    const std::string_view key = text.substr(key_start, at - key_start);
    ++at;
    std::string_view value;
    if (at < size && (text[at] == '"' || text[at] == '\'')) {
      const std::size_t close = text.find(text[at], at + 1);
      const std::size_t end = close == std::string_view::npos ? size : close;
      value = text.substr(at + 1, end - at - 1);
      at = close == std::string_view::npos ? size : close + 1;
    } else {
      const std::size_t value_start = at;
      while (at < size && text[at] != ',' && !IsSpace(text[at])) ++at;
      value = text.substr(value_start, at - value_start);
    }
    take(attribute, key, value);
  }
  return size;
}

// The number at the start of text (a duration such as "-1", "0" or "12.5") passed over.
std::string_view AfterDuration(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpace(text[at])) ++at;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  while (at < text.size() && ((text[at] >= '0' && text[at] <= '9') || text[at] == '.')) ++at;
  return text.substr(at);
}

}  // namespace

ExtinfFields ReadExtinf(std::string_view rest) {
  // Kept apart until the end, where one construction fills all at once.
  std::string_view tvg_id, tvg_name, logo, group, title;
  bool radio = false;
  const std::string_view attributes = AfterDuration(rest);
  const std::size_t comma =
      ReadAttributes(attributes, [&](Attribute attribute, std::string_view, std::string_view value) {
        switch (attribute) {
          case Attribute::kTvgId:
            tvg_id = TrimSpaces(value);
            break;
          case Attribute::kTvgName:
            tvg_name = TrimSpaces(value);
            break;
          case Attribute::kTvgLogo:
            logo = TrimSpaces(value);
            break;
          case Attribute::kGroupTitle:
            group = TrimSpaces(value);
            break;
          case Attribute::kRadio:
            radio = EqualsNoCase(TrimSpaces(value), "true");
            break;
          case Attribute::kOther:
            break;
        }
      });
  if (comma < attributes.size()) title = TrimSpaces(attributes.substr(comma + 1));
  return {title, tvg_id, tvg_name, logo, group, radio};
}

std::vector<std::string_view> ReadHeaderGuides(std::string_view rest) {
  std::vector<std::string_view> guides;
  ReadAttributes(rest, [&guides](Attribute, std::string_view key, std::string_view value) {
    if (!EqualsNoCase(key, "url-tvg") && !EqualsNoCase(key, "x-tvg-url") && !EqualsNoCase(key, "tvg-url"))
      return;
    while (!value.empty()) {
      const std::size_t comma = value.find(',');
      const std::string_view address = TrimSpaces(value.substr(0, comma));
      if (!address.empty()) guides.push_back(address);
      value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
  });
  return guides;
}

std::optional<PlsLine> ReadPlsLine(std::string_view line) {
  line = TrimSpaces(line);
  PlsLine::Key key;
  std::size_t at;
  if (StartsWithNoCase(line, "file")) {
    key = PlsLine::Key::kFile;
    at = 4;
  } else if (StartsWithNoCase(line, "title")) {
    key = PlsLine::Key::kTitle;
    at = 5;
  } else {
    return std::nullopt;
  }
  // At most nine digits, so that the number fits in 32 bits.
  const std::size_t digits_start = at;
  std::uint32_t number = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digits_start < 9) {
    number = number * 10 + static_cast<std::uint32_t>(line[at] - '0');
    ++at;
  }
  if (at == digits_start || number == 0) return std::nullopt;
  const std::string_view after = TrimSpaces(line.substr(at));
  if (after.empty() || after[0] != '=') return std::nullopt;
  return PlsLine{key, number, TrimSpaces(after.substr(1))};
}

}  // namespace awc::playlists
