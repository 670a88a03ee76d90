/*
 * Pins down the rules of TVArr, a map kept as text lines of key=value with child maps beside them.
 * Attaching a child adds a line with its index to Values and a marker to ChildKeys, and GetChild
 * needs these to agree. A key that reads as a number is taken as a line position instead, which is
 * why the grammar of IsNumber is tested here too. Each test fills maps of its own.
 */
#include <gtest/gtest.h>

#include "core/TVArrUnit.h"
#include "core/TVErrorsUnit.h"

namespace {

// A map with a single value, by which a child can be recognised after the lookup.
std::unique_ptr<TVArr> MapWith(const std::string& key, const std::string& value) {
  auto map = std::make_unique<TVArr>();
  map->SetValue(key, value);
  return map;
}

}  // namespace

TEST(TVArrTest, ValuesAreTextAndAbsentKeysReadEmpty) {
  TVArr map;
  map.SetValue("t", true);
  map.SetValue("f", false);
  map.SetValue("n", -5);
  map.SetValue("", "empty key");
  EXPECT_EQ(map.GetValue("never"), "");
  EXPECT_EQ(map.GetValue("t"), "True");
  EXPECT_EQ(map.GetValue("f"), "False");
  EXPECT_EQ(map.GetValue("n"), "-5");
  EXPECT_EQ(map.GetValue(""), "empty key");
  EXPECT_EQ(map.GetValue(7), "");
}

TEST(TVArrTest, SettingAgainReplacesAndMovesToTheEnd) {
  TVArr map;
  map.SetValue("ver", "1");
  map.SetValue("isserver", "0");
  map.SetValue("ver", "2");
  ASSERT_EQ(map.Values().Count(), 2);
  EXPECT_EQ(map.Values().LineAt(1), "ver=2");
  EXPECT_EQ(map.GetValue("ver"), "2");
}

TEST(TVArrTest, KeysAreCaseSensitiveAndSplitAtEquals) {
  TVArr map;
  map.SetValue("Key", "upper");
  map.SetValue("key", "lower");
  map.SetValue("a=b", "c");
  EXPECT_EQ(map.GetValue("Key"), "upper");
  EXPECT_EQ(map.GetValue("key"), "lower");
  EXPECT_EQ(map.GetValue("a=b"), "");
  // Stored as a=b=c, where the first "=" ends the key.
  EXPECT_EQ(map.GetValue("a"), "b=c");
}

TEST(TVArrTest, AttachedChildIsRecordedInAllThreeLists) {
  TVArr map;
  map.SetValue("plain", "x");
  map.AttachChild("list", MapWith("0", "p"));
  map.AttachChild("more", MapWith("1", "q"));
  EXPECT_EQ(map.GetValue("list"), "0");
  EXPECT_EQ(map.GetValue("more"), "1");
  EXPECT_EQ(map.ChildKeys().LineAt(0), "list=1");
  ASSERT_NE(map.GetChild("list"), nullptr);
  EXPECT_EQ(map.GetChild("list")->Name(), "list");
  EXPECT_EQ(map.GetChild("list")->GetValue("0"), "p");
  EXPECT_EQ(map.GetChild("more")->GetValue("1"), "q");
  EXPECT_EQ(map.GetChild("plain"), nullptr);
  EXPECT_EQ(map.GetChild("absent"), nullptr);
}

TEST(TVArrTest, AppendChildUnderAnExistingKeyIsFoundInstead) {
  TVArr map;
  map.AttachChild("m", MapWith("v", "first"));
  map.AttachChild("m", MapWith("v", "second"));
  // Unlike SetValue, a second AttachChild keeps the earlier line of the same key; the lookup then
  // gives the later child.
  EXPECT_EQ(map.Values().Count(), 2);
  EXPECT_EQ(map.GetChild("m")->GetValue("v"), "second");
}

