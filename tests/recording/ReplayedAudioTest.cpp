// The stage that takes out what a server repeats after a reconnect: a repeat of the end of what
// came goes no further (its titles neither), anything else goes through after a seam.
#include <gtest/gtest.h>

#include <string>

#include "recording/ReplayedAudio.h"

namespace {

using recording::ReplayedAudio;

// Bytes that never repeat within the history: a counter written out.
std::string Stream(std::size_t from, std::size_t size) {
  std::string bytes;
  for (std::size_t i = from; bytes.size() < size; ++i) bytes += std::to_string(i) + ',';
  return bytes.substr(0, size);
}

// What came out, as one text: audio as is, "[T:title]" and "[seam]" where they came.
struct Out {
  std::string text;
  ReplayedAudio stage{{.audio = [this](std::string_view bytes) { text.append(bytes); },
                       .title = [this](const std::string& title) { text += "[T:" + title + "]"; },
                       .seam = [this] { text += "[seam]"; }}};
};

TEST(ReplayedAudio, ARepeatOfTheEndGoesNoFurtherAndAnythingElseGoesThroughAfterASeam) {
  const std::string sent = Stream(0, 100000);
  const std::string more = Stream(200000, 20000);
  struct Case {
    const char* name;
    std::string after;     // the new response
    std::size_t title_at;  // where in it a title comes
    std::string expected;  // what follows `sent` out of the stage
  };
  const std::string repeat = sent.substr(sent.size() - 30000);
  const Case cases[] = {
      {"a repeat, then new audio with a title", repeat + more, repeat.size() + 100,
       more.substr(0, 100) + "[T:New]" + more.substr(100)},
      {"a title inside the repeat is one told already", repeat + more, 500, more},
      {"no repeat: a gap", more, 100, "[seam]" + more.substr(0, 100) + "[T:New]" + more.substr(100)},
      {"bytes that stop repeating part way", repeat.substr(0, 10000) + more, 50,
       "[seam]" + repeat.substr(0, 50) + "[T:New]" + repeat.substr(50, 9950) + more},
      {"too short to tell", sent.substr(sent.size() - 100), 1000, "[seam]" + sent.substr(sent.size() - 100)},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Out out;
    out.stage.Audio(sent);
    out.stage.Seam();
    // In odd pieces, the title at its place.
    for (std::size_t at = 0; at < c.after.size();) {
      if (at == c.title_at) out.stage.Title("New");
      const std::size_t piece =
          std::min<std::size_t>({777, c.after.size() - at, c.title_at > at ? c.title_at - at : 777});
      out.stage.Audio(std::string_view(c.after).substr(at, piece));
      at += piece;
    }
    out.stage.Flush();
    ASSERT_EQ(out.text.substr(0, sent.size()), sent);
    EXPECT_EQ(out.text.substr(sent.size()), c.expected);
  }
}

TEST(ReplayedAudio, AStationThatRepeatsItselfIsJoinedWhereItsBytesCameLast) {
  const std::string jingle = Stream(500000, 8000);
  const std::string sent = Stream(0, 50000) + jingle + Stream(300000, 20000) + jingle;
  const std::string more = Stream(700000, 10000);
  Out out;
  out.stage.Audio(sent);
  out.stage.Seam();
  out.stage.Audio(jingle + more);
  out.stage.Flush();
  EXPECT_EQ(out.text, sent + more);
}

}  // namespace
