#include <gtest/gtest.h>

#include "playback/StreamTitle.h"

namespace {

TEST(StreamTitle, TheTitleLiesBetweenTheQuotesUpToTheFirstSemicolon) {
  struct Case {
    const char* meta;
    std::optional<std::string> title;
  };
  const Case cases[] = {
      {"StreamTitle='Song';", "Song"},
      {"StreamTitle='Rock 'n' Roll';StreamUrl='x';", "Rock 'n' Roll"},
      {"StreamTitle='';", ""},
      {"StreamTitle='AC;DC';", "A"},  // the first ";" ends it, two bytes before, even inside the quotes
      {"StreamUrl='a;b';StreamTitle='Song';", ""},  // a ";" before the title leaves it empty
      {"StreamTitle='unterminated", ""},
      {"StreamTitle=", ""},
      {"StreamUrl='x';", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(StreamTitleOf(c.meta), c.title) << c.meta;
}

}  // namespace
