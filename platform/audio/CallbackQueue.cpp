#include "platform/audio/CallbackQueue.h"

#include <future>
#include <thread>

namespace audio {

CallbackQueue& CallbackQueue::Instance() {
  static auto* queue = new CallbackQueue;  // never destroyed: its thread may outlive main
  return *queue;
}

void CallbackQueue::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  std::thread([this] { Run(); }).detach();
}

void CallbackQueue::Post(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  callbacks_.push_back(std::move(callback));
  posted_.notify_one();
}

void CallbackQueue::PostAndWait(std::function<void()> callback) {
  std::promise<void> ran;
  std::future<void> done = ran.get_future();
  Post([&callback, &ran] {
    callback();
    ran.set_value();
  });
  Start();  // a queue without its thread would never run it
  done.wait();
}

// The callback thread.
void CallbackQueue::Run() {
  while (true) {
    std::function<void()> callback;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [&] { return !callbacks_.empty(); });
      callback = std::move(callbacks_.front());
      callbacks_.pop_front();
    }
    callback();
  }
}

}  // namespace audio
