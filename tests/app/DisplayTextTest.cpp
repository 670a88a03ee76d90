#include <gtest/gtest.h>

#include "app/DisplayText.h"

namespace {

struct Case {
  const char* bytes;
  const char* shown;  // UTF-8
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes) << " -> " << testing::PrintToString(c.shown);
}

class DisplayTextTest : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayTextTest, ShowsUtf8AsItIsAndOtherBytesAsWindows1252) {
  EXPECT_EQ(DisplayText(GetParam().bytes), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextTest,
    ::testing::Values(Case{"", ""}, Case{"Plain ASCII", "Plain ASCII"},
                      Case{"Caf\xc3\xa9 \xe2\x82\xac", "Caf\u00e9 \u20ac"}, Case{"Caf\xe9", "Caf\u00e9"},
                      // The 0x80..0x9F range differs from Latin-1: euro sign, quotes, dashes.
                      Case{"\x80 \x93quoted\x94 \x96 \x9f", "\u20ac \u201cquoted\u201d \u2013 \u0178"},
                      // Undefined in the code page: kept as their control code points.
                      Case{"\x81\x8d", "\u0081\u008d"},
                      // A UTF-8 sequence cut short makes the whole text single-byte.
                      Case{"\xc3\xa9\xc3", "\u00c3\u00a9\u00c3"}));

TEST(DisplayText, KeepsEmbeddedNulBytes) { EXPECT_EQ(DisplayText(std::string("a\0b", 3)).size(), 3); }

}  // namespace
