/*
 * Classifies a sample of leading bytes by trying signatures from the most specific to the loosest.
 * SniffContent first compares binary signatures at fixed offsets, then looks at the sample as text
 * for playlists and web pages, and last searches for an audio frame header. The first match wins,
 * so the order of the tests is part of the result. The helpers keep no state and only look at the
 * view they are given.
 */
#include "tools/awc-catalog/ContentSniffer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace awc::catalog {
namespace {

// substr shortens itself to what is there, so a sample shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// The length test must come first, because std::equal reads as many bytes as the prefix has. The
// casts keep bytes above 0x7F from reaching tolower as negative values.
bool StartsWithNoCase(std::string_view bytes, std::string_view prefix) {
  if (bytes.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::string_view SkipBomAndBlanks(std::string_view bytes) {
  // The byte order mark counts only at the very start, so it is removed before the blanks.
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.front()))) bytes.remove_prefix(1);
  return bytes;
}

// An MPEG audio (layers I to III) or ADTS header: 11 sync bits, then no reserved field values.
bool IsAudioFrameHeader(std::string_view b) {
  if (b.size() < 4) return false;
  const auto b0 = static_cast<unsigned char>(b[0]);
  const auto b1 = static_cast<unsigned char>(b[1]);
  const auto b2 = static_cast<unsigned char>(b[2]);
  // All of the first byte and the top three bits of the second make up the 11 sync bits.
  if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return false;
  // The mask ignores the MPEG version and checksum bits, so FF F1 and FF F9 both count as ADTS.
  // This has to precede the layer test, since ADTS has layer bits of zero, which are reserved in
  // MPEG audio.
  if ((b1 & 0xF6) == 0xF0) return ((b2 >> 2) & 0x0F) < 13;  // ADTS: sampling index 0..12
  const bool reserved_version = ((b1 >> 3) & 0x03) == 1;
  const bool reserved_layer = ((b1 >> 1) & 0x03) == 0;
  const bool bad_bitrate = (b2 >> 4) == 0x0F;
  const bool reserved_rate = ((b2 >> 2) & 0x03) == 3;
  // For FF FB 90 the version bits are 3, the layer bits 1, the bitrate index 9 and the rate index
  // 0, so the header is accepted.
  return !reserved_version && !reserved_layer && !bad_bitrate && !reserved_rate;
}

// A stream may be joined between frames; a frame header within the first kilobyte will do.
bool HasAudioFrame(std::string_view bytes) {
  const std::size_t end = std::min<std::size_t>(bytes.size(), 1024);
  // The whole header must lie inside the limit, so the last start tried in a full kilobyte is
  // 1020. Adding to i rather than subtracting from end avoids unsigned wraparound on samples under
  // four bytes.
  for (std::size_t i = 0; i + 4 <= end; ++i) {
    if (IsAudioFrameHeader(bytes.substr(i, 4))) return true;
  }
  return false;
}

// A box starts with a four-byte size, which is not examined, followed by its four-letter type.
bool IsIsoMediaBox(std::string_view bytes) {
  if (bytes.size() < 8) return false;
  const std::string_view type = bytes.substr(4, 4);
  return type == "ftyp" || type == "moov" || type == "mdat" || type == "wide" || type == "free" ||
         type == "skip";
}

// Transport stream packets are 188 bytes long and begin with 0x47. That byte is also the letter G,
// so three packet starts in a row are required, which takes 377 bytes.
bool IsTransportStream(std::string_view bytes) {
  return bytes.size() >= 377 && bytes[0] == 0x47 && bytes[188] == 0x47 && bytes[376] == 0x47;
}

// Tags that only HLS playlists carry: segment timing, or a list of variant streams.
bool IsHls(std::string_view text) {
  for (std::string_view tag : {"#EXT-X-TARGETDURATION", "#EXT-X-STREAM-INF", "#EXT-X-MEDIA-SEQUENCE"}) {
    if (text.find(tag) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

ContentKind SniffContent(std::string_view bytes) {
  if (bytes.empty()) return ContentKind::Empty;
  if (IsIsoMediaBox(bytes) || StartsWith(bytes, "\x1A\x45\xDF\xA3") || IsTransportStream(bytes) ||
      StartsWith(bytes, "FLV") || (StartsWith(bytes, "RIFF") && bytes.substr(8, 3) == "AVI")) {
    return ContentKind::Video;
  }
  if (StartsWith(bytes, "ID3") || StartsWith(bytes, "OggS") || StartsWith(bytes, "fLaC") ||
      (StartsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WAVE")) {
    return ContentKind::Audio;
  }
  // Only the text tests use the shortened view; the binary signatures above need their original
  // offsets.
  const std::string_view text = SkipBomAndBlanks(bytes);
  // HLS playlists and plain M3U share the first line, so this test must come before the next. A
  // sample cut off before the first HLS tag counts as a plain playlist.
  if (StartsWith(text, "#EXTM3U") && IsHls(text)) return ContentKind::Hls;
  if (StartsWith(text, "#EXTM3U") || StartsWith(text, "#EXTINF") || StartsWithNoCase(text, "[playlist]") ||
      StartsWithNoCase(text, "<asx")) {
    return ContentKind::Playlist;
  }
  if (StartsWithNoCase(text, "<!doctype html") || StartsWithNoCase(text, "<html") ||
      StartsWithNoCase(text, "<head") || StartsWithNoCase(text, "<body")) {
    return ContentKind::Html;
  }
  // Comes last because a few matching bits within a kilobyte can turn up by chance in other data.
  return HasAudioFrame(bytes) ? ContentKind::Audio : ContentKind::Unknown;
}

// Without a default label, compilers can warn when a new kind is not handled; Unknown leaves the
// switch for the shared return.
const char* ContentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::Empty:
      return "empty";
    case ContentKind::Audio:
      return "audio";
    case ContentKind::Video:
      return "video";
    case ContentKind::Playlist:
      return "playlist";
    case ContentKind::Hls:
      return "hls";
    case ContentKind::Html:
      return "html";
    case ContentKind::Unknown:
      break;
  }
  return "unknown";
}

}  // namespace awc::catalog
