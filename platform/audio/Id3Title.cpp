/*
 * Finds a title to show in an ID3v2.3 or 2.4 tag held in memory. Id3Title checks the header,
 * undoes unsynchronisation over all the frames at once, then walks them by their sizes while
 * FrameStrings splits and decodes the text of those it wants. Title and artist frames win over a
 * TXXX frame described as StreamTitle, whatever their order in the tag; with none of them the
 * result is nullopt.
 */
#include "platform/audio/Id3Title.h"

#include <cstdint>

#include "platform/audio/Decoder.h"

namespace audio {
namespace {

constexpr std::size_t kHeaderBytes = 10;

// Reads four bytes, which the caller has checked are there. A syncsafe number carries seven bits a
// byte: 00 00 02 01 is 2 x 128 + 1 = 257, where the plain reading gives 513.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, bool syncsafe) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[at + i]);
    value = syncsafe ? (value << 7) | (byte & 0x7F) : (value << 8) | byte;
  }
  return value;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 up to its terminator, big-endian unless a byte order mark says otherwise.
std::string Utf16ToUtf8(const std::string& text, bool big_endian) {
  std::size_t at = 0;
  if (text.size() >= 2) {
    const auto first = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      big_endian = first == 0xFE;
      at = 2;
    }
  }
  auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    return static_cast<std::uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  for (; at + 1 < text.size(); at += 2) {
    std::uint32_t code = unit(at);
    if (code == 0) break;
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < text.size()) {
      const std::uint32_t low = unit(at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // Each half of a surrogate pair brings ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. A half without its partner is encoded as it stands.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    AppendUtf8(out, code);
  }
  return out;
}

// The strings of a text frame's body after its encoding byte: the first (a description in
// TXXX) and the one after it; a frame's last string may lack its terminator.
std::pair<std::string, std::string> FrameStrings(const std::string& body) {
  if (body.empty()) return {};
  const char encoding = body[0];
  const std::string text = body.substr(1);
  const bool wide = encoding == 1 || encoding == 2;
  std::size_t end = 0;
  // Steps by whole units, since a zero byte is also half of many UTF-16 characters; only a pair of
  // zeros on a unit boundary ends the string.
  if (wide) {
    while (end + 1 < text.size() && (text[end] != '\0' || text[end + 1] != '\0')) end += 2;
  } else {
    end = std::min(text.find('\0'), text.size());
  }
  const std::string first = text.substr(0, end);
  // Without a terminator, end plus its width would lie past the text and substr would throw; the
  // min makes rest empty instead.
  const std::string rest = text.substr(std::min(text.size(), end + (wide ? 2 : 1)));
  if (!wide) return {first, rest.substr(0, rest.find('\0'))};
  return {Utf16ToUtf8(first, encoding == 2), Utf16ToUtf8(rest, encoding == 2)};
}

// Undoes unsynchronisation: every 0xFF 0x00 was 0xFF.
std::string Resynchronised(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i];
    if (bytes[i] == '\xFF' && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
  }
  return out;
}

}  // namespace

std::optional<std::string> Id3Title(const std::string& tag) {
  if (tag.size() < kHeaderBytes || tag.compare(0, 3, "ID3") != 0) return std::nullopt;
  const int version = tag[3];
  if (version != 3 && version != 4) return std::nullopt;
  const auto flags = static_cast<unsigned char>(tag[5]);
  // substr stops at the end of tag, so a tag cut short still yields the frames that arrived.
  std::string frames = tag.substr(kHeaderBytes, BigEndian(tag, 6, true));
  if (flags & 0x80) frames = Resynchronised(frames);
  std::size_t at = 0;
  if (flags & 0x40 && frames.size() >= 4) {  // an extended header, skipped
    // Version 4 counts the size field in the extended header's size, version 3 does not: there a
    // size of 6 skips 10 bytes.
    at = version == 4 ? BigEndian(frames, 0, true) : BigEndian(frames, 0, false) + 4;
  }
  std::string title;
  std::string artist;
  std::string stream_title;
  // A zero byte where a frame's name would begin is padding and ends the walk. The bound keeps the
  // whole frame header readable for the lines below.
  while (at + kHeaderBytes <= frames.size() && frames[at] != '\0') {
    const std::string id = frames.substr(at, 4);
    const std::size_t size = BigEndian(frames, at + 4, version == 4);
    const auto format_flags = static_cast<unsigned char>(frames[at + 9]);
    const std::string body = frames.substr(at + kHeaderBytes, size);
    // Moved on before the checks, so that a frame passed over by continue is still stepped past.
    at += kHeaderBytes + size;
    // Compressed or encrypted frames (in either version's flags) are not read.
    if (format_flags & (version == 4 ? 0x0C : 0xC0)) continue;
    if (id == "TIT2") title = FrameStrings(body).first;
    if (id == "TPE1") artist = FrameStrings(body).first;
    if (id == "TXXX") {
      auto [description, value] = FrameStrings(body);
      if (description == "StreamTitle") stream_title = value;
    }
  }
  if (!title.empty() || !artist.empty()) return TitleOfTags(artist, title);
  if (!stream_title.empty()) return stream_title;
  return std::nullopt;
}

}  // namespace audio
