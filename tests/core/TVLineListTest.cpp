#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/TVErrorsUnit.h"
#include "core/TVLineListUnit.h"

TEST(TVLineListTest, SplitsLinesAtTheirFirstEquals) {
  TVLineList list(TVLineList::CaseSensitive);
  list.Add("a=b", "c");
  list.Add("", "");
  EXPECT_EQ(list.LineAt(0), "a=b=c");
  EXPECT_EQ(list.NameAt(0), "a");
  EXPECT_EQ(list.ValueAt(0), "b=c");
  EXPECT_EQ(list.IndexOfName("a"), 0);
  EXPECT_EQ(list.IndexOfName("a=b"), -1);
  EXPECT_EQ(list.IndexOfName(""), 1);
  EXPECT_THROW(list.LineAt(2), EIndexError);
  EXPECT_THROW(list.Delete(-1), EIndexError);
}

// The index is built by a lookup; appends after it and deletions must both be seen.
TEST(TVLineListTest, IndexFollowsAppendsAndDeletions) {
  TVLineList list(TVLineList::CaseSensitive);
  list.Add("x", "1");
  list.Add("y", "2");
  EXPECT_EQ(list.IndexOfName("y"), 1);
  list.Add("x", "3");
  EXPECT_EQ(list.IndexOfName("x"), 2);
  list.Delete(0);
  EXPECT_EQ(list.IndexOfName("y"), 0);
  EXPECT_EQ(list.IndexOfName("x"), 1);
  list.Delete(1);
  EXPECT_EQ(list.IndexOfName("x"), -1);
}

TEST(TVLineListTest, CaseModes) {
  TVLineList exact(TVLineList::CaseSensitive);
  TVLineList folding(TVLineList::IgnoreCase);
  for (TVLineList* list : {&exact, &folding}) {
    list->Add("Key", "1");
    list->Add("\xC3\x89t\xC3\xA9", "2");  // Été
    list->Add("caf\xE9", "3");            // not UTF-8
  }
  EXPECT_EQ(exact.IndexOfName("key"), -1);
  EXPECT_EQ(exact.IndexOfName("Key"), 0);
  EXPECT_EQ(folding.IndexOfName("KEY"), 0);
  EXPECT_EQ(folding.IndexOfName("\xC3\xA9T\xC3\x89"), 1);  // éTÉ
  EXPECT_EQ(folding.IndexOfName("CAF\xE9"), 2);
  EXPECT_EQ(folding.IndexOfName("CAF\xC9"), -1);  // other bytes, not a letter pair
}

// Replacing values over and over (as SetValue does) keeps every remaining line whole while the
// bytes of deleted lines are dropped.
TEST(TVLineListTest, ManyDeletionsKeepTheRemainingLines) {
  TVLineList list(TVLineList::CaseSensitive);
  list.Add("first", "1");
  for (int round = 0; round < 200; ++round) {
    const std::string value(100 + round, static_cast<char>('a' + round % 26));
    const int existing = list.IndexOfName("status");
    if (existing >= 0) list.Delete(existing);
    list.Add("status", value);
    ASSERT_EQ(list.ValueAt(list.IndexOfName("status")), value) << round;
  }
  list.Add("last", "z");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.LineAt(0), "first=1");
  EXPECT_EQ(list.NameAt(1), "status");
  EXPECT_EQ(list.ValueAt(1).size(), 299u);
  EXPECT_EQ(list.LineAt(2), "last=z");
}

// Deleting by name leaves the line added before it under that name to be found, and the positions
// of the others close up once a position is asked for: at the end, in the middle of a run of lines
// of one name, and at its start.
TEST(TVLineListTest, DeletingByNameUncoversTheEarlierLine) {
  TVLineList list(TVLineList::CaseSensitive);
  for (const char* line : {"x=1", "y=2", "x=3", "z=4", "x=5"}) list.Add(std::string(line, 1), line + 2);
  list.DeleteName("x");
  EXPECT_EQ(list.ValueOfName("x"), "3");
  list.Delete(0);  // x=1, the first of the run
  EXPECT_EQ(list.IndexOfName("x"), 1);
  list.DeleteName("x");
  EXPECT_EQ(list.ValueOfName("x"), std::nullopt);
  list.DeleteName("x");  // none left: nothing changes
  list.Add("x", "6");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.LineAt(0), "y=2");
  EXPECT_EQ(list.LineAt(1), "z=4");
  EXPECT_EQ(list.IndexOfName("x"), 2);
  EXPECT_EQ(list.IndexOfName("z"), 1);
}
