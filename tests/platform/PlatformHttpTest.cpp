/*
 * Runs the HTTP client against a local server that each test starts on a free loopback port and
 * stops again. The routes cover a plain reply, a redirect, an error status, a large body and a
 * body that never ends. Limits set on the client last for the rest of a test, so later requests in
 * it run under the earlier ones too.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/http/PlatformHttp.h"
#include "tests/support/HttpTestServer.h"

namespace {

class HttpClientGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/body", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content("body for " + request.get_header_value("User-Agent"), "text/plain");
    });
    server_.Get("/moved", [&](const httplib::Request&, httplib::Response& response) {
      // The port is not yet bound when this handler is registered; Url reads it when the request
      // comes.
      response.set_redirect(Url("/body"));
    });
    server_.Get("/missing",
                [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server_.Get("/large", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    // A byte every 100 ms, for ever: only the deadline or a cancel check ends it.
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/plain", [this](std::size_t, httplib::DataSink& sink) {
        // Set on the server's thread before the first byte goes out, and read by the cancelling
        // test's thread, hence atomic.
        trickling_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write("x", 1);
      });
    });
    // Binding comes before listening so that the port is known, and the URLs valid, before a test
    // sends anything.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
    client_.SetUserAgent("AirwaveConsole/test");
  }
  void TearDown() override {
    // Stopping ends the listening loop; without it the join would not return.
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> trickling_{false};
  platform::HttpClient client_;
};

TEST_F(HttpClientGetTest, FetchesWithTheUserAgent) {
  EXPECT_EQ(client_.Get(Url("/body")), "body for AirwaveConsole/test");
}

TEST_F(HttpClientGetTest, FollowsARedirectOnlyWhenAllowed) {
  EXPECT_EQ(client_.Get(Url("/moved")), std::nullopt);
  client_.SetMaxRedirects(1);
  EXPECT_EQ(client_.Get(Url("/moved")), "body for AirwaveConsole/test");
}

TEST_F(HttpClientGetTest, FailsOnAnErrorStatusALargeReplyOrThePassedDeadline) {
  EXPECT_EQ(client_.Get(Url("/missing")), std::nullopt);
  client_.SetMaxReplyBytes(1024);
  EXPECT_EQ(client_.Get(Url("/large")), std::nullopt);
  // The 1024-byte limit still holds, but at ten bytes a second it would take over 100 s to reach,
  // so a quick failure comes from the 500 ms deadline.
  client_.SetDeadline(500);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_.Get(Url("/trickle")), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(HttpClientGetTest, ACancelCheckEndsTheExchangeLongBeforeTheDeadline) {
  std::atomic<bool> cancelled{false};
  client_.SetCancelCheck([&cancelled] { return cancelled.load(); });
  client_.SetDeadline(60000);
  std::thread canceller([&] {
    // Cancels only once the body is being sent, so the check has to end a running exchange.
    awc_test::WaitUntil([&] { return trickling_.load(); });
    cancelled = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_.Get(Url("/trickle")), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  canceller.join();
}

TEST_F(HttpClientGetTest, GetStreamHandsOverTheBodyInPiecesOfA2xxReplyOnly) {
  std::string body;
  const auto keep = [&body](std::string_view piece) {
    body += piece;
    return true;
  };
  EXPECT_TRUE(client_.GetStream(Url("/large"), keep));
  EXPECT_EQ(body, std::string(64 * 1024, 'x'));

  body.clear();
  EXPECT_FALSE(client_.GetStream(Url("/missing"), keep));
  EXPECT_EQ(body, "");

  // The limit counts the pieces together, though none is kept by the client.
  body.clear();
  // The body is 64 KiB, twice this limit. Pieces handed over before the limit is hit stay with the
  // sink, so the body may be partly filled but not beyond 32 KiB.
  client_.SetMaxReplyBytes(32 * 1024);
  EXPECT_FALSE(client_.GetStream(Url("/large"), keep));
  EXPECT_LE(body.size(), 32u * 1024);
}

TEST_F(HttpClientGetTest, GetStreamStopsWhenTheSinkRefusesAPiece) {
  int pieces = 0;
  // The sink accepts pieces one and two and refuses the third; a count of exactly 3 shows that it
  // is not called again after refusing.
  EXPECT_FALSE(client_.GetStream(Url("/trickle"), [&pieces](std::string_view) { return ++pieces < 3; }));
  EXPECT_EQ(pieces, 3);
}

}  // namespace
