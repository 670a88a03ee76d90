// The stream title in an ID3v2 tag (versions 2.3 and 2.4), as HLS streams carry their titles in
// timed ID3 inside MPEG-TS segments: "ARTIST - TITLE" from TPE1 and TIT2, else the value of a
// TXXX frame described as "StreamTitle", as some stations send the ICY title. Built into the
// decoder module.
#pragma once

#include <optional>
#include <string>

namespace audio {

// None when tag is no ID3v2.3 or 2.4 tag or holds no title. Text in UTF-16 becomes UTF-8; text
// in ISO-8859-1 or UTF-8 stays the bytes it was, to be made display text where it is shown.
std::optional<std::string> Id3Title(const std::string& tag);

}  // namespace audio
