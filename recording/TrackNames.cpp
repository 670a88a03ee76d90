/*
 * Builds the file names of a track. SafeFileName() walks the title one character at a time,
 * dropping, replacing or keeping each, and the two path functions join such a name to a folder and
 * an extension that brings its own dot.
 */
#include "recording/TrackNames.h"

#include <string_view>

#include "core/TVUtf8Unit.h"

namespace recording {

namespace {

// What takes the place of a character that no name may hold; quotes keep their look.
std::string_view Replacement(char32_t c) {
  switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'*':
    case U'?':
    case U'<':
    case U'>':
    case U'|':
      return "_";
    case U'"':
      return "'";
    default:
      return {};
  }
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void TrimTrailingDotsAndSpaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

}  // namespace

std::string SafeFileName(const std::string& title) {
  const std::string text = DisplayTextUtf8(title);
  std::string name;
  for (std::size_t pos = 0; pos < text.size();) {
    // DisplayTextUtf8 gives valid UTF-8, so a byte that starts no multibyte sequence is ASCII.
    char32_t c = static_cast<unsigned char>(text[pos]);
    std::size_t length = DecodeUtf8(text, pos, c);
    if (length == 0) length = 1;
    const std::string_view piece(text.data() + pos, length);
    pos += length;
    if (IsControl(c)) continue;
    const std::string_view replacement = Replacement(c);
    const std::string_view next = replacement.empty() ? piece : replacement;
    if (name.empty() && (next == "." || next == " ")) continue;
    // Stops at the first character that does not fit whole: at 199 bytes a two-byte one would make
    // 201, so the name stays at 199.
    if (name.size() + next.size() > kMaxNameBytes) break;
    name += next;
  }
  // Runs after the cut, which can leave a space or a dot at the end. The text "..A/B: C?." comes
  // out as "A_B_ C_".
  TrimTrailingDotsAndSpaces(name);
  return name;
}

std::filesystem::path TemporaryTrackPath(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& extension) {
  // Joined as strings, because a path's own extension functions would take a dot inside the title
  // for the start of one.
  return folder / ("." + name + extension + ".part");
}

std::filesystem::path NumberedTrackPath(const std::filesystem::path& folder, const std::string& name,
                                        const std::string& extension, int n) {
  if (n <= 1) return folder / (name + extension);
  return folder / (name + " (" + std::to_string(n) + ")" + extension);
}

}  // namespace recording
