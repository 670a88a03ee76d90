#include "playlists/PlaylistLine.h"

#include <array>
#include <cstddef>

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

// The length of the key at the start of rest when it is one of the #EXTINF keys spelt as the lists
// spell them, "=" and all; 0 otherwise. Comparing whole keys costs less than testing their bytes.
std::size_t CommonKeyLength(std::string_view rest) {
  const auto key = [rest](std::string_view spelt) { return rest.starts_with(spelt) ? spelt.size() - 1 : 0; };
  switch (rest[0]) {
    case 't':
      if (const std::size_t length = key("tvg-id=") + key("tvg-name=") + key("tvg-logo=")) return length;
      break;
    case 'g':
      return key("group-title=");
    case 'r':
      return key("radio=");
    default:
      break;
  }
  return 0;
}

// Reads the attribute list at the start of text, calling take(key, value) for each attribute, and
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
    if (const std::size_t common = CommonKeyLength(text.substr(at))) {
      at += common;
    } else {
      while (at < size && !kEndsKey[static_cast<unsigned char>(text[at])]) ++at;
      if (at == size || text[at] != '=') continue;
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
    take(key, value);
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
  ExtinfFields fields;
  const std::string_view attributes = AfterDuration(rest);
  const std::size_t comma =
      ReadAttributes(attributes, [&fields](std::string_view key, std::string_view value) {
        // By length first: most lines carry all five, and other keys abound.
        switch (key.size()) {
          case 5:
            if (EqualsNoCase(key, "radio")) fields.radio = EqualsNoCase(TrimSpaces(value), "true");
            break;
          case 6:
            if (EqualsNoCase(key, "tvg-id")) fields.tvg_id = TrimSpaces(value);
            break;
          case 8:
            if (EqualsNoCase(key, "tvg-name")) {
              fields.tvg_name = TrimSpaces(value);
            } else if (EqualsNoCase(key, "tvg-logo")) {
              fields.logo = TrimSpaces(value);
            }
            break;
          case 11:
            if (EqualsNoCase(key, "group-title")) fields.group = TrimSpaces(value);
            break;
          default:
            break;
        }
      });
  if (comma < attributes.size()) fields.title = TrimSpaces(attributes.substr(comma + 1));
  return fields;
}

std::vector<std::string_view> ReadHeaderGuides(std::string_view rest) {
  std::vector<std::string_view> guides;
  ReadAttributes(rest, [&guides](std::string_view key, std::string_view value) {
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
