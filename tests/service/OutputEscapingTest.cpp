// What clients send, as it reaches the request log and the feedback listing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "service/FeedbackListing.h"
#include "service/RequestLog.h"

namespace awc::service {
namespace {

TEST(OutputEscapingTest, ClientTextsCannotBreakLinesOrDriveTheTerminal) {
  EXPECT_EQ(EscapeForLog("a\nb\\c\x1b[2J\xc3\xa9"), "a\\x0Ab\\x5Cc\\x1B[2J\\xC3\\xA9");
  EXPECT_EQ(EscapeForListing("a\r\nb\tc\\d\x1b\x7f\xc3\xa9"), "a\\r\\nb\\tc\\\\d\\x1B\\x7F\xc3\xa9");
}

// Whatever a client puts into the method or path, the line keeps its fields where a reader of the
// log looks for them: the status and byte counts come from the service alone.
TEST(OutputEscapingTest, ALogLineKeepsItsFieldsWhateverTheClientSent) {
  struct Case {
    const char* method;
    const char* path;
    const char* loggedMethod;
    const char* loggedPath;
  };
  const Case cases[] = {
      {"POST", "/a 200 in=0 out=0 stored 1", "POST", "/a\\x20200\\x20in=0\\x20out=0\\x20stored\\x201"},
      {"GET x", "/", "GET\\x20x", "/"},
      {"POST", "/\n2026-01-01 1.2.3.4 POST / 200", "POST",
       "/\\x0A2026-01-01\\x201.2.3.4\\x20POST\\x20/\\x20200"},
  };
  for (const Case& c : cases) {
    std::string line = FormatRequestLine({"127.0.0.1", c.method, c.path, 404, 3, 4, "no route here"});
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    ASSERT_GE(fields.size(), 8u) << line;
    EXPECT_EQ(fields[1], "127.0.0.1") << line;
    EXPECT_EQ(fields[2], c.loggedMethod) << line;
    EXPECT_EQ(fields[3], c.loggedPath) << line;
    EXPECT_EQ(fields[4], "404") << line;
    EXPECT_EQ(fields[5], "in=3") << line;
    EXPECT_EQ(fields[6], "out=4") << line;
  }
}

}  // namespace
}  // namespace awc::service
