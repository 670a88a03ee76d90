// Counts plays of directory stations with the directory's click call, on a worker thread of its
// own, so that starting a station never waits for the directory.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "core/ThreadSafety.h"
#include "stations/RadioBrowserClient.h"

namespace awc::stations {

class RadioBrowserClickCounter {
 public:
  explicit RadioBrowserClickCounter(std::shared_ptr<RadioBrowserMirrors> mirrors,
                                    RadioBrowserLimits limits = {});
  // Joins the worker: a click in flight is abandoned within about a second, queued ones dropped.
  ~RadioBrowserClickCounter();
  RadioBrowserClickCounter(const RadioBrowserClickCounter&) = delete;
  RadioBrowserClickCounter& operator=(const RadioBrowserClickCounter&) = delete;

  // Any thread; returns at once. Call it once each time playing a directory station starts.
  // Whether the directory counted it is nobody's concern: a click that fails is not retried.
  void CountPlay(const std::string& uuid) AWC_EXCLUDES(mutex_);

 private:
  void Run() AWC_EXCLUDES(mutex_);
  bool Stopping() const AWC_EXCLUDES(mutex_);

  RadioBrowserClient client_;  // the worker's only
  mutable awc::Mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queued_ AWC_GUARDED_BY(mutex_);
  bool stopping_ AWC_GUARDED_BY(mutex_) = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace awc::stations
