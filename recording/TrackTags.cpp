/*
 * Turns a stream title into tag fields and writes them in two binary forms: an ID3v2.4 tag built
 * from nothing, and an Ogg comment packet in which the old fields are exchanged. Both comment
 * functions rest on ParseComments(), whose result holds views into the packet, so the packet must
 * outlive it. Lengths are big-endian with seven bits to a byte in ID3, and plain little-endian in
 * the comment packet.
 */
#include "recording/TrackTags.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/TVUtf8Unit.h"

namespace recording {

namespace {

constexpr std::string_view kVorbisComment("\x03vorbis", 7);
constexpr std::string_view kOpusTags("OpusTags", 8);
constexpr std::string_view kTitleKey = "TITLE";
constexpr std::string_view kArtistKey = "ARTIST";
constexpr std::string_view kAlbumKey = "ALBUM";
constexpr std::string_view kDateKey = "DATE";

// Seven bits go into each of four bytes, high part first, with the top bit clear: 300 becomes 00
// 00 02 2C. The value must stay below 2^28, as higher bits are dropped.
void AppendSyncsafe(std::string& out, std::uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((value >> shift) & 0x7F);
}

void AppendLe32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// pos must not lie beyond the end, or the unsigned subtraction wraps. On failure pos stays where
// it was.
bool ReadLe32(std::string_view bytes, std::size_t& pos, std::uint32_t& value) {
  if (bytes.size() - pos < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
  pos += 4;
  return true;
}

// A comment packet taken apart: the part before the vendor string (the packet type), the vendor
// string, the comments as "KEY=value", and what follows them (Vorbis' framing bit).
struct CommentPacket {
  std::string_view prefix;
  std::string_view vendor;
  std::vector<std::string_view> comments;
  std::string_view rest;
};

std::optional<CommentPacket> ParseComments(std::string_view packet) {
  CommentPacket parsed;
  if (packet.substr(0, kVorbisComment.size()) == kVorbisComment) {
    parsed.prefix = kVorbisComment;
  } else if (packet.substr(0, kOpusTags.size()) == kOpusTags) {
    parsed.prefix = kOpusTags;
  } else {
    return std::nullopt;
  }
  std::size_t pos = parsed.prefix.size();
  std::uint32_t length = 0;
  // The length is compared with what remains rather than added to pos, so a huge one cannot
  // overflow the sum.
  if (!ReadLe32(packet, pos, length) || packet.size() - pos < length) return std::nullopt;
  parsed.vendor = packet.substr(pos, length);
  pos += length;
  std::uint32_t count = 0;
  if (!ReadLe32(packet, pos, count)) return std::nullopt;
  // The count is the packet's own claim; one that is too large ends in nullopt at the first
  // comment that is not there.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!ReadLe32(packet, pos, length) || packet.size() - pos < length) return std::nullopt;
    parsed.comments.push_back(packet.substr(pos, length));
    pos += length;
  }
  parsed.rest = packet.substr(pos);
  return parsed;
}

// The key of "KEY=value", upper-cased (comment keys are case-insensitive ASCII).
std::string KeyOf(std::string_view comment) {
  std::string key(comment.substr(0, comment.find('=')));
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// The first match wins, and the value begins after the first equals sign, so "TITLE=a=b" gives
// "a=b".
std::optional<std::string> ValueOf(const CommentPacket& packet, std::string_view key) {
  for (std::string_view comment : packet.comments) {
    const std::size_t equals = comment.find('=');
    if (equals != std::string_view::npos && KeyOf(comment) == key)
      return std::string(comment.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace

TrackTags TagsFor(const std::string& stream_title, const std::string& station, const std::string& date) {
  TrackTags tags;
  const std::string title = DisplayTextUtf8(stream_title);
  const std::size_t dash = title.find(" - ");
  if (dash == std::string::npos) {
    tags.title = title;
  } else {
    tags.artist = title.substr(0, dash);
    // "A - B - C" gives the artist "A" and the title "B - C"; 3 is the length of the separator.
    tags.title = title.substr(dash + 3);
  }
  tags.album = DisplayTextUtf8(station);
  tags.date = date;
  return tags;
}

std::string Id3v24Tag(const TrackTags& tags) {
  std::string frames;
  const auto frame = [&frames](std::string_view id, const std::string& text) {
    if (text.empty()) return;
    frames += id;
    // The size counts the encoding byte along with the text, but not the ten-byte frame header:
    // "Abc" gives 4 and a frame of 14 bytes.
    AppendSyncsafe(frames, static_cast<std::uint32_t>(text.size() + 1));
    frames += std::string_view("\0\0\x03", 3);  // no frame flags; the text is UTF-8
    frames += text;
  };
  frame("TIT2", tags.title);
  frame("TPE1", tags.artist);
  frame("TALB", tags.album);
  frame("TDRC", tags.date);
  std::string tag("ID3\x04\x00\x00", 6);
  AppendSyncsafe(tag, static_cast<std::uint32_t>(frames.size()));
  return tag + frames;
}

std::optional<std::string> CommentTitle(const std::string& packet) {
  const std::optional<CommentPacket> parsed = ParseComments(packet);
  if (!parsed) return std::nullopt;
  const std::optional<std::string> title = ValueOf(*parsed, kTitleKey);
  if (!title || title->empty()) return std::nullopt;
  const std::optional<std::string> artist = ValueOf(*parsed, kArtistKey);
  return artist && !artist->empty() ? *artist + " - " + *title : *title;
}

std::optional<std::string> RewriteComments(const std::string& packet, const TrackTags& tags) {
  const std::optional<CommentPacket> parsed = ParseComments(packet);
  if (!parsed) return std::nullopt;
  std::vector<std::string> comments;
  const auto add = [&comments](std::string_view key, const std::string& value) {
    if (!value.empty()) comments.push_back(std::string(key) + "=" + value);
  };
  add(kTitleKey, tags.title);
  add(kArtistKey, tags.artist);
  add(kAlbumKey, tags.album);
  add(kDateKey, tags.date);
  // Old values of the four keys go even when the new field is empty, so a title without an artist
  // does not keep the previous artist. From TITLE=Old, artist=X and ENCODER=Y, with just the title
  // New in tags, come TITLE=New and ENCODER=Y.
  for (std::string_view comment : parsed->comments) {
    const std::string key = KeyOf(comment);
    if (key != kTitleKey && key != kArtistKey && key != kAlbumKey && key != kDateKey)
      comments.emplace_back(comment);
  }
  std::string out(parsed->prefix);
  AppendLe32(out, static_cast<std::uint32_t>(parsed->vendor.size()));
  out += parsed->vendor;
  AppendLe32(out, static_cast<std::uint32_t>(comments.size()));
  for (const std::string& comment : comments) {
    AppendLe32(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
  }
  out += parsed->rest;
  return out;
}

}  // namespace recording
