/*
 * Builds small guides in memory and checks the two lookups made on them: which channel belongs to
 * a playlist entry, and what is on now and next at a moment. Each guide is filled through a
 * builder, which Build uses up, and is only read after that. The matching cases are a table run by
 * one parameterized test; the programme cases share an evening that is built anew for each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "guide/Guide.h"
#include "guide/GuideBuilder.h"
#include "tests/guide/GuideTestSupport.h"

namespace {

using guide::ChannelIndex;
using guide_test::At;

// Channels as a guide declares them, with their display names.
std::shared_ptr<const guide::Guide> ChannelsGuide() {
  guide::GuideBuilder builder(guide_test::kNow);
  const auto declare = [&](const char* id, std::initializer_list<const char*> names) {
    // The result is dereferenced unchecked, so the ids declared here must be ones the builder
    // accepts.
    const ChannelIndex channel = *builder.Channel(id);
    for (const char* name : names) builder.AddDisplayName(channel, name);
  };
  declare("bbc1.uk", {"BBC One", "BBC 1 HD"});
  // The capital in the id shows that a match gives back the declared spelling, however the
  // playlist writes it.
  declare("Arte.fr", {"ARTE"});
  declare("aerzte.de", {"\u00c4rzte TV"});
  declare("first.tv", {"Same Name"});
  // Shares a name with first.tv, to pin down that the channel declared first wins; "Second" still
  // leads here.
  declare("second.tv", {"Same Name", "Second"});
  return std::move(builder).Build();
}

struct MatchCase {
  const char* tvg_id;
  const char* name;
  // No value means that no channel may be found.
  std::optional<std::string> channel_id;
};

class GuideMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GuideMatchTest, FindsThePlaylistsChannelByIdThenByName) {
  const auto guide = ChannelsGuide();
  const std::optional<ChannelIndex> found = guide->FindChannel(GetParam().tvg_id, GetParam().name);
  // Compared by id, so the table does not depend on the order in which channels get their indexes.
  EXPECT_EQ(found ? std::optional(guide->ChannelId(*found)) : std::nullopt, GetParam().channel_id);
}

// Case and outer blanks do not count, and a run of blanks inside a name counts as one: "  BBC \t 1
// HD " matches "BBC 1 HD". Names must match whole, so neither "BBC" nor "BBC One+1" finds BBC One.
// An id or name of blanks alone finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Entries, GuideMatchTest,
    ::testing::Values(MatchCase{"bbc1.uk", "", "bbc1.uk"}, MatchCase{"BBC1.UK", "", "bbc1.uk"},
                      MatchCase{"arte.fr", "", "Arte.fr"}, MatchCase{" bbc1.uk ", "", "bbc1.uk"},
                      // The id wins over the name, and a name finds a channel whose id does not match.
                      MatchCase{"Arte.fr", "BBC One", "Arte.fr"},
                      MatchCase{"bbc1.co.uk", "BBC One", "bbc1.uk"}, MatchCase{"", "bbc one", "bbc1.uk"},
                      MatchCase{"", "  BBC \t 1   HD ", "bbc1.uk"}, MatchCase{"", "arte", "Arte.fr"},
                      MatchCase{"", "\u00e4RZTE tv", "aerzte.de"}, MatchCase{"", "Same Name", "first.tv"},
                      MatchCase{"", "second", "second.tv"}, MatchCase{"", "BBC", std::nullopt},
                      MatchCase{"bbc", "", std::nullopt}, MatchCase{"", "BBC One+1", std::nullopt},
                      MatchCase{"", "", std::nullopt}, MatchCase{"  ", "  ", std::nullopt}));

// A channel's evening: News 12:00-13:00, Film 13:00-14:00, nothing until Sport 15:00-16:00,
// Night from 16:00 without a stop, and a Special that overlaps the Film.
class GuideOnAtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guide::GuideBuilder builder(guide_test::kNow);
    const ChannelIndex channel = *builder.Channel("a");
    // Declared second, so it has index 1 and "a" has index 0; the tests pass these numbers to
    // OnAt.
    const ChannelIndex other = *builder.Channel("b");
    builder.AddProgramme(channel, At(9, 12), At(9, 13), "News");
    // Added between programmes of the first channel, so a mix-up of the two lists would show in
    // the titles.
    builder.AddProgramme(other, At(9, 12), At(9, 20), "Elsewhere");
    builder.AddProgramme(channel, At(9, 13), At(9, 14), "Film");
    builder.AddProgramme(channel, At(9, 13, 30), At(9, 13, 45), "Special");
    builder.AddProgramme(channel, At(9, 15), At(9, 16), "Sport");
    builder.AddProgramme(channel, At(9, 16), std::nullopt, "Night");
    guide_ = std::move(builder).Build();
  }

  // "now / next" titles at the moment, "-" for none.
  std::string On(int day, int hour, int minute = 0, int second = 0) const {
    return Titles(guide_->OnAt(0, guide_test::At(day, hour, minute, second)));
  }
  static std::string Titles(const guide::NowAndNext& on) {
    return std::string(on.now ? on.now->title : "-") + " / " + std::string(on.next ? on.next->title : "-");
  }

  std::shared_ptr<const guide::Guide> guide_;
};

TEST_F(GuideOnAtTest, AProgrammeIsOnFromItsStartUntilJustBeforeItsStop) {
  EXPECT_EQ(On(9, 11, 59, 59), "- / News");
  EXPECT_EQ(On(9, 12), "News / Film");
  EXPECT_EQ(On(9, 12, 59, 59), "News / Film");
  // Next is whatever starts next, even before the current programme ends: the Special at 13:30
  // lies within the Film, which runs until 14:00.
  EXPECT_EQ(On(9, 13), "Film / Special");
  // At 13:30 both the Film and the Special are running, and the one that started later is given.
  EXPECT_EQ(On(9, 13, 30), "Special / Sport");
  // The Special has ended; the Film it interrupted is not taken up again.
  EXPECT_EQ(On(9, 13, 50), "- / Sport");
  EXPECT_EQ(On(9, 14), "- / Sport");
  EXPECT_EQ(On(9, 15), "Sport / Night");
  EXPECT_EQ(On(9, 16), "Night / -");
  // Without a stop and with nothing after it, Night is still on 31 hours after its start.
  EXPECT_EQ(On(10, 23), "Night / -");
  EXPECT_EQ(Titles(guide_->OnAt(1, guide_test::At(9, 12))), "Elsewhere / -");
}

TEST_F(GuideOnAtTest, AProgrammeGivesItsTimesAndAnOpenEnd) {
  const guide::NowAndNext on = guide_->OnAt(0, guide_test::At(9, 15, 30));
  // An assertion that ends the test, since the lines below dereference both.
  ASSERT_TRUE(on.now && on.next);
  EXPECT_EQ(*on.now, (guide::Programme{guide_test::At(9, 15), guide_test::At(9, 16), "Sport"}));
  EXPECT_EQ(*on.next, (guide::Programme{guide_test::At(9, 16), std::nullopt, "Night"}));
}

}  // namespace
