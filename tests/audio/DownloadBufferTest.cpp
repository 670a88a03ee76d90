#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/audio/DownloadBuffer.h"
#include "platform/audio/UrlStream.h"
#include "tests/support/WaitUntil.h"

namespace {

// The kernel's state of a thread of this process ('S' while it sleeps in a wait), '?' once gone.
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = text.rfind(')');  // the state follows the name, which may hold anything
  return nameEnd == std::string::npos || nameEnd + 2 >= text.size() ? '?' : text[nameEnd + 2];
}

TEST(DownloadBuffer, PositionsFollowWritesAndReads) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(100);
  EXPECT_TRUE(buffer.Write(std::string(60, 'a').data(), 60));
  char out[50];
  EXPECT_EQ(buffer.Read(out, 50), 50);
  EXPECT_EQ(buffer.DownloadPosition(), 60u);
  EXPECT_EQ(buffer.CurrentPosition(), 50u);
  EXPECT_EQ(buffer.EndPosition(), 100u);
}

TEST(DownloadBuffer, ExcessBeyondTheCapacityPausesTheWriterAndIsNotCounted) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(100);
  int wakes = 0;
  buffer.SetRoomListener([&] { ++wakes; });
  EXPECT_FALSE(buffer.Write(std::string(130, 'b').data(), 130));
  EXPECT_EQ(buffer.DownloadPosition(), 100u);  // the fill can never pass 100 %

  char out[20];
  EXPECT_EQ(buffer.Read(out, 20), 20);
  EXPECT_EQ(wakes, 0);  // still 110 held: no room yet
  EXPECT_EQ(buffer.Read(out, 20), 20);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(buffer.DownloadPosition(), 130u);
  EXPECT_EQ(buffer.CurrentPosition(), 40u);
}

TEST(DownloadBuffer, AFinishedDownloadIsFullAndThenEnds) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(1000);
  buffer.Write("12345", 5);
  buffer.Finish();
  // What is left is all there will be: the fill reads 100 %.
  EXPECT_EQ(buffer.EndPosition(), 5u);
  EXPECT_EQ(buffer.DownloadPosition() - buffer.CurrentPosition(), 5u);
  char out[10];
  EXPECT_EQ(buffer.Read(out, 10), 5);
  EXPECT_EQ(buffer.Read(out, 10), 0);
  EXPECT_EQ(buffer.EndPosition(), 0u);
}

TEST(DownloadBuffer, AbortReleasesABlockedReader) {
  auto buffer = std::make_shared<audio::DownloadBuffer>();
  buffer->SetCapacity(10);
  auto readerId = std::make_shared<std::atomic<pid_t>>(0);
  std::promise<long> read;
  std::future<long> result = read.get_future();
  // Detached, so that a reader that is never released fails the test instead of hanging it.
  std::thread([buffer, readerId, read = std::move(read)]() mutable {
    *readerId = gettid();
    char out[4];
    read.set_value(buffer->Read(out, 4));
  }).detach();
  // Aborted only once the reader sleeps in its wait, so that the wake-up is what releases it.
  ASSERT_TRUE(awc_test::WaitUntil([&] { return *readerId != 0 && ThreadState(*readerId) == 'S'; }));
  buffer->Abort();
  ASSERT_EQ(result.wait_for(awc_test::kGenerousWait), std::future_status::ready) << "the reader still waits";
  EXPECT_EQ(result.get(), -1);
}

// A position poll on its own thread, detached so that a poll that is never released fails the
// test instead of hanging it; the poller's thread id shows when it sleeps in its wait.
struct PositionPoll {
  std::shared_ptr<std::atomic<pid_t>> pollerId = std::make_shared<std::atomic<pid_t>>(0);
  std::future<std::uint64_t> position;

  PositionPoll(std::shared_ptr<audio::DownloadBuffer> buffer, std::chrono::milliseconds bound) {
    std::promise<std::uint64_t> polled;
    position = polled.get_future();
    std::thread([buffer, bound, id = pollerId, polled = std::move(polled)]() mutable {
      *id = gettid();
      polled.set_value(buffer->DownloadPositionAfterProgress(bound));
    }).detach();
  }
  bool Sleeps() const { return *pollerId != 0 && ThreadState(*pollerId) == 'S'; }
  bool Answered() { return position.wait_for(awc_test::kGenerousWait) == std::future_status::ready; }
};

constexpr std::chrono::hours kNeverReached{1};

TEST(DownloadBuffer, APositionPollWithNothingNewWaitsItsBoundAndReportsTheSamePosition) {
  auto buffer = std::make_shared<audio::DownloadBuffer>();
  buffer->SetCapacity(100);
  buffer->Write("0123456789", 10);
  PositionPoll first(buffer, kNeverReached);  // nothing polled before: answers at once
  ASSERT_TRUE(first.Answered()) << "the first poll waited for progress";
  EXPECT_EQ(first.position.get(), 10u);

  constexpr std::chrono::milliseconds bound{50};
  const auto started = std::chrono::steady_clock::now();
  PositionPoll second(buffer, bound);
  if (!second.Answered()) {
    buffer->Abort();
    FAIL() << "the poll outlived its bound";
  }
  EXPECT_GE(std::chrono::steady_clock::now() - started, bound) << "the poll returned without waiting";
  EXPECT_EQ(second.position.get(), 10u);
}

TEST(DownloadBuffer, ProgressTheEndOrAbortEndsAWaitingPositionPoll) {
  const struct {
    const char* what;
    std::function<void(audio::DownloadBuffer&)> wake;
    std::uint64_t position;
  } cases[] = {
      {"new bytes", [](audio::DownloadBuffer& buffer) { buffer.Write("abcde", 5); }, 15},
      {"the end", [](audio::DownloadBuffer& buffer) { buffer.Finish(); }, 10},
      {"abort", [](audio::DownloadBuffer& buffer) { buffer.Abort(); }, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto buffer = std::make_shared<audio::DownloadBuffer>();
    buffer->SetCapacity(100);
    buffer->Write("0123456789", 10);
    EXPECT_EQ(buffer->DownloadPositionAfterProgress(std::chrono::milliseconds(0)), 10u);
    PositionPoll poll(buffer, kNeverReached);
    // Woken only once the poller sleeps in its wait, so that the wake-up is what releases it.
    if (!awc_test::WaitUntil([&] { return poll.Sleeps(); })) {
      buffer->Abort();
      FAIL() << "the poller never slept";
    }
    c.wake(*buffer);
    if (!poll.Answered()) {
      buffer->Abort();
      FAIL() << "the poll still waits";
    }
    EXPECT_EQ(poll.position.get(), c.position);
  }
}

TEST(DownloadBuffer, CapacityFollowsTheBitRateWithinItsBounds) {
  EXPECT_EQ(audio::BufferCapacityForBitrate(128), 40000u);
  EXPECT_EQ(audio::BufferCapacityForBitrate(0), 40000u);  // unknown: taken as 128 kbit/s
  EXPECT_EQ(audio::BufferCapacityForBitrate(320), 100000u);
  EXPECT_EQ(audio::BufferCapacityForBitrate(24), audio::kMinBufferBytes);
  EXPECT_EQ(audio::BufferCapacityForBitrate(9000), audio::kMaxBufferBytes);
}

}  // namespace
