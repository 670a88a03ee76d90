// Where a request ends in the bytes a client has sent so far, and the limits of its head and body.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "service/BufferedHttp.h"
#include "service/RequestFrame.h"

namespace awc::service {
namespace {

// How many of bytes the HTTP library behind the loop takes as its first request when they are all
// it is given; 0 when it handles none.
std::size_t LibraryTakes(const std::string& bytes) {
  BufferedHttpServer library;
  bool handled = false;
  auto handle = [&handled](const httplib::Request&, httplib::Response&) { handled = true; };
  library.Get(".*", handle);
  library.Post(".*", handle);
  library.Put(".*", handle);
  BufferedExchange exchange(bytes, "127.0.0.1", 1);
  library.Serve(exchange, true);
  return handled ? exchange.Consumed() : 0;
}

std::string HeadWithLines(int lines) {
  std::string head = "POST /x HTTP/1.1\r\n";
  for (int i = 0; i < lines; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
  return head + "Content-Length: 0\r\n\r\n";
}

// The limits at their edges, where a request ends in what a client has sent so far, and heads that
// RFC 9112 has a server refuse. Each row says what the HTTP library would have read of the same
// bytes: where the loop takes a request whole, the library takes the same bytes; where the library
// would read a head other than a lenient reader in front might (a length it ignores), the loop
// refuses it.
TEST(RequestFrameTest, JudgesEachRequestByItsHeadAlone) {
  const RequestLimits limits{1024, 10, 100};
  using State = RequestFrame::State;
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    std::size_t lengthOrStatus;
    std::size_t libraryTakes;  // what the HTTP library behind would read as the request
  };
  const std::string request = "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  const Case cases[] = {
      {"whole", request, State::Complete, request.size(), 42},
      {"whole, the next one begun", request + "GET / HTTP/1.1\r\n", State::Complete, request.size(), 42},
      {"body not all here", request.substr(0, request.size() - 1), State::Incomplete, 0, 0},
      {"head not all here", "POST /x HTTP/1.1\r\nContent-Len", State::Incomplete, 0, 0},
      {"bare line feeds", "GET / HTTP/1.0\nHost: a\n\n", State::Refused, 400, 0},
      {"a GET needs no length", "GET / HTTP/1.1\r\n\r\n", State::Complete, 18, 18},
      {"9 header lines and the length", HeadWithLines(9), State::Complete, HeadWithLines(9).size(), 111},
      {"10 header lines and the length", HeadWithLines(10), State::Refused, 431, 119},
      {"head of 1024 bytes", "GET /" + std::string(1024 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Complete,
       1024, 1024},
      {"head of 1025 bytes", "GET /" + std::string(1025 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Refused, 431,
       1025},
      {"endless line", "GET /" + std::string(2000, 'a'), State::Refused, 431, 0},
      {"body at the limit", "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\n", State::Incomplete, 0, 0},
      {"body over the limit", "POST /x HTTP/1.1\r\nContent-Length: 101\r\n\r\n", State::Refused, 413, 0},
      {"length not a number", "POST /x HTTP/1.1\r\nContent-Length: 1e2\r\n\r\n", State::Refused, 400, 0},
      {"length with a sign", "POST /x HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", State::Refused, 400, 43},
      {"the same length twice", "POST /x HTTP/1.1\r\ncontent-length: 3\r\nContent-Length:  3 \r\n\r\nabc",
       State::Complete, 63, 63},
      {"POST without length", "POST /x HTTP/1.1\r\n\r\n", State::Refused, 411, 20},
      {"PUT without length", "PUT /x HTTP/1.1\r\n\r\n", State::Refused, 411, 19},
      {"chunked", "POST /x HTTP/1.1\r\ntransfer-encoding: chunked\r\nContent-Length: 3\r\n\r\n",
       State::Refused, 411, 0},
      {"a blank before a colon", "GET / HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", State::Refused, 400, 38},
      {"a folded line", "GET / HTTP/1.1\r\nX-A: a\r\n Content-Length: 3\r\n\r\nabc", State::Refused, 400, 46},
      {"a bare CR", "GET / HTTP/1.1\r\nX-A: a\rContent-Length: 3\r\n\r\nabc", State::Refused, 400, 44},
      {"a NUL in a value", "GET / HTTP/1.1\r\nX-A: a\0\r\nContent-Length: 3\r\n\r\nabc"s, State::Refused, 400,
       46},
  };
  for (const Case& c : cases) {
    const RequestFrame frame = FrameRequest(c.bytes, limits);
    EXPECT_EQ(LibraryTakes(c.bytes), c.libraryTakes) << c.what;
    EXPECT_EQ(frame.state, c.state) << c.what;
    if (c.state == State::Complete) {
      // The loop hands the library exactly the bytes it framed: the two must agree on them.
      EXPECT_EQ(frame.length, c.lengthOrStatus) << c.what;
      EXPECT_EQ(c.libraryTakes, frame.length) << c.what;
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
