// Form bodies as browsers and the program encode them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "service/FormFields.h"

namespace awc::service {
namespace {

TEST(FormFieldsTest, DecodesFieldsAsBrowsersAndTheProgramEncodeThem) {
  using Fields = std::map<std::string, std::string>;
  const std::pair<const char*, Fields> cases[] = {
      {"ver=1%2E102", {{"ver", "1.102"}}},
      {"comment=a+b%26c%3b&x=", {{"comment", "a b&c;"}, {"x", ""}}},
      {"a=1&a=2&&b", {{"a", "1"}, {"b", ""}}},
      {"p=%ZZ%4%", {{"p", "%ZZ%4%"}}},
      {"n%61me=%C3%A9%00", {{"name", std::string("\xC3\xA9\0", 3)}}},
      {"", {}},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(ParseFormFields(body), expected) << body;
}

}  // namespace
}  // namespace awc::service
