// The library's callback thread. The callers' DOWNLOADPROC and SYNCPROC may wait for a window
// (they send a message and wait until it is handled); run on the network or decoder thread, such
// a wait would stop the download or the sound. Those threads post here and go on at once; this
// one thread runs the callbacks in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>

#include "core/ThreadSafety.h"

namespace audio {

class CallbackQueue {
 public:
  // The program-wide queue, never destroyed. Its thread starts with the first Start and is
  // detached: it runs until the program ends, as the callbacks it runs may, and it touches only
  // this queue, which outlives it, and what each callback holds itself.
  static CallbackQueue& Instance();

  void Start() AWC_EXCLUDES(mutex_);
  // Any thread; never waits for the callbacks.
  void Post(std::function<void()> callback) AWC_EXCLUDES(mutex_);
  // Posts callback and waits until it has run; never from the callback thread itself, which would
  // wait for itself.
  void PostAndWait(std::function<void()> callback) AWC_EXCLUDES(mutex_);

 private:
  CallbackQueue() = default;
  ~CallbackQueue() = delete;  // the detached thread uses this queue until the program ends
  void Run() AWC_EXCLUDES(mutex_);

  // Shared by the posting threads and the callback thread.
  awc::Mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> callbacks_ AWC_GUARDED_BY(mutex_);
  bool started_ AWC_GUARDED_BY(mutex_) = false;
};

}  // namespace audio
