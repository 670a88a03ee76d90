/*
 * Checks how titles from a stream become file names, and how the temporary and final paths are
 * built from them.
 */
#include <gtest/gtest.h>

#include <string>

#include "recording/TrackNames.h"

namespace recording {
namespace {

struct NameCase {
  const char* what;
  std::string title;
  std::string name;
};

// 99 two-byte characters and a third that would cross the 200-byte bound.
const std::string kLongAccents = std::string(1, 'x') + [] {
  // Makes 1 + 150 * 2 = 301 bytes. A cut at 200 would split a character, since 1 + 99 * 2 = 199,
  // so the expected name keeps 199 bytes.
  std::string s;
  for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
  return s;
}();

TEST(TrackNamesTest, TitlesBecomeSafeNames) {
  // Separators become underscores and leading dots go, so "../../etc/passwd" gives
  // "_.._etc_passwd" and ".." leaves nothing. Control characters are dropped, not replaced. The
  // NUL is appended as a char because a literal converted to a string would end at it.
  const NameCase cases[] = {
      {"a plain title", "Artist - Title", "Artist - Title"},
      {"slashes", "AC/DC - Back\\Black", "AC_DC - Back_Black"},
      {"the parent folder", "..", ""},
      {"a path climbing out", "../../etc/passwd", "_.._etc_passwd"},
      {"a hidden name", ".hidden", "hidden"},
      {"quotes", "Say \"Hello\" 'now'", "Say 'Hello' 'now'"},
      {"characters FAT refuses", "a:b*c?d<e>f|g", "a_b_c_d_e_f_g"},
      {"control characters and NUL", std::string("a\tb\nc\x01") + '\0' + "d\x7F", "abcd"},
      {"trailing dots and spaces", "Title. . ", "Title"},
      {"leading spaces and dots", " . .Title", "Title"},
      {"Windows-1252 bytes", "Caf\xE9", "Caf\xC3\xA9"},
      {"empty", "", ""},
      {"300 characters", std::string(300, 'a'), std::string(kMaxNameBytes, 'a')},
      {"multibyte at the cut", kLongAccents, kLongAccents.substr(0, 199)},
  };
  for (const NameCase& c : cases) EXPECT_EQ(SafeFileName(c.title), c.name) << c.what;
}

TEST(TrackNamesTest, TemporaryNamesAreHiddenAndDuplicatesNumbered) {
  EXPECT_EQ(TemporaryTrackPath("/m", "A - B", ".mp3"), "/m/.A - B.mp3.part");
  // Number 1 gives the plain name; the suffix starts with 2.
  EXPECT_EQ(NumberedTrackPath("/m", "A - B", ".mp3", 1), "/m/A - B.mp3");
  EXPECT_EQ(NumberedTrackPath("/m", "A - B", ".mp3", 2), "/m/A - B (2).mp3");
}

}  // namespace
}  // namespace recording
