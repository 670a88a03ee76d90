#include <gtest/gtest.h>

#include "core/TVUpperCaseUnit.h"

struct FoldCase {
  std::string text;
  std::string upper;
};

// A failing row names its case instead of showing the bytes of the struct.
static void PrintTo(const FoldCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.text) << " -> " << testing::PrintToString(c.upper);
}

class UpperCaseTextTest : public testing::TestWithParam<FoldCase> {};

TEST_P(UpperCaseTextTest, FoldsValidUtf8AndKeepsOtherBytes) {
  EXPECT_EQ(UpperCaseText(GetParam().text), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpperCaseTextTest,
                         testing::Values(FoldCase{"pop/rock", "POP/ROCK"},
                                         FoldCase{"caf\xC3\xA9", "CAF\xC3\x89"},            // é
                                         FoldCase{"\xC3\xBC", "\xC3\x9C"},                  // ü
                                         FoldCase{"\xD1\x8F", "\xD0\xAF"},                  // я
                                         FoldCase{"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // Deseret
                                         FoldCase{"\xC3\x9F", "\xC3\x9F"},                  // ß stays
                                         FoldCase{"caf\xE9", "CAF\xE9"},            // Latin-1 byte: not UTF-8
                                         FoldCase{"\xC3", "\xC3"},                  // cut-off sequence
                                         FoldCase{"\xC0\xA1x", "\xC0\xA1X"},        // overlong form
                                         FoldCase{"\xE0\x81\xA1", "\xE0\x81\xA1"},  // 'a' in 3 bytes
                                         FoldCase{"\xF0\x80\x81\xA1", "\xF0\x80\x81\xA1"},  // 'a' in 4 bytes
                                         FoldCase{"\xED\xA0\x80", "\xED\xA0\x80"},          // surrogate
                                         FoldCase{std::string("a\0b", 3), std::string("A\0B", 3)}));
