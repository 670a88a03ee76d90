/*
 * Checks the TVCommon text helpers at their edges: number parsing, substring, search and prefix.
 * Offsets don't share one base: SubStr counts bytes from 0, while StrPos answers from 1 and keeps
 * 0 for "not found". The SubStr rows run through SubStrTest against one fixed six-byte text; the
 * other helpers are checked inline.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/TVCommonUnit.h"
#include "core/TVErrorsUnit.h"

TEST(TVCommonTest, IsDigitsAndToInt) {
  // ToInt answers 0 for text that IsDigits rejects, so a 0 doesn't prove the text was a number;
  // digits too large for 32 bits throw instead.
  for (const char* text : {"", "-1", " 1", "1.0", "1a", "+1"}) {
    EXPECT_FALSE(TVCommon::IsDigits(text)) << text;
    EXPECT_EQ(TVCommon::ToInt(text), 0) << text;
  }
  EXPECT_TRUE(TVCommon::IsDigits("007"));
  EXPECT_EQ(TVCommon::ToInt("007"), 7);
  EXPECT_EQ(TVCommon::ToInt("2147483647"), 2147483647);
  EXPECT_EQ(TVCommon::ToInt("000002147483647"), 2147483647);
  EXPECT_THROW(TVCommon::ToInt("2147483648"), EConvertError);
  EXPECT_THROW(TVCommon::ToInt("99999999999999999999999"), EConvertError);
  try {
    TVCommon::ToInt("2147483648");
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2147483648' is not a valid integer value");
  }
}

struct SubStrCase {
  std::int32_t start;
  std::int32_t count;
  const char* expected;
};

// A failing row names its case instead of showing the bytes of the struct.
static void PrintTo(const SubStrCase& c, std::ostream* os) {
  *os << "start " << c.start << ", count " << c.count << " -> " << testing::PrintToString(c.expected);
}

class SubStrTest : public testing::TestWithParam<SubStrCase> {};

TEST_P(SubStrTest, OnSixBytes) {
  EXPECT_EQ(TVCommon::SubStr("abcdef", GetParam().start, GetParam().count), GetParam().expected);
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Count 0 reads to the end, except from start 0, where it gives nothing. A negative start then
// counts from the end: -4 begins at 6 - 4 = 2, and -10 stops at the front. With a positive count
// it reads from the front, so -2 with 3 gives "abc".
INSTANTIATE_TEST_SUITE_P(Cases, SubStrTest,
                         testing::Values(SubStrCase{2, 0, "cdef"}, SubStrCase{0, 0, ""},
                                         SubStrCase{0, 4, "abcd"}, SubStrCase{-4, 0, "cdef"},
                                         SubStrCase{-10, 0, "abcdef"}, SubStrCase{-2, 3, "abc"},
                                         SubStrCase{9, 0, ""}, SubStrCase{1, -1, ""}, SubStrCase{6, 0, ""},
                                         SubStrCase{5, 100, "f"}, SubStrCase{kMin, 0, "abcdef"},
                                         SubStrCase{kMin, kMax, "abcdef"}, SubStrCase{kMax, kMax, ""},
                                         SubStrCase{2, kMin, ""}));

TEST(TVCommonTest, SubStrStartAtLengthIsEmpty) { EXPECT_EQ(TVCommon::SubStr("123456789", 9, 0), ""); }

TEST(TVCommonTest, StrPos) {
  EXPECT_EQ(TVCommon::StrPos("___begin_Pop", "___begin_"), 1);
  EXPECT_EQ(TVCommon::StrPos("x___end", "___end"), 2);
  EXPECT_EQ(TVCommon::StrPos("abc", ""), 0);
  EXPECT_EQ(TVCommon::StrPos("", "a"), 0);
  EXPECT_EQ(TVCommon::StrPos("abc", "B"), 0);
  EXPECT_EQ(TVCommon::StrPos("abcabc", "c"), 3);
}

TEST(TVCommonTest, Left) {
  EXPECT_EQ(TVCommon::Left("abc", 5), "abc");
  EXPECT_EQ(TVCommon::Left("abc", 0), "");
  const std::string big(70000, 'x');
  // The cast wraps 65537 to 1, so one byte comes back.
  EXPECT_EQ(TVCommon::Left(big, static_cast<std::uint16_t>(65537)).size(), 1u);
}

TEST(TVCommonTest, HighAndZeroBytesAreOrdinaryBytes) {
  // The explicit length keeps the zero byte; from the literal alone the string would end after
  // "a".
  const std::string text("a\0\xFF\x80z", 5);
  EXPECT_EQ(TVCommon::StrPos(text, std::string("\xFF\x80", 2)), 3);
  EXPECT_EQ(TVCommon::StrPos(text, std::string("\0", 1)), 2);
  EXPECT_EQ(TVCommon::SubStr(text, 1, 3), std::string("\0\xFF\x80", 3));
  EXPECT_EQ(TVCommon::Left(text, 2), std::string("a\0", 2));
}
