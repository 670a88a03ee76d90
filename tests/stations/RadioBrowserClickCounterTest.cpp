/*
 * Checks that plays are reported as clicks to a local double of the directory, and that neither a
 * play nor the counter's destruction waits for a directory that does not answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "stations/RadioBrowserClickCounter.h"
#include "tests/stations/RadioBrowserDouble.h"
#include "tests/support/WaitUntil.h"

namespace {

std::shared_ptr<awc::stations::RadioBrowserMirrors> Mirrors(std::string url) {
  return std::make_shared<awc::stations::RadioBrowserMirrors>([url] { return std::vector{url}; });
}

// CountPlay may return before its click is sent, so the test polls the double; the request total
// then shows that no click was sent twice.
TEST(RadioBrowserClickCounter, CountsOneClickForEachPlay) {
  awc_test::RadioBrowserDouble directory;
  directory.SetStations(
      {{"u-a", "A", "http://a.example/", "", "", 1}, {"u-b", "B", "http://b.example/", "", "", 1}});
  awc::stations::RadioBrowserClickCounter counter(Mirrors(directory.Url()));
  counter.CountPlay("u-a");
  counter.CountPlay("u-b");
  counter.CountPlay("u-a");
  ASSERT_TRUE(
      awc_test::WaitUntil([&] { return directory.Clicks("u-a") == 2 && directory.Clicks("u-b") == 1; }));
  EXPECT_EQ(directory.Requests(), 3);
}

TEST(RadioBrowserClickCounter, APlayNeverWaitsForTheDirectory) {
  awc_test::RadioBrowserDouble stalling(awc_test::MirrorBehaviour::kStalls);
  awc::stations::RadioBrowserLimits limits;
  // Both timeouts are far above the 10 seconds allowed below, so a destructor that sat out the
  // pending request would fail the test.
  limits.read_timeout_ms = 60000;
  limits.deadline_ms = 60000;
  auto counter = std::make_unique<awc::stations::RadioBrowserClickCounter>(Mirrors(stalling.Url()), limits);
  counter->CountPlay("u-a");
  counter->CountPlay("u-b");
  // Both calls returned while the first click still waits for its answer.
  ASSERT_TRUE(awc_test::WaitUntil([&] { return stalling.Holding() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  counter.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The second click was still queued behind the first and is dropped.
  EXPECT_EQ(stalling.Requests(), 1);
}

}  // namespace
