// Work handed to the main thread from any thread without waiting for it: the pieces queue here
// and one posted window message (platform/messages) runs them on the main thread.
#pragma once

#include <deque>
#include <functional>

#include "core/ThreadSafety.h"
#include "platform/messages/PlatformMessages.h"

class TMainThreadMailbox {
 public:
  // Main thread.
  TMainThreadMailbox();
  // Main thread. Whoever posts must be gone first (their threads joined); queued work is dropped.
  ~TMainThreadMailbox();
  TMainThreadMailbox(const TMainThreadMailbox&) = delete;
  TMainThreadMailbox& operator=(const TMainThreadMailbox&) = delete;

  // Any thread; returns at once. work runs later on the main thread, in the order posted.
  void Post(std::function<void()> work) AWC_EXCLUDES(mutex_);

 private:
  // Main thread: runs what has queued.
  void RunQueued() AWC_EXCLUDES(mutex_);

  awc::Mutex mutex_;
  std::deque<std::function<void()>> queued_ AWC_GUARDED_BY(mutex_);
  platform::HWND window_;
};
