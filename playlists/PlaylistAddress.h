// The addresses of a playlist's entries: each is taken as it stands when it is an http(s) URL, a
// local file:// URL or an absolute path, and a relative one is resolved against where the playlist
// itself came from. Anything else (rtmp://, udp://, a relative path with nowhere to start) is
// not an address the players here open.
#pragma once

#include <string>
#include <string_view>

namespace awc::playlists {

class PlaylistAddress {
 public:
  // location: the playlist's own http(s) address, or its local file's absolute path; "" when it
  // has none (bytes from elsewhere), which leaves only absolute addresses.
  explicit PlaylistAddress(std::string location);

  // The address to play for ref (a trimmed address line), or an empty view when there is none.
  // The view is ref itself, or points into scratch when ref had to be resolved.
  std::string_view Resolve(std::string_view ref, std::string& scratch) const;

 private:
  enum class Base { kNone, kWeb, kFolder };
  Base base_ = Base::kNone;
  std::string location_;  // the address for kWeb, the playlist's folder for kFolder
};

// Whether text is an absolute http or https URL (with something after the "//").
bool IsWebAddress(std::string_view text);

// Whether address names a sound file by its ending (.mp3, .aac, .ogg, .opus, .flac, .m4a, ...):
// the ending of its last part after a "/", without a query or fragment (a query that holds a "/"
// is taken for a part of its own).
bool NamesAudioFile(std::string_view address);

}  // namespace awc::playlists
