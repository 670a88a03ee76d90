/*
 * Tells playlists from streams and turns their text into absolute http(s) addresses. A type or a
 * text is classified first, and the kind decides which parser suits it: PlaylistEntries for
 * station lists, HlsVariants and ParseHlsMedia for HLS. The parsers keep nothing between calls;
 * each cuts the text at kMaxPlaylistBytes, splits it with Lines and resolves what it finds against
 * the caller's base. A text without usable addresses gives an empty list, not an error.
 */
#include "platform/audio/Playlist.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "platform/http/ResolveUrl.h"

namespace audio {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line = Trimmed(line);
    if (!line.empty()) lines.push_back(line);
  }
  // A UTF-8 byte order mark is no blank to Trimmed, and left in place it would keep the first line
  // from matching "[playlist]" or "#EXTM3U".
  if (!lines.empty() && lines[0].starts_with("\xEF\xBB\xBF")) lines[0] = Trimmed(lines[0].substr(3));
  return lines;
}

bool IsWebAddress(const std::string& text) {
  const std::string lower = Lower(text);
  return lower.starts_with("http://") || lower.starts_with("https://");
}

bool HasHlsTags(const std::vector<std::string>& lines) {
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("#EXT-X-TARGETDURATION") || line.starts_with("#EXT-X-STREAM-INF") ||
           line.starts_with("#EXT-X-MEDIA-SEQUENCE");
  });
}

bool IsPls(const std::vector<std::string>& lines) {
  return !lines.empty() && Lower(lines[0]) == "[playlist]";
}

}  // namespace

PlaylistKind PlaylistKindOfType(const std::string& content_type) {
  // Parameters go before the comparison: "Audio/X-Scpls; charset=utf-8" becomes "audio/x-scpls".
  // Without a semicolon find gives npos, and substr keeps the whole value.
  std::string type = Lower(Trimmed(content_type.substr(0, content_type.find(';'))));
  if (type == "application/vnd.apple.mpegurl") return PlaylistKind::kHls;  // told apart by the text
  static const char* const kListTypes[] = {"audio/x-scpls",   "audio/scpls",   "application/pls+xml",
                                           "audio/x-mpegurl", "audio/mpegurl", "application/x-mpegurl",
                                           "audio/x-m3u",     "audio/m3u"};
  for (const char* list_type : kListTypes) {
    if (type == list_type) return PlaylistKind::kList;
  }
  return PlaylistKind::kNone;
}

PlaylistKind PlaylistKindOfText(const std::string& text) {
  const std::vector<std::string> lines = Lines(text.substr(0, kMaxPlaylistBytes));
  if (lines.empty()) return PlaylistKind::kNone;
  if (IsPls(lines)) return PlaylistKind::kList;
  if (lines[0].starts_with("#EXTM3U")) return HasHlsTags(lines) ? PlaylistKind::kHls : PlaylistKind::kList;
  // A bare list of addresses: every line a comment or an http(s) address, at least one address.
  bool any_address = false;
  for (const std::string& line : lines) {
    if (line[0] == '#') continue;
    if (!IsWebAddress(line)) return PlaylistKind::kNone;
    any_address = true;
  }
  return any_address ? PlaylistKind::kList : PlaylistKind::kNone;
}

std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& base) {
  const std::vector<std::string> lines = Lines(text.substr(0, kMaxPlaylistBytes));
  std::vector<std::string> refs;
  if (IsPls(lines)) {
    // Sorts by number, not by text or place, so File10 comes after File2; of two lines with the
    // same number emplace keeps the first.
    std::map<long, std::string> numbered;
    for (const std::string& line : lines) {
      const std::size_t equals = line.find('=');
      const std::string key = Lower(line.substr(0, equals));
      if (equals == std::string::npos || !key.starts_with("file")) continue;
      const std::string number = key.substr(4);
      // The digit check and the limit of six digits keep std::stol from throwing, be it on "File"
      // alone, "FileX" or an overlong number.
      if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit) || number.size() > 6)
        continue;
      numbered.emplace(std::stol(number), Trimmed(line.substr(equals + 1)));
    }
    for (auto& [number, ref] : numbered) refs.push_back(ref);
  } else {
    for (const std::string& line : lines) {
      if (line[0] != '#') refs.push_back(line);
    }
  }
  std::vector<std::string> entries;
  for (const std::string& ref : refs) {
    std::string url = platform::ResolveUrl(base, ref);
    if (IsWebAddress(url)) entries.push_back(url);
  }
  return entries;
}

namespace {

// The value of attribute name in an attribute list (NAME=value,NAME="quoted, value"), or "".
std::string Attribute(const std::string& list, const std::string& name) {
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t equals = list.find('=', at);
    if (equals == std::string::npos) return "";
    const std::string key = Trimmed(list.substr(at, equals - at));
    std::size_t end = equals + 1;
    std::string value;
    // A quoted value runs to its closing quote, so in CODECS="a,b",BANDWIDTH=64000 the inner comma
    // ends nothing, and the search for the next attribute starts behind the quote. Without a
    // closing quote the rest of the list is the value.
    if (end < list.size() && list[end] == '"') {
      const std::size_t close = list.find('"', end + 1);
      value = list.substr(end + 1, close == std::string::npos ? std::string::npos : close - end - 1);
      end = close == std::string::npos ? list.size() : close + 1;
    } else {
      end = std::min(list.find(',', end), list.size());
      value = list.substr(equals + 1, end - equals - 1);
    }
    if (key == name) return value;
    at = list.find(',', end);
    if (at == std::string::npos) return "";
    ++at;
  }
  return "";
}

