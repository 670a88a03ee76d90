#include "platform/audio/Playlist.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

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

bool IsPls(const std::vector<std::string>& lines) { return !lines.empty() && Lower(lines[0]) == "[playlist]"; }

}  // namespace

PlaylistKind PlaylistKindOfType(const std::string& content_type) {
  std::string type = Lower(Trimmed(content_type.substr(0, content_type.find(';'))));
  if (type == "application/vnd.apple.mpegurl") return PlaylistKind::kHls;  // told apart by the text
  static const char* const kListTypes[] = {"audio/x-scpls",   "audio/scpls",          "application/pls+xml",
                                           "audio/x-mpegurl", "audio/mpegurl",        "application/x-mpegurl",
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
    std::map<long, std::string> numbered;
    for (const std::string& line : lines) {
      const std::size_t equals = line.find('=');
      const std::string key = Lower(line.substr(0, equals));
      if (equals == std::string::npos || !key.starts_with("file")) continue;
      const std::string number = key.substr(4);
      if (number.empty() || !std::all_of(number.begin(), number.end(), ::isdigit) || number.size() > 6) continue;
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
    std::string url = ResolveUrl(base, ref);
    if (IsWebAddress(url)) entries.push_back(url);
  }
  return entries;
}

std::string ResolveUrl(const std::string& base, const std::string& ref) {
  CURLU* url = curl_url();
  std::string resolved;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, ref.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    resolved = text;
  }
  curl_free(text);
  curl_url_cleanup(url);
  return resolved;
}

}  // namespace audio
