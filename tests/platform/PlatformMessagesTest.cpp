#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/PlatformMessages.h"
#include "tests/support/QueueWatcher.h"
#include "tests/support/WaitUntil.h"

namespace {

// Runs body on a thread of its own. A thread that has not ended by the deadline is left detached,
// so a failing test ends instead of hanging in join(); what body touches must therefore be its own
// (captured by value or shared_ptr).
class Worker {
 public:
  explicit Worker(std::function<void()> body)
      : ended_(std::make_shared<std::atomic<bool>>(false)), thread_([body = std::move(body), ended = ended_] {
          body();
          *ended = true;
        }) {}
  ~Worker() {
    if (thread_.joinable()) thread_.detach();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Runs the event loop until the thread has ended (and joins it) or the deadline passes.
  bool EndsWhileEventsRun() {
    if (!awc_test::WaitUntil([this] { return ended_->load(); }, awc_test::kGenerousWait,
                             [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); })) {
      return false;
    }
    thread_.join();
    return true;
  }

 private:
  std::shared_ptr<std::atomic<bool>> ended_;
  std::thread thread_;
};

class PlatformMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "platform_messages_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }
};

TEST_F(PlatformMessages, SameThreadSendCallsTheProcedureAtOnce) {
  std::vector<unsigned> seen;
  platform::HWND window =
      platform::CreateMessageWindow([&](unsigned msg, platform::WPARAM w, platform::LPARAM) {
        seen.push_back(msg);
        return static_cast<platform::LRESULT>(w * 2);
      });
  EXPECT_EQ(platform::SendMessageA(window, platform::WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(seen, std::vector<unsigned>{platform::WM_USER + 1});
  platform::DestroyMessageWindow(window);
  EXPECT_EQ(platform::SendMessageA(nullptr, 1, 1, 1), 0);
}

TEST_F(PlatformMessages, WorkerWaitsUntilHandledSoItsTextMayBeFreedRightAfter) {
  std::vector<std::string> texts;
  std::thread::id handler_thread;
  platform::HWND window = platform::CreateMessageWindow([&](unsigned, platform::WPARAM, platform::LPARAM l) {
    handler_thread = std::this_thread::get_id();
    texts.emplace_back(reinterpret_cast<const char*>(l));  // copied while the sender waits
    return platform::LRESULT{7};
  });

  auto results = std::make_shared<std::atomic<int>>(0);
  Worker worker([window, results] {
    for (int i = 0; i < 3; ++i) {
      std::string text = "title " + std::to_string(i);
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.c_str(), text.size() + 1);
      *results +=
          static_cast<int>(platform::SendMessageA(window, 1125, 7, reinterpret_cast<platform::LPARAM>(copy)));
      std::memset(copy, 'X', text.size());  // the handler must already have copied it
      delete[] copy;
    }
  });
  ASSERT_TRUE(worker.EndsWhileEventsRun()) << "a send was never answered; results so far " << *results;

  EXPECT_EQ(results->load(), 21);
  EXPECT_EQ(texts, (std::vector<std::string>{"title 0", "title 1", "title 2"}));
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  platform::DestroyMessageWindow(window);
}

TEST_F(PlatformMessages, APostReturnsAtOnceAndIsHandledInOrderOnTheWindowsThread) {
  std::vector<platform::WPARAM> seen;
  std::thread::id handler_thread;
  platform::HWND window = platform::CreateMessageWindow([&](unsigned, platform::WPARAM w, platform::LPARAM) {
    handler_thread = std::this_thread::get_id();
    seen.push_back(w);
    return platform::LRESULT{0};
  });
  // The worker ends without the event loop running: posting never waits for the window.
  std::thread poster([window] {
    for (platform::WPARAM i = 0; i < 3; ++i) platform::PostMessageA(window, 1125, i, 0);
  });
  poster.join();
  EXPECT_TRUE(seen.empty());
  ASSERT_TRUE(awc_test::WaitUntil([&] { return seen.size() == 3; }, awc_test::kGenerousWait,
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }));
  EXPECT_EQ(seen, (std::vector<platform::WPARAM>{0, 1, 2}));
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  platform::PostMessageA(window, 1125, 9, 0);
  platform::DestroyMessageWindow(window);  // the message still queued goes with the window
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(PlatformMessages, DestroyingTheWindowReleasesAWaitingSender) {
  // The window lives on a thread that never runs its event loop, so the message is still queued
  // when the window goes; that thread's dispatcher tells when the message has been queued.
  auto watcher = new awc_test::QueueWatcher;  // owned by the thread once set
  std::atomic<platform::HWND> window{nullptr};
  std::atomic<bool> queuedBeforeDestroy{false};
  std::unique_ptr<QThread> owner(QThread::create([&] {
    platform::HWND own = platform::CreateMessageWindow(
        [](unsigned, platform::WPARAM, platform::LPARAM) { return platform::LRESULT{1}; });
    const int queuedBefore = watcher->WakeUps();
    window = own;
    queuedBeforeDestroy = awc_test::WaitUntil([&] { return watcher->WakeUps() > queuedBefore; });
    platform::DestroyMessageWindow(own);
  }));
  owner->setEventDispatcher(watcher);
  owner->start();
  ASSERT_TRUE(awc_test::WaitUntil([&] { return window.load() != nullptr; }));

  auto result = std::make_shared<std::atomic<platform::LRESULT>>(-1);
  Worker worker([target = window.load(), result] { *result = platform::SendMessageA(target, 1125, 0, 0); });
  const bool released = worker.EndsWhileEventsRun();
  ASSERT_TRUE(owner->wait(QDeadlineTimer(awc_test::kGenerousWait.count())));
  EXPECT_TRUE(queuedBeforeDestroy);
  ASSERT_TRUE(released) << "the sender still waits for a window that is gone";
  EXPECT_EQ(result->load(), 0);
}

}  // namespace