// Cuts at the first colon, so those within an address stay in the value; the callers have matched
// the tag with its colon before.
std::string AfterTag(const std::string& line) { return line.substr(line.find(':') + 1); }

// 16 bytes from "0x" and 32 hexadecimal digits; empty for anything else.
std::string IvOf(const std::string& text) {
  if (text.size() != 34 || (text.substr(0, 2) != "0x" && text.substr(0, 2) != "0X")) return "";
  std::string iv;
  for (std::size_t at = 2; at < text.size(); at += 2) {
    const std::string digits = text.substr(at, 2);
    // std::stoi alone would accept a sign or a blank in front, as in "+1", and throw on "zz", so
    // both characters must prove to be digits first.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
      return "";
    iv += static_cast<char>(std::stoi(digits, nullptr, 16));
  }
  return iv;
}

// An EXT-X-KEY's attributes. A key without an address, or with an IV that is not one, cannot
// be used: the segments it covers are as unplayable as those of an unknown method.
HlsKey KeyOf(const std::string& attributes, const std::string& base) {
  const std::string method = Attribute(attributes, "METHOD");
  // An explicit NONE gives the default key, so the segments listed after it count as unencrypted
  // again.
  if (method == "NONE") return {};
  const HlsKey unusable{HlsKey::Method::kUnsupported, "", ""};
  const std::string uri = Attribute(attributes, "URI");
  const std::string iv_text = Attribute(attributes, "IV");
  const std::string iv = IvOf(iv_text);
  // An absent IV is allowed and stays empty, while one that was given but did not parse makes the
  // key unusable; looking at both iv_text and iv tells the two apart.
  if (method != "AES-128" || uri.empty() || (!iv_text.empty() && iv.empty())) return unusable;
  return {HlsKey::Method::kAes128, platform::ResolveUrl(base, uri), iv};
}

}  // namespace

std::vector<HlsVariant> HlsVariants(const std::string& text, const std::string& base) {
  const std::vector<std::string> lines = Lines(text.substr(0, kMaxPlaylistBytes));
  std::vector<HlsVariant> variants;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("#EXT-X-STREAM-INF:")) continue;
    const std::string attributes = AfterTag(lines[i]);
    // The address is the next line that is no tag or comment; a variant tag with none after it
    // ends the search.
    std::size_t next = i + 1;
    while (next < lines.size() && lines[next][0] == '#') ++next;
    if (next == lines.size()) break;
    std::string url = platform::ResolveUrl(base, lines[next]);
    if (IsWebAddress(url)) variants.push_back({url, std::atol(Attribute(attributes, "BANDWIDTH").c_str())});
    i = next;
  }
  return variants;
}

// Walks the lines once and carries state forward: the key and the initialization section hold for
// the segments that follow until another tag replaces them, while a discontinuity marks only the
// next address.
HlsMediaPlaylist ParseHlsMedia(const std::string& text, const std::string& base) {
  HlsMediaPlaylist playlist;
  long long sequence = 0;
  bool discontinuity = false;
  std::string init_url;
  HlsKey key;
  for (const std::string& line : Lines(text.substr(0, kMaxPlaylistBytes))) {
    if (line.starts_with("#EXT-X-TARGETDURATION:")) {
      playlist.target_duration = std::atof(AfterTag(line).c_str());
    } else if (line.starts_with("#EXT-X-MEDIA-SEQUENCE:")) {
      sequence = std::atoll(AfterTag(line).c_str());
    } else if (line.starts_with("#EXT-X-DISCONTINUITY") && !line.starts_with("#EXT-X-DISCONTINUITY-")) {
      // The longer tag EXT-X-DISCONTINUITY-SEQUENCE shares this prefix but marks no break, hence
      // the test for the hyphen.
      discontinuity = true;
    } else if (line.starts_with("#EXT-X-MAP:")) {
      init_url = platform::ResolveUrl(base, Attribute(AfterTag(line), "URI"));
    } else if (line.starts_with("#EXT-X-KEY:")) {
      key = KeyOf(AfterTag(line), base);
    } else if (line.starts_with("#EXT-X-ENDLIST")) {
      playlist.ended = true;
    } else if (line[0] != '#') {
      std::string url = platform::ResolveUrl(base, line);
      if (IsWebAddress(url)) playlist.segments.push_back({url, sequence, discontinuity, init_url, key});
      discontinuity = false;
      // Counts addresses that were left out too, so later segments keep their own numbers, which
      // may serve as the IV: from 100, with the second of three dropped, the others are 100 and
      // 102.
      ++sequence;
    }
  }
  return playlist;
}

}  // namespace audio
