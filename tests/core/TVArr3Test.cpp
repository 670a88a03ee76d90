/*
 * Pins down how TVArr3 stores and finds its content: a list of name and value pairs and a list of
 * named groups, both of which keep duplicates. A lookup by name ignores case and takes the last
 * match, while positions follow the order of addition. Groups are held by shared pointers, so one
 * node can hang in several tables. Each test builds its own tables and depends on no other.
 */
#include <gtest/gtest.h>

#include "core/TVArrUnit3.h"
#include "core/TVErrorsUnit.h"

// "A" stays at position 1 and "a" follows at 2. The name finds the later one, so the earlier can
// be reached only by its position.
TEST(TVArr3Test, GroupLookupIgnoresCaseAndFindsTheLastAdded) {
  TVArr3 table;
  auto pop = std::make_shared<TVArr3>();
  auto first = std::make_shared<TVArr3>();
  auto second = std::make_shared<TVArr3>();
  table.AddGroup("Pop/Rock", pop);
  table.AddGroup("A", first);
  table.AddGroup("a", second);
  EXPECT_EQ(table.GetGroup("pop/rock"), pop);
  EXPECT_EQ(table.GroupCount(), 3);
  EXPECT_EQ(table.GroupNameAt(1), "A");
  EXPECT_EQ(table.GetGroup("A"), second);
  EXPECT_EQ(table.GroupAt(1), first);
  EXPECT_EQ(table.GetGroup("absent"), nullptr);
}

TEST(TVArr3Test, LookupsFoldLettersBeyondAscii) {
  TVArr3 table;
  table.AddValue("Caf\xC3\xA9", "1");                              // Café
  table.AddGroup("\xD0\xAF\xD0\x97", std::make_shared<TVArr3>());  // ЯЗ
  // In UTF-8 é is C3 A9 and É is C3 89, so folding ASCII letters alone would miss this pair.
  EXPECT_EQ(table.GetValue("CAF\xC3\x89"), "1");
  EXPECT_NE(table.GetGroup("\xD1\x8F\xD0\xB7"), nullptr);  // яз
}

// Folding can change a name's byte length (ı upper-cases to I); the value still starts after the
// stored name and its "=".
TEST(TVArr3Test, ValueOfANameWhoseFoldedLengthDiffers) {
  TVArr3 table;
  table.AddValue("\xC4\xB1", "dotless");  // ı
  EXPECT_EQ(table.GetValue("I"), "dotless");
  EXPECT_EQ(table.GetValue("i"), "dotless");
}

TEST(TVArr3Test, PairsRepeatAndReadByNameOrPosition) {
  TVArr3 table;
  table.AddValue("x", 1);
  table.AddValue("X", 2);
  table.AddValue("v", "a=b;c");
  table.AddValue("n=m", "z");
  EXPECT_EQ(table.ValueCount(), 4);
  EXPECT_EQ(table.GetValue("x"), "2");
  EXPECT_EQ(table.ValueAt(0), "1");
  EXPECT_EQ(table.GetValue("v"), "a=b;c");
  // Stored as n=m=z and split at the first "=", so a value can contain that character but a name
  // cannot.
  EXPECT_EQ(table.GetValue("n"), "m=z");
  EXPECT_EQ(table.ValueNameAt(3), "n");
  EXPECT_EQ(table.GetValue(true), "");
}

TEST(TVArr3Test, PositionsOutsideTheListsAreIndexErrors) {
  TVArr3 table;
  table.AddValue("x", "1");
  table.AppendGroup(std::make_shared<TVArr3>());
  // Only here does -1 give an empty text; for value names and groups it is an error.
  EXPECT_EQ(table.ValueAt(-1), "");
  EXPECT_THROW(table.ValueAt(table.ValueCount()), EIndexError);
  EXPECT_THROW(table.ValueNameAt(-1), EIndexError);
  EXPECT_THROW(table.ValueNameAt(1), EIndexError);
  EXPECT_THROW(table.GroupAt(1), EIndexError);
  EXPECT_THROW(table.GroupAt(-1), EIndexError);
  EXPECT_THROW(table.GroupNameAt(1), EIndexError);
  EXPECT_EQ(table.ValueCount(), 1);
  EXPECT_EQ(table.GroupCount(), 1);
}

TEST(TVArr3Test, GroupsAreSharedAndRenamedByTheLastAddition) {
  TVArr3 genre;
  TVArr3 stations;
  auto record = std::make_shared<TVArr3>();
  record->AddValue("url", "http://127.0.0.1/");
  stations.AddGroup("25509", record);
  stations.AppendGroup(std::make_shared<TVArr3>());
  genre.AppendGroup(std::make_shared<TVArr3>());
  genre.AppendGroup(std::make_shared<TVArr3>());
  genre.AppendGroup(record);
  // AppendGroup names a group by its position, here the third. The node's own Name() follows the
  // latest addition, but stations keeps its name for it and still finds it as 25509.
  EXPECT_EQ(genre.GroupNameAt(2), "2");
  EXPECT_EQ(record->Name(), "2");
  EXPECT_EQ(stations.GroupNameAt(0), "25509");
  EXPECT_EQ(stations.GetGroup("25509"), genre.GetGroup(2));
  EXPECT_EQ(genre.GetGroup("2"), record);
  EXPECT_EQ(stations.GroupNameAt(1), "1");

  // A weak pointer does not keep the group alive, so after the reset only the tables can.
  std::weak_ptr<TVArr3> watch = record;
  record.reset();
  { TVArr3 scratch; }
  EXPECT_FALSE(watch.expired());  // still held by both tables
}

TEST(TVArr3Test, PairsAndGroupsAreSeparateNameSpaces) {
  TVArr3 table;
  table.AddValue("only-value", "1");
  table.AddGroup("only-group", std::make_shared<TVArr3>());
  EXPECT_EQ(table.GetValue("only-group"), "");
  EXPECT_EQ(table.GetGroup("only-value"), nullptr);
}

TEST(TVArr3Test, AddTextMatchesAddValue) {
  TVArr3 table;
  table.AddText("a=b", "c");
  EXPECT_EQ(table.GetValue("A"), "b=c");
}
