#include "playlists/PlaylistAddress.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/http/ResolveUrl.h"
#include "playlists/PlaylistLine.h"

namespace awc::playlists {
namespace {

// A URL scheme before the first ":" (a letter, then letters, digits, "+", "-" or ".").
bool HasScheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(text[0])) return false;
  return std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// A file:// URL of this machine: an empty host or "localhost", then an absolute path.
bool IsLocalFileUrl(std::string_view text) {
  return (StartsWithNoCase(text, "file:///") && text.size() > 8) ||
         (StartsWithNoCase(text, "file://localhost/") && text.size() > 17);
}

}  // namespace

bool IsWebAddress(std::string_view text) {
  return (StartsWithNoCase(text, "http://") && text.size() > 7) ||
         (StartsWithNoCase(text, "https://") && text.size() > 8);
}

PlaylistAddress::PlaylistAddress(std::string location) {
  if (IsWebAddress(location)) {
    base_ = Base::kWeb;
    location_ = std::move(location);
  } else if (!location.empty() && location.front() == '/') {
    base_ = Base::kFolder;
    location_ = std::filesystem::path(location).parent_path().string();
  }
}

std::string_view PlaylistAddress::Resolve(std::string_view ref, std::string& scratch) const {
  if (ref.empty()) return {};
  if (IsWebAddress(ref) || IsLocalFileUrl(ref)) return ref;
  if (HasScheme(ref)) return {};
  switch (base_) {
    case Base::kWeb:
      // Against a web address even "/path" names a file of that server, never one of this machine.
      scratch = platform::ResolveUrl(location_, std::string(ref));
      return IsWebAddress(scratch) ? std::string_view(scratch) : std::string_view();
    case Base::kFolder:
      if (ref.front() == '/') return ref;
      scratch = (std::filesystem::path(location_) / ref).lexically_normal().string();
      return scratch;
    case Base::kNone:
      break;
  }
  return ref.front() == '/' ? ref : std::string_view();
}

bool NamesAudioFile(std::string_view address) {
  // Back from the end to the last "/", cutting off a query or fragment on the way: only the last
  // part is read, which keeps this short on the long addresses of every entry.
  std::size_t start = address.size();
  std::size_t end = address.size();
  while (start > 0 && address[start - 1] != '/') {
    --start;
    if (address[start] == '?' || address[start] == '#') end = start;
  }
  const std::size_t dot = address.substr(start, end - start).rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ending = address.substr(start + dot + 1, end - start - dot - 1);
  static constexpr std::array<std::string_view, 11> kSoundEndings = {
      "aac", "flac", "m4a", "mp2", "mp3", "oga", "ogg", "opus", "wav", "weba", "wma"};
  return ending.size() <= 4 &&
         std::any_of(kSoundEndings.begin(), kSoundEndings.end(), [&](std::string_view known) {
           return ending.size() == known.size() && StartsWithNoCase(ending, known);
         });
}

}  // namespace awc::playlists
