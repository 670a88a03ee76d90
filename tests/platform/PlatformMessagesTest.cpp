#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/PlatformMessages.h"

namespace {

class PlatformMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "platform_messages_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }

  // Runs the event loop until done() holds (or 10 s pass, failing the test). A bound in time,
  // not in turns of the loop: those pass in microseconds when the other thread is slow to run.
  template <typename Done>
  void SpinUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(done());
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

  std::atomic<int> results{0};
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      std::string text = "title " + std::to_string(i);
      char* copy = new char[text.size() + 1];
      std::memcpy(copy, text.c_str(), text.size() + 1);
      results +=
          static_cast<int>(platform::SendMessageA(window, 1125, 7, reinterpret_cast<platform::LPARAM>(copy)));
      std::memset(copy, 'X', text.size());  // the handler must already have copied it
      delete[] copy;
    }
  });
  SpinUntil([&] { return results.load() == 21; });
  worker.join();

  EXPECT_EQ(texts, (std::vector<std::string>{"title 0", "title 1", "title 2"}));
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  platform::DestroyMessageWindow(window);
}

TEST_F(PlatformMessages, DestroyingTheWindowReleasesAWaitingSender) {
  platform::HWND window = platform::CreateMessageWindow(
      [](unsigned, platform::WPARAM, platform::LPARAM) { return platform::LRESULT{1}; });
  std::atomic<bool> sending{false};
  std::atomic<platform::LRESULT> result{-1};
  std::thread worker([&sending, &result, window] {
    sending = true;
    result = platform::SendMessageA(window, 1125, 0, 0);
  });
  // The event loop never runs here, so the message is still queued when the window goes.
  while (!sending) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  platform::DestroyMessageWindow(window);
  worker.join();
  EXPECT_EQ(result.load(), 0);
}

}  // namespace
