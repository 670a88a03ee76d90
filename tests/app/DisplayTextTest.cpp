#include <gtest/gtest.h>

#include "app/DisplayText.h"

namespace {

// The rule itself is DisplayTextUtf8's (tests/core/TVUtf8Test.cpp); the screen gets its result.
TEST(DisplayText, ShowsTheTextOfTheOneRule) {
  EXPECT_EQ(DisplayText("Caf\xc3\xa9 \xe2\x82\xac"), QString::fromUtf8("Caf\u00e9 \u20ac"));
  EXPECT_EQ(DisplayText("Caf\xe9 \x80 \x81"), QString::fromUtf8("Caf\u00e9 \u20ac \u0081"));
}

TEST(DisplayText, KeepsEmbeddedNulBytes) { EXPECT_EQ(DisplayText(std::string("a\0b", 3)).size(), 3); }

}  // namespace
