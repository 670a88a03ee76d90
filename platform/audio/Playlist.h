// Station addresses that name a playlist (PLS, M3U, or an M3U8 that lists streams) instead of a
// stream: telling one from a stream, by its Content-Type or else by its text, and reading its
// entries. HLS playlists (segments of one stream) are told apart, as they play differently.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace audio {

enum class PlaylistKind { kNone, kList, kHls };

// A playlist's text is read whole, into a buffer of its own, before it is used; longer answers
// are not playlists. The bound holds the media playlist of a day of video on demand in 6 s
// segments (14,400 of them) with addresses of up to some 270 bytes, as CDNs write them with
// signed query strings; a list of stations is far shorter.
inline constexpr std::size_t kMaxPlaylistBytes = 4 * 1024 * 1024;
// Playlists may name playlists, this many levels deep; a playlist naming itself ends there.
inline constexpr int kMaxPlaylistNesting = 3;
// At most this many entries of one playlist are tried.
inline constexpr std::size_t kMaxPlaylistEntries = 8;

// What a response is, from its Content-Type; kNone when the type names no playlist.
PlaylistKind PlaylistKindOfType(const std::string& content_type);
// What a text is: a playlist by its first line ("[playlist]", "#EXTM3U"), or by being made only
// of http(s) addresses and comments; an M3U with HLS tags is kHls.
PlaylistKind PlaylistKindOfText(const std::string& text);
// The entries of a PLS or M3U text, in order (PLS by its FileN numbers), made absolute against
// base; entries that are not http(s) addresses are left out.
std::vector<std::string> PlaylistEntries(const std::string& text, const std::string& base);

// An HLS master playlist's variant streams, in their order, with their declared bit rates.
struct HlsVariant {
  std::string url;
  long bandwidth = 0;  // bits per second, 0 when not given
};
std::vector<HlsVariant> HlsVariants(const std::string& text, const std::string& base);

// How a segment is encrypted (EXT-X-KEY). AES-128 is the whole segment in AES-128-CBC with
// PKCS7 padding; any other method (SAMPLE-AES among them) is one this stream cannot play.
struct HlsKey {
  enum class Method { kNone, kAes128, kUnsupported };
  Method method = Method::kNone;
  std::string url;  // of the 16-byte key
  std::string iv;   // 16 bytes; empty: the segment's media sequence number, big-endian, is the IV
};

struct HlsSegment {
  std::string url;
  long long sequence = 0;  // the media sequence number
  // EXT-X-DISCONTINUITY before this segment: what follows may differ in format, codec or
  // timestamps, so that a decoder must start afresh on it.
  bool discontinuity = false;
  std::string init_url;  // the initialization section (EXT-X-MAP) of fragmented MP4 segments
  HlsKey key;
};
// An HLS media playlist: its segments in order, and whether it is complete.
struct HlsMediaPlaylist {
  std::vector<HlsSegment> segments;
  double target_duration = 0;  // seconds
  bool ended = false;          // #EXT-X-ENDLIST: no segment will be added
};
HlsMediaPlaylist ParseHlsMedia(const std::string& text, const std::string& base);

}  // namespace audio