// A numeric key is a line position of Values, whatever the key of that line.
TEST(TVArrTest, NumericKeyNamesALinePosition) {
  TVArr map;
  map.SetValue("first", "plain");
  map.AttachChild("0", MapWith("v", "zero"));
  map.AttachChild("named", MapWith("v", "named"));
  EXPECT_EQ(map.GetChild("0"), nullptr);  // line 0 is the plain value "first"
  EXPECT_EQ(map.GetChild(0), nullptr);
  ASSERT_NE(map.GetChild("1"), nullptr);  // line 1 is the child "0"
  EXPECT_EQ(map.GetChild("1")->GetValue("v"), "zero");
  EXPECT_EQ(map.GetChild(" +2")->GetValue("v"), "named");
  EXPECT_EQ(map.GetChild("2.0")->GetValue("v"), "named");
  EXPECT_EQ(map.GetChild("0.2e1")->GetValue("v"), "named");
}

TEST(TVArrTest, NumericKeyOutsideTheLinesIsAnIndexError) {
  TVArr map;
  map.AttachChild("c", MapWith("v", "x"));
  // With one line, 0 is the only valid position. "." and "e5" pass IsNumber, so they raise the
  // error too instead of being looked up as absent keys; 1.5 is no whole line.
  for (const char* key : {"1", "-1", "1.5", ".", "e5", "99999999999999999999"}) {
    EXPECT_THROW(map.GetChild(key), EIndexError) << key;
  }
  EXPECT_EQ(map.Values().Count(), 1);
  EXPECT_NE(map.GetChild("c"), nullptr);
}

TEST(TVArrTest, EmptyKeyAtAPositionGivesNone) {
  TVArr map;
  map.AttachChild("", MapWith("v", "x"));
  EXPECT_EQ(map.GetChild("0"), nullptr);
  EXPECT_NE(map.GetChild(""), nullptr);
}

// Cases the marker list and the value list disagree on give none rather than a wrong child.
TEST(TVArrTest, ChildLookupNeedsAValidPosition) {
  TVArr overwritten;
  overwritten.AttachChild("c", MapWith("v", "x"));
  // SetValue replaces the index while the child stays attached. 5 lies beyond the single child and
  // 0.5 is no index, so both give none; 0 leads to the child again.
  overwritten.SetValue("c", "5");
  EXPECT_EQ(overwritten.GetChild("c"), nullptr);
  overwritten.SetValue("c", "0.5");
  EXPECT_EQ(overwritten.GetChild("c"), nullptr);
  overwritten.SetValue("c", "0");
  EXPECT_NE(overwritten.GetChild("c"), nullptr);

  TVArr caseOnly;
  caseOnly.AttachChild("Child", MapWith("v", "x"));
  caseOnly.SetValue("child", "7");
  EXPECT_EQ(caseOnly.GetChild("child"), nullptr);
  EXPECT_NE(caseOnly.GetChild("Child"), nullptr);
}

struct NumberCase {
  const char* text;
  bool number;
};

// A failing row names its case instead of showing the bytes of the struct.
static void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.text) << (c.number ? " is" : " is not") << " a number";
}

class IsNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(IsNumberTest, Grammar) { EXPECT_EQ(IsNumber(GetParam().text), GetParam().number) << GetParam().text; }

// Leading spaces and a sign are allowed, a tab or a trailing space is not. Digits may be missing
// around the dot or before the exponent, but a sign alone is no number and an exponent needs a
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsNumberTest,
    testing::Values(NumberCase{"12", true}, NumberCase{"  12", true}, NumberCase{"-3.5e2", true},
                    NumberCase{"1.", true}, NumberCase{".", true}, NumberCase{"e5", true},
                    NumberCase{"+0", true}, NumberCase{"1E+5", true}, NumberCase{"", false},
                    NumberCase{"12 ", false}, NumberCase{"+", false}, NumberCase{"  -", false},
                    NumberCase{"   ", false}, NumberCase{"1e", false}, NumberCase{"1.2.3", false},
                    NumberCase{"\t1", false}, NumberCase{"0x10", false}, NumberCase{"1e-", false},
                    NumberCase{"inf", false}));
