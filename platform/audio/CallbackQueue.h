// The library's callback thread. The callers' DOWNLOADPROC and SYNCPROC may wait for a window
// (they send a message and wait until it is handled); run on the network or decoder thread, such
// a wait would stop the download or the sound. Those threads post here and go on at once; this
// one thread runs the callbacks in the order they were posted.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace audio {

class CallbackQueue {
 public:
  // The program-wide queue; its thread starts with the first Start and lives until the program
  // ends, as the callbacks it runs may.
  static CallbackQueue& Instance();

  void Start();
  // Any thread; never waits for the callbacks.
  void Post(std::function<void()> callback);
  // Posts callback and waits until it has run.
  void PostAndWait(std::function<void()> callback);

 private:
  CallbackQueue() = default;
  void Run();

  // Guards every member below, shared by the posting threads and the callback thread.
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> callbacks_;
  bool started_ = false;
};

}  // namespace audio
