/*
 * Hands callbacks from any thread to one detached thread through a deque guarded by mutex_: Post
 * appends and signals, Run takes the front and calls it. What is posted before Start stays queued
 * until then.
 */
#include "platform/audio/CallbackQueue.h"

#include <future>
#include <thread>

namespace audio {

CallbackQueue& CallbackQueue::Instance() {
  static auto* queue = new CallbackQueue;
  return *queue;
}

void CallbackQueue::Start() {
  awc::MutexLock lock(mutex_);
  if (started_) return;
  started_ = true;
  std::thread([this] { Run(); }).detach();
}

void CallbackQueue::Post(std::function<void()> callback) {
  awc::MutexLock lock(mutex_);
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
    // Declared inside the loop, so that what a callback captured is released before the next wait.
    std::function<void()> callback;
    {
      awc::MutexLock lock(mutex_);
      while (callbacks_.empty()) lock.Wait(posted_);
      callback = std::move(callbacks_.front());
      callbacks_.pop_front();
    }
    // Called with mutex_ released, so that a callback may itself Post without deadlocking.
    callback();
  }
}

}  // namespace audio
