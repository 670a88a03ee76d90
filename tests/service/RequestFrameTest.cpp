// Where a request ends in the bytes a client has sent so far, and the limits of its head and body.
#include <gtest/gtest.h>

#include <string>

#include "service/RequestFrame.h"

namespace awc::service {
namespace {

std::string HeadWithLines(int lines) {
  std::string head = "POST /x HTTP/1.1\r\n";
  for (int i = 0; i < lines; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
  return head + "Content-Length: 0\r\n\r\n";
}

// The limits at their edges, and where a request ends in what a client has sent so far.
TEST(RequestFrameTest, JudgesEachRequestByItsHeadAlone) {
  const RequestLimits limits{1024, 10, 100};
  using State = RequestFrame::State;
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    std::size_t lengthOrStatus;
  };
  const std::string request = "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  const Case cases[] = {
      {"whole", request, State::Complete, request.size()},
      {"whole, the next one begun", request + "GET / HTTP/1.1\r\n", State::Complete, request.size()},
      {"body not all here", request.substr(0, request.size() - 1), State::Incomplete, 0},
      {"head not all here", "POST /x HTTP/1.1\r\nContent-Len", State::Incomplete, 0},
      {"bare line feeds", "GET / HTTP/1.0\nHost: a\n\n", State::Complete, 24},
      {"a GET needs no length", "GET / HTTP/1.1\r\n\r\n", State::Complete, 18},
      {"9 header lines and the length", HeadWithLines(9), State::Complete, HeadWithLines(9).size()},
      {"10 header lines and the length", HeadWithLines(10), State::Refused, 431},
      {"head of 1024 bytes", "GET /" + std::string(1024 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Complete,
       1024},
      {"head of 1025 bytes", "GET /" + std::string(1025 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Refused,
       431},
      {"endless line", "GET /" + std::string(2000, 'a'), State::Refused, 431},
      {"body at the limit", "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\n", State::Incomplete, 0},
      {"body over the limit", "POST /x HTTP/1.1\r\nContent-Length: 101\r\n\r\n", State::Refused, 413},
      {"length not a number", "POST /x HTTP/1.1\r\nContent-Length: 1e2\r\n\r\n", State::Refused, 400},
      {"length with a sign", "POST /x HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", State::Refused, 400},
      {"the same length twice", "POST /x HTTP/1.1\r\ncontent-length: 3\r\nContent-Length:  3 \r\n\r\nabc",
       State::Complete, 63},
      {"POST without length", "POST /x HTTP/1.1\r\n\r\n", State::Refused, 411},
      {"PUT without length", "PUT /x HTTP/1.1\r\n\r\n", State::Refused, 411},
      {"chunked", "POST /x HTTP/1.1\r\ntransfer-encoding: chunked\r\nContent-Length: 3\r\n\r\n",
       State::Refused, 411},
  };
  for (const Case& c : cases) {
    const RequestFrame frame = FrameRequest(c.bytes, limits);
    EXPECT_EQ(frame.state, c.state) << c.what;
    if (c.state == State::Complete) {
      EXPECT_EQ(frame.length, c.lengthOrStatus) << c.what;
    }
    if (c.state == State::Refused) {
      EXPECT_EQ(frame.status, static_cast<int>(c.lengthOrStatus)) << c.what;
    }
  }
  const RequestFrame continued =
      FrameRequest("POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n", limits);
  EXPECT_TRUE(continued.awaits_continue);
  EXPECT_EQ(continued.method, "POST");
  EXPECT_EQ(continued.target, "/x");
}

}  // namespace
}  // namespace awc::service
