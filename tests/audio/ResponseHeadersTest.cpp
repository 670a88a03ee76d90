/*
 * Table-driven checks of the two helpers that read a station's response header lines: one tells a
 * status line from a header, the other looks up a header's value by name.
 */
#include <gtest/gtest.h>

#include "platform/audio/ResponseHeaders.h"

namespace {

TEST(ResponseHeaders, StatusLinesOfHttpAndShoutcastStartAResponse) {
  // A bare "ICY" is not enough, and "ICY" later in a header line, as in a station's name, must not
  // start a new response.
  const std::pair<const char*, bool> cases[] = {{"HTTP/1.1 200 OK", true},
                                                {"HTTP/1.0 302 Found", true},
                                                {"ICY 200 OK", true},
                                                {"icy-name: ICY FM", false},
                                                {"ICY", false},
                                                {"", false}};
  for (const auto& [line, status] : cases) EXPECT_EQ(audio::IsStatusLine(line), status) << line;
}

TEST(ResponseHeaders, ValuesAreFoundByNameIgnoringCase) {
  // Blanks and tabs after the colon are dropped, so "ICY-METAINT: \t16000" yields "16000";
  // "icy-nameX" must not answer for "icy-name".
  const std::vector<std::string> lines{"HTTP/1.0 200 OK", "Content-Type: audio/mpeg",
                                       "icy-br:128",      "ICY-METAINT: \t16000",
                                       "icy-name",        "icy-genre:",
                                       "icy-nameX: no"};
  // A line without a colon, an empty value and an absent header all give "", so callers can't tell
  // them apart.
  const std::pair<const char*, const char*> cases[] = {{"content-type", "audio/mpeg"},
                                                       {"icy-br", "128"},
                                                       {"icy-metaint", "16000"},
                                                       {"icy-name", ""},
                                                       {"icy-genre", ""},
                                                       {"icy-url", ""}};
  for (const auto& [name, value] : cases) EXPECT_EQ(audio::HeaderValue(lines, name), value) << name;
}

}  // namespace
