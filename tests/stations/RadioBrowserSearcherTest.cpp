/*
 * Runs the searcher against a local double of the directory and checks which replies it delivers,
 * on which thread, and how it gives up work. A request returns its id at once, and its answer
 * arrives later through the callback, where Replies collects it under a mutex. The double holds
 * any search for the stalling name, so a test can wait until that request is really in flight and
 * then supersede it or destroy the searcher. Destroying the searcher joins its worker, after which
 * no more replies can arrive.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "stations/RadioBrowserSearcher.h"
#include "tests/stations/RadioBrowserDouble.h"
#include "tests/support/WaitUntil.h"

namespace {

using awc::stations::RadioBrowserReply;
using awc::stations::RadioBrowserRequestKind;

// Collects what the searcher delivers, with the thread that delivered it.
class Replies {
 public:
  awc::stations::RadioBrowserSearcher::ReplyCallback Callback() {
    // The callback keeps a pointer to this object, so Replies must outlive the searcher. It does:
    // Replies is a fixture member and the searchers are locals of the test bodies.
    return [this](RadioBrowserReply reply) {
      std::lock_guard lock(mutex_);
      threads_.push_back(std::this_thread::get_id());
      replies_.push_back(std::move(reply));
    };
  }
  std::vector<RadioBrowserReply> Taken() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the test can look through it while the worker may
    // still add replies.
    return replies_;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return replies_.size();
  }
  bool AllOffThread(std::thread::id caller) {
    std::lock_guard lock(mutex_);
    // Also true when nothing was delivered, so check the count first.
    return std::none_of(threads_.begin(), threads_.end(), [caller](auto id) { return id == caller; });
  }

 private:
  std::mutex mutex_;
  std::vector<RadioBrowserReply> replies_;
  std::vector<std::thread::id> threads_;
};

class RadioBrowserSearcherTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both stations carry the tag "pop" and just one has "Fast" in its name, so "#pop" finds two
    // stations and "Fast" finds one.
    directory_.SetStations({{"u-fast", "Fast FM", "http://fast.example/", "", "pop", 5},
                            {"u-other", "Other FM", "http://other.example/", "", "pop", 3}});
    directory_.SetStallingName("Slow");
  }
  std::shared_ptr<awc::stations::RadioBrowserMirrors> Mirrors() const {
    // Discovery is replaced by a function that names the double as the sole server. It holds its
    // own copy of the address.
    return std::make_shared<awc::stations::RadioBrowserMirrors>(
        [url = directory_.Url()] { return std::vector{url}; });
  }

  awc_test::RadioBrowserDouble directory_;
  Replies replies_;
};

TEST_F(RadioBrowserSearcherTest, ANewerSearchSupersedesAnOlderSlowOne) {
  // Long bounds: only the newer search can end the older one early.
  awc::stations::RadioBrowserLimits limits;
  limits.read_timeout_ms = 60000;
  limits.deadline_ms = 60000;
  {
    awc::stations::RadioBrowserSearcher searcher(Mirrors(), replies_.Callback(), limits);
    const std::uint64_t slow = searcher.Search({"Slow"});
    // Without this wait the second search could replace the first before it was sent, and ending a
    // request in flight would go untested.
    ASSERT_TRUE(awc_test::WaitUntil([&] { return directory_.Holding() == 1; }));
    const std::uint64_t fast = searcher.Search({"Fast"});
    EXPECT_GT(fast, slow);
    EXPECT_FALSE(searcher.IsLatest(slow));
    EXPECT_TRUE(searcher.IsLatest(fast));
    ASSERT_TRUE(awc_test::WaitUntil([&] { return replies_.Count() == 1; }));
  }  // joins the worker: anything it still had would have been delivered by now
  const std::vector<RadioBrowserReply> taken = replies_.Taken();
  ASSERT_EQ(taken.size(), 1u);
  // The second request of this searcher; the variable that held its id went out of scope with the
  // block.
  EXPECT_EQ(taken[0].request_id, 2u);
  EXPECT_EQ(taken[0].kind, RadioBrowserRequestKind::kSearch);
  EXPECT_EQ(taken[0].query, awc::stations::RadioBrowserQuery{"Fast"});
  ASSERT_EQ(taken[0].page.stations.size(), 1u);
  EXPECT_EQ(taken[0].page.stations[0].uuid, "u-fast");
  EXPECT_TRUE(replies_.AllOffThread(std::this_thread::get_id()));
}

TEST_F(RadioBrowserSearcherTest, DeliversLookupsBesideSearchesWithWhatTheyAnswer) {
  awc::stations::RadioBrowserSearcher searcher(Mirrors(), replies_.Callback());
  // The directory does not have "u-gone". The reply still lists both uuids asked for beside the
  // one station found, so a receiver can tell which is missing.
  const std::uint64_t lookup = searcher.LookUp({"u-other", "u-gone"});
  const std::uint64_t search = searcher.Search({"#pop", 0});
  ASSERT_TRUE(awc_test::WaitUntil([&] { return replies_.Count() == 2; }));
  // A lookup does not supersede a search, nor a search a lookup.
  EXPECT_TRUE(searcher.IsLatest(lookup));
  EXPECT_TRUE(searcher.IsLatest(search));
  for (const RadioBrowserReply& reply : replies_.Taken()) {
    EXPECT_EQ(reply.page.status, awc::stations::RadioBrowserStatus::kOk);
    // The two replies may come in either order, so they are told apart by kind and not by
    // position.
    if (reply.kind == RadioBrowserRequestKind::kLookUp) {
      EXPECT_EQ(reply.request_id, lookup);
      EXPECT_EQ(reply.uuids, (std::vector<std::string>{"u-other", "u-gone"}));
      ASSERT_EQ(reply.page.stations.size(), 1u);
      EXPECT_EQ(reply.page.stations[0].uuid, "u-other");
    } else {
      EXPECT_EQ(reply.request_id, search);
      EXPECT_EQ(reply.page.stations.size(), 2u);
    }
  }
}

TEST_F(RadioBrowserSearcherTest, DestroyingTheSearcherAbandonsASearchInFlight) {
  awc::stations::RadioBrowserLimits limits;
  limits.read_timeout_ms = 60000;
  limits.deadline_ms = 60000;
  auto searcher =
      std::make_unique<awc::stations::RadioBrowserSearcher>(Mirrors(), replies_.Callback(), limits);
  searcher->Search({"Slow"});
  ASSERT_TRUE(awc_test::WaitUntil([&] { return directory_.Holding() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  searcher.reset();
  // The request's own limits are 60 seconds, so finishing within 10 shows that the destructor cut
  // it short and did not wait for it to time out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(replies_.Count(), 0u);
}

}  // namespace
