// One worker thread that runs jobs one at a time in the order queued, so that calls which may
// wait for the disk or the network stay off the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "core/ThreadSafety.h"

class TJobThread {
 public:
  TJobThread();
  // Runs the jobs still queued, then joins the worker.
  ~TJobThread();
  TJobThread(const TJobThread&) = delete;
  TJobThread& operator=(const TJobThread&) = delete;

  // Any thread; returns at once. job runs on the worker thread.
  void Queue(std::function<void()> job) AWC_EXCLUDES(mutex_);

 private:
  void Run() AWC_EXCLUDES(mutex_);

  awc::Mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_ AWC_GUARDED_BY(mutex_);
  bool stopping_ AWC_GUARDED_BY(mutex_) = false;
  std::thread worker_;  // last: starts once everything above exists
};
