/*
 * Runs the logo fetcher against a real HTTP server on loopback, with a fresh server and cache
 * folder for each test. The fixture's routes serve good, refused, redirected, oversized and
 * stalled replies, and a hook ahead of them counts the requests for each path. A test hands the
 * fetcher a callback from Answers, waits for the answer by its position, and then compares it with
 * the hit counts and the files on disk. Answers arrive on other threads, so the shared records are
 * guarded by mutexes or are atomic.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadSafety.h"
#include "stations/LogoFetcher.h"
#include "tests/stations/LogoFixtures.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;
using Logo = std::optional<fs::path>;

// The answers of a fetcher, in order, and the threads that gave them.
class Answers {
 public:
  // The callback holds a plain pointer to this object, which must therefore stay alive until the
  // fetcher can no longer call it.
  awc::stations::LogoFetcher::LogoReady Callback() {
    return [this](Logo logo) {
      awc::MutexLock lock(mutex_);
      logos_.push_back(std::move(logo));
      threads_.push_back(std::this_thread::get_id());
    };
  }
  // The n-th answer (from 0), once it has come.
  Logo Wait(std::size_t n) {
    // Count takes the mutex itself, so the wait runs before this method locks it.
    EXPECT_TRUE(awc_test::WaitUntil([&] { return Count() > n; })) << "no answer " << n;
    awc::MutexLock lock(mutex_);
    // A failed expectation does not end the method, so after a timeout the index may still be out
    // of range.
    return n < logos_.size() ? logos_[n] : std::nullopt;
  }
  std::size_t Count() {
    awc::MutexLock lock(mutex_);
    return logos_.size();
  }
  std::vector<std::thread::id> Threads() {
    awc::MutexLock lock(mutex_);
    return threads_;
  }

 private:
  awc::Mutex mutex_;
  std::vector<Logo> logos_ AWC_GUARDED_BY(mutex_);
  std::vector<std::thread::id> threads_ AWC_GUARDED_BY(mutex_);
};

// 50 << 20 is 52,428,800 bytes.
constexpr std::size_t kHugeLogoBytes = std::size_t{50} << 20;

class LogoFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before routing for every request. Returning Unhandled lets the matching route answer as
    // usual, so counting does not change the reply. Each step of a redirect chain is counted under
    // its own path.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      awc::MutexLock lock(hits_mutex_);
      ++hits_[request.path];
      return httplib::Server::HandlerResponse::Unhandled;
    });
    // The server's word on the type counts for nothing, either way.
    Serve("/logo.png", logo_, "text/html");
    Serve("/page.html", logo_fixtures::kHtmlPage, "text/html");
    Serve("/script.svg", logo_fixtures::kSvgWithScript, "image/png");
    Serve("/huge-sides.png", logo_fixtures::Png(2000, 2000), "image/png");
    // Registered before the pattern below, which also matches /hop/0. The server tries routes in
    // order, so the chain ends here with the logo instead of redirecting to /hop/-1.
    Serve("/hop/0", logo_, "image/png");
    // Each hop redirects to the next lower number: /hop/3 goes through 2 and 1 to 0, which makes
    // three redirects, and /hop/4 makes four.
    server_.Get(R"(/hop/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
      response.set_redirect(Url("/hop/" + std::to_string(std::stoi(request.matches[1]) - 1)));
    });
    server_.Get("/missing",
                [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    // A PNG header followed by 50 MiB, made as it is sent, counting what left the server.
    server_.Get("/huge.png", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(kHugeLogoBytes, "image/png",
                                    [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Pieces of at most 64 KiB keep the count fine-grained and
                                      // avoid holding the full body in memory. Only the first
                                      // piece carries the PNG header; the rest is zero bytes.
                                      std::string piece(std::min<std::size_t>(length, 64 * 1024), '\0');
                                      if (offset == 0) piece.replace(0, logo_.size(), logo_);
                                      // Returning false ends the transfer once the client has hung
                                      // up, and a failed piece is not counted.
                                      if (!sink.write(piece.data(), piece.size())) return false;
                                      huge_bytes_sent_ += piece.size();
                                      return true;
                                    });
    });
    // Sends nothing until the test lets it go.
    server_.Get("/stalled.png", [this](const httplib::Request&, httplib::Response& response) {
      awc_test::WaitUntil([this] { return release_stalled_.load(); });
      response.set_content(logo_, "image/png");
    });
    // The port is bound before the listening thread starts, so Url can be used as soon as SetUp
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
  }
  void TearDown() override {
    // Must come before the join: a handler still waiting on this flag would hold up the server's
    // shutdown.
    release_stalled_ = true;
    server_.stop();
    thread_.join();
  }

  void Serve(const std::string& path, const std::string& body, const std::string& type) {
    // Body and type are captured by value because the handler runs long after this call has
    // returned.
    server_.Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, type);
    });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Hits(const std::string& path) {
    awc::MutexLock lock(hits_mutex_);
    // Looking up a path that was never requested inserts a zero, which leaves the AllHits sum
    // unchanged.
    return hits_[path];
  }
  int AllHits() {
    awc::MutexLock lock(hits_mutex_);
    int all = 0;
    for (const auto& [path, hits] : hits_) all += hits;
    return all;
  }

  const std::string logo_ = logo_fixtures::Png(32, 32);
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  const fs::path folder_ = dir_.path() / "logos";
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  awc::Mutex hits_mutex_;
  std::map<std::string, int> hits_ AWC_GUARDED_BY(hits_mutex_);
  std::atomic<std::size_t> huge_bytes_sent_{0};
  std::atomic<bool> release_stalled_{false};
};

TEST_F(LogoFetcherTest, FetchesALogoOnceAndThenAnswersFromTheCache) {
  Answers answers;
  {
    awc::stations::LogoFetcher fetcher(folder_);
    ASSERT_TRUE(fetcher.Request(Url("/logo.png"), answers.Callback()));
    const Logo first = answers.Wait(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->parent_path(), folder_);
    EXPECT_EQ(ReadFile(*first), logo_);

    ASSERT_TRUE(fetcher.Request(Url("/logo.png"), answers.Callback()));
    EXPECT_EQ(answers.Wait(1), first);
  }
  // The first fetcher is gone by now, so this one can answer only from the folder or by asking the
  // server again. The hit count of 1 after three requests rules out the latter.
  awc::stations::LogoFetcher next_run(folder_);
  ASSERT_TRUE(next_run.Request(Url("/logo.png"), answers.Callback()));
  EXPECT_TRUE(answers.Wait(2).has_value());
  EXPECT_EQ(Hits("/logo.png"), 1);
  // Callbacks must come from a thread other than the one that made the requests, so a caller has
  // to do its own locking or hand-over.
  for (const std::thread::id thread : answers.Threads()) EXPECT_NE(thread, std::this_thread::get_id());
}

struct FetchCase {
  const char* name;
  const char* path;
  bool shown;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class LogoFetchCaseTest : public LogoFetcherTest, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(LogoFetchCaseTest, KeepsOnlyImagesAndAsksForEachAddressOnce) {
  const FetchCase& c = GetParam();
  awc::stations::LogoFetcher fetcher(folder_);
  Answers answers;
  ASSERT_TRUE(fetcher.Request(Url(c.path), answers.Callback()));
  // Asked again without waiting for the first answer, so a repeat made while the first may still
  // be pending must not reach the server either.
  ASSERT_TRUE(fetcher.Request(Url(c.path), answers.Callback()));
  const Logo first = answers.Wait(0);
  EXPECT_EQ(first.has_value(), c.shown);
  EXPECT_EQ(answers.Wait(1), first);
  EXPECT_EQ(Hits(c.path), 1) << "the second answer comes from the cache or the failures of this run";
  if (!c.shown) {
    // The folder may be absent or present but empty; both mean that nothing was stored.
    EXPECT_FALSE(fs::exists(folder_) && !fs::is_empty(folder_)) << "nothing refused is kept";
  }
}

// The cases pair a misleading content type with both outcomes, and place the redirect limit
// between three and four.
INSTANTIATE_TEST_SUITE_P(Replies, LogoFetchCaseTest,
                         ::testing::Values(FetchCase{"PngServedAsHtml", "/logo.png", true},
                                           FetchCase{"HtmlPage", "/page.html", false},
                                           FetchCase{"SvgWithScriptServedAsPng", "/script.svg", false},
                                           FetchCase{"PngOf2000By2000", "/huge-sides.png", false},
                                           FetchCase{"ThreeRedirects", "/hop/3", true},
                                           FetchCase{"FourRedirects", "/hop/4", false},
                                           FetchCase{"NotFound", "/missing", false}),
                         logo_fixtures::CaseName<FetchCase>);

TEST_F(LogoFetcherTest, StopsTakingALogoOfFiftyMebibytesAtTheCap) {
  awc::stations::LogoFetcher fetcher(folder_);
  Answers answers;
  ASSERT_TRUE(fetcher.Request(Url("/huge.png"), answers.Callback()));
  EXPECT_EQ(answers.Wait(0), std::nullopt);
  // What the server got out is the cap plus what the socket buffers held when the client hung up.
  EXPECT_LT(huge_bytes_sent_.load(), kHugeLogoBytes / 2);
}

TEST_F(LogoFetcherTest, AStationWithoutALogoAddressAsksForNothing) {
  awc::stations::LogoFetcher fetcher(folder_);
  Answers answers;
  EXPECT_FALSE(fetcher.Request("", answers.Callback()));
  EXPECT_FALSE(fetcher.Request("ftp://127.0.0.1/logo.png", answers.Callback()));
  // A request queued after them is answered first: nothing was queued before it.
  ASSERT_TRUE(fetcher.Request(Url("/logo.png"), answers.Callback()));
  EXPECT_TRUE(answers.Wait(0).has_value());
  EXPECT_EQ(answers.Count(), 1u);
  // Sums all paths, so a stray request to some other route would show up as well.
  EXPECT_EQ(AllHits(), 1);
}

TEST_F(LogoFetcherTest, ACacheFolderThatCannotBeWrittenShowsNoLogo) {
  WriteFile(dir_.path() / "file", "not a folder");
  awc::stations::LogoFetcher fetcher(dir_.path() / "file" / "logos");
  Answers answers;
  ASSERT_TRUE(fetcher.Request(Url("/logo.png"), answers.Callback()));
  EXPECT_EQ(answers.Wait(0), std::nullopt);
  // The logo was downloaded, so the missing answer comes from the failed store and not from a
  // failed fetch.
  EXPECT_EQ(Hits("/logo.png"), 1);
}

}  // namespace

namespace {

// A program that quits while a logo server sends nothing must not wait for the fetch's deadline.
TEST_F(LogoFetcherTest, GoingAbandonsTheFetchInProgressWithoutItsCallback) {
  Answers answers;
  // Held by pointer so that the test can choose when, and on which thread, the destructor runs.
  auto fetcher = std::make_unique<awc::stations::LogoFetcher>(folder_);
  ASSERT_TRUE(fetcher->Request(Url("/stalled.png"), answers.Callback()));
  // The hit shows that the request has reached the server, so the fetch is in progress and not
  // merely queued when the fetcher is destroyed.
  ASSERT_TRUE(awc_test::WaitUntil([this] { return Hits("/stalled.png") == 1; }));
  std::atomic<bool> gone{false};
  // Destroying on a separate thread lets the test time the destructor; called directly, a blocked
  // one would stall the test itself.
  std::thread destroy([&] {
    fetcher.reset();
    gone = true;
  });
  // Well inside the fetch's own deadline, so only the abandon can have ended it.
  const bool in_time = awc_test::WaitUntil(
      [&] { return gone.load(); }, std::chrono::milliseconds(awc::stations::LogoFetcher::kDeadlineMs / 2));
  // Released before the join, so that a destructor still waiting for the reply can finish and the
  // test reports a failure rather than hanging.
  release_stalled_ = true;
  destroy.join();
  EXPECT_TRUE(in_time) << "the fetcher waited for its stalled fetch";
  EXPECT_EQ(answers.Count(), 0u);
}

}  // namespace
