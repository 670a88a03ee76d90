#include <gtest/gtest.h>

#include "core/TVUtf8Unit.h"

namespace {

struct DisplayCase {
  std::string bytes;
  std::string shown;  // UTF-8
};

// A failing row names its case instead of showing the bytes of the struct.
void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.bytes) << " -> " << testing::PrintToString(c.shown);
}

class DisplayTextUtf8Test : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextUtf8Test, KeepsUtf8AndReadsOtherBytesAsWindows1252) {
  EXPECT_EQ(DisplayTextUtf8(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextUtf8Test,
    testing::Values(DisplayCase{"", ""}, DisplayCase{"Plain ASCII", "Plain ASCII"},
                    DisplayCase{"Caf\xc3\xa9 \xe2\x82\xac", "Caf\xc3\xa9 \xe2\x82\xac"},
                    DisplayCase{"\xf0\x9f\x8e\xb5 \xef\xbb\xbf", "\xf0\x9f\x8e\xb5 \xef\xbb\xbf"},
                    DisplayCase{"Caf\xe9", "Caf\xc3\xa9"},
                    // The 0x80..0x9F range differs from Latin-1: euro sign, quotes, dashes.
                    DisplayCase{"\x80 \x93quoted\x94 \x96 \x9f",
                                "\xe2\x82\xac \xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x80\x93 \xc5\xb8"},
                    DisplayCase{"\x8a\x98\x99\x9c", "\xc5\xa0\xcb\x9c\xe2\x84\xa2\xc5\x93"},
                    // The five bytes undefined in the code page keep their control code points.
                    DisplayCase{"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
                    // Latin-1's upper half as it is: 0xA0 and 0xFF.
                    DisplayCase{"\xa0\xff", "\xc2\xa0\xc3\xbf"},
                    // A UTF-8 sequence cut short makes the whole text single-byte.
                    DisplayCase{"\xc3\xa9\xc3", "\xc3\x83\xc2\xa9\xc3\x83"},
                    // Not UTF-8 either: an overlong form, a surrogate, past U+10FFFF.
                    DisplayCase{"\xc0\xa1", "\xc3\x80\xc2\xa1"},
                    DisplayCase{"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
                    DisplayCase{"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac"},
                    DisplayCase{std::string("a\0b", 3), std::string("a\0b", 3)},
                    DisplayCase{std::string("\xe9\0", 2), std::string("\xc3\xa9\0", 3)}));

class ReplaceInvalidUtf8Test : public testing::TestWithParam<DisplayCase> {};

TEST_P(ReplaceInvalidUtf8Test, KeepsUtf8AndReplacesEachStrayByte) {
  EXPECT_EQ(ReplaceInvalidUtf8(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReplaceInvalidUtf8Test,
    testing::Values(DisplayCase{"", ""}, DisplayCase{"Caf\xc3\xa9", "Caf\xc3\xa9"},
                    // Right-to-left text is plain UTF-8 and stays as it is.
                    DisplayCase{"\xd7\xa8\xd7\x93\xd7\x99\xd7\x95", "\xd7\xa8\xd7\x93\xd7\x99\xd7\x95"},
                    DisplayCase{"Caf\xe9!", "Caf\xef\xbf\xbd!"},
                    // Only the bad bytes go: the valid sequence beside them stays.
                    DisplayCase{"\xc3\xa9\xc3", "\xc3\xa9\xef\xbf\xbd"},
                    DisplayCase{"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
                    DisplayCase{std::string("a\0\xff", 3), std::string("a\0\xef\xbf\xbd", 5)}));

// ASCII is a byte of its own; DecodeUtf8 reads the sequences of two bytes and more.
TEST(Utf8, SequencesAtTheEdgesOfEachLengthGoAndComeBack) {
  for (const char32_t c : {U'\x80', U'\x7ff', U'\x800', U'\xffff', U'\x10000', U'\x10ffff'}) {
    std::string encoded;
    AppendUtf8(encoded, c);
    char32_t decoded = 0;
    EXPECT_EQ(DecodeUtf8(encoded, 0, decoded), encoded.size()) << static_cast<unsigned>(c);
    EXPECT_EQ(decoded, c);
  }
}

}  // namespace
