// Tells from the first bytes of a stream or file what it holds.
#pragma once

#include <string_view>

namespace awc::catalog {

enum class ContentKind { Empty, Audio, Video, Playlist, Hls, Html, Unknown };

// Audio: MPEG audio or ADTS AAC frames, ID3, Ogg, FLAC, WAVE. Video: MP4/MOV boxes, WebM/Matroska,
// MPEG-TS, FLV, AVI. Playlist: M3U, PLS, ASX listing streams. Hls: an HLS master or media playlist
// (the radio engine's playlist reader tells them apart by the same tags). Html: an HTML page (an
// error or portal page).
ContentKind SniffContent(std::string_view bytes);

const char* ContentKindName(ContentKind kind);

}  // namespace awc::catalog
