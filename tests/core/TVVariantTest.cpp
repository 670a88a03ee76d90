/*
 * Checks the text form of each kind of TVVariant, and that TextView agrees with ToText.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/TVVariantUnit.h"

TEST(TVVariantTest, TextFormOfEveryKind) {
  EXPECT_EQ(TVVariant().ToText(), "");
  EXPECT_TRUE(TVVariant().IsEmpty());
  EXPECT_EQ(TVVariant(true).ToText(), "True");
  EXPECT_EQ(TVVariant(false).ToText(), "False");
  EXPECT_EQ(TVVariant(-5).ToText(), "-5");
  EXPECT_EQ(TVVariant(std::numeric_limits<std::int32_t>::min()).ToText(), "-2147483648");
  EXPECT_EQ(TVVariant("007").ToText(), "007");
  EXPECT_EQ(TVVariant(std::string("a\0b", 3)).ToText(), std::string("a\0b", 3));
  // A variant holding "" is not empty, though its text equals that of a default-constructed one;
  // tell them apart with IsEmpty.
  EXPECT_FALSE(TVVariant("").IsEmpty());
}

TEST(TVVariantTest, TextViewMatchesTheTextForm) {
  for (const TVVariant& value : {TVVariant(), TVVariant(true), TVVariant(-5), TVVariant("text")}) {
    std::string storage;
    EXPECT_EQ(value.TextView(storage), value.ToText());
  }
}
