// File names of recorded tracks: the stream title made safe for any file system the music folder
// may sit on (a FAT stick included), and the temporary name a track is written under.
#pragma once

#include <filesystem>
#include <string>

namespace recording {

// Longest base name in bytes of UTF-8; the suffixes " (partial)", " (2)" and the extension stay
// well inside the 255 bytes a name may have.
inline constexpr std::size_t kMaxNameBytes = 200;

// title as display text without path separators, characters FAT refuses, control characters,
// leading dots (so neither "." nor ".." nor a hidden name can come out) and trailing dots or
// spaces, cut at a character boundary to kMaxNameBytes. Empty when nothing is left.
std::string SafeFileName(const std::string& title);

// The hidden name a track is written under until it is complete, in the same folder so that the
// rename cannot cross file systems: ".<name><extension>.part".
std::filesystem::path TemporaryTrackPath(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& extension);

// "<name><extension>", then "<name> (2)<extension>", ... : the n-th choice for a final name.
std::filesystem::path NumberedTrackPath(const std::filesystem::path& folder, const std::string& name,
                                        const std::string& extension, int n);

}  // namespace recording
