#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TVUpperCaseTableUnit.h"

namespace {

struct UpperCasePoint {
  char32_t c;
  char32_t upper;
};

void PrintTo(const UpperCasePoint& point, std::ostream* out) {
  *out << std::hex << "U+" << static_cast<unsigned>(point.c) << " -> U+"
       << static_cast<unsigned>(point.upper);
}

class SimpleUpperCaseTest : public testing::TestWithParam<UpperCasePoint> {};

TEST_P(SimpleUpperCaseTest, FollowsUnicodesSimpleMapping) {
  EXPECT_EQ(static_cast<unsigned>(SimpleUpperCase(GetParam().c)), static_cast<unsigned>(GetParam().upper));
}

// Ends of the table, mappings into ASCII and across UTF-8 lengths, the simple (one code point)
// forms where the full mapping has several, and code points without a mapping.
INSTANTIATE_TEST_SUITE_P(Cases, SimpleUpperCaseTest,
                         testing::Values(UpperCasePoint{0x0000, 0x0000}, UpperCasePoint{0x0061, 0x0041},
                                         UpperCasePoint{0x007A, 0x005A}, UpperCasePoint{0x007B, 0x007B},
                                         UpperCasePoint{0x00B5, 0x039C},    // micro sign
                                         UpperCasePoint{0x00DF, 0x00DF},    // sharp s: only a full mapping
                                         UpperCasePoint{0x00FF, 0x0178},    // y with diaeresis
                                         UpperCasePoint{0x0131, 0x0049},    // dotless i
                                         UpperCasePoint{0x017F, 0x0053},    // long s
                                         UpperCasePoint{0x01C5, 0x01C4},    // title-case Dz with caron
                                         UpperCasePoint{0x01C4, 0x01C4},    // already upper case
                                         UpperCasePoint{0x0345, 0x0399},    // combining ypogegrammeni
                                         UpperCasePoint{0x1F80, 0x1F88},    // alpha with psili, ypogegrammeni
                                         UpperCasePoint{0x2C65, 0x023A},    // three UTF-8 bytes to two
                                         UpperCasePoint{0x10428, 0x10400},  // Deseret
                                         UpperCasePoint{0x1E943, 0x1E921},  // Adlam, the last mapping
                                         UpperCasePoint{0x1E944, 0x1E944}, UpperCasePoint{0x10FFFF, 0x10FFFF},
                                         UpperCasePoint{0x110000, 0x110000}));

// Unicode's simple upper-case mappings as UnicodeData.txt lists them (field 12 of a line, after the
// code point in field 0), read here on their own rather than through the table's generator.
std::map<char32_t, char32_t> UnicodeDataMappings() {
  std::ifstream data(AWC_UNICODE_DATA_FILE);
  std::map<char32_t, char32_t> mappings;
  std::string line;
  while (std::getline(data, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ';');) fields.push_back(field);
    if (fields.size() > 12 && !fields[12].empty()) {
      mappings[static_cast<char32_t>(std::stoul(fields[0], nullptr, 16))] =
          static_cast<char32_t>(std::stoul(fields[12], nullptr, 16));
    }
  }
  return mappings;
}

// Every code point, pair by pair: a script left out of the table (or one mapped that Unicode does
// not map) is named, not hidden in a count.
TEST(SimpleUpperCase, EveryCodePointFollowsUnicodeData) {
  const std::map<char32_t, char32_t> mappings = UnicodeDataMappings();
  ASSERT_GT(mappings.size(), 1000u) << "cannot read " << AWC_UNICODE_DATA_FILE;
  int mismatches = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto mapping = mappings.find(c);
    const char32_t expected = mapping == mappings.end() ? c : mapping->second;
    const char32_t upper = SimpleUpperCase(c);
    if (upper == expected) continue;
    // The first few name the fault; thousands more would only bury it.
    if (++mismatches <= 8) {
      ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " -> U+"
                    << static_cast<unsigned>(upper) << ", UnicodeData.txt says U+"
                    << static_cast<unsigned>(expected);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
