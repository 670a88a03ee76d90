// The tags a recorded track carries: an ID3v2.4 tag in front of MP3, the comment header of an Ogg
// stream (Vorbis or Opus) rewritten. ADTS has no place for tags, so AAC tracks carry only their name.
#pragma once

#include <optional>
#include <string>

namespace recording {

// All UTF-8; an empty field is left out.
struct TrackTags {
  std::string title;
  std::string artist;
  std::string album;
  std::string date;
};

// "Artist - Title" splits at its first " - "; a title without one is all title.
TrackTags TagsFor(const std::string& stream_title, const std::string& station, const std::string& date);

// A whole ID3v2.4 tag with TIT2, TPE1, TALB and TDRC, in UTF-8.
std::string Id3v24Tag(const TrackTags& tags);

// The stream title an Ogg comment packet (Vorbis "\x03vorbis..." or "OpusTags...") names:
// "ARTIST - TITLE", or TITLE alone; none when it has no TITLE or is no comment packet.
std::optional<std::string> CommentTitle(const std::string& packet);

// packet with its comments replaced by TITLE, ARTIST, ALBUM and DATE from tags; its vendor
// string and any other comment (a gain, an encoder) are kept. None when it is no comment packet.
std::optional<std::string> RewriteComments(const std::string& packet, const TrackTags& tags);

}  // namespace recording
