/*
 * Passes the uuids of played stations from any thread to a single worker, through a bounded queue
 * under mutex_; the worker makes the blocking click calls one at a time. The destructor's flag
 * reaches an idle worker through wake_, and one in the middle of a call through the client's
 * cancel check.
 */
#include "stations/RadioBrowserClickCounter.h"

namespace awc::stations {
namespace {

// Clicks waiting while the directory is slow; beyond this a play goes uncounted rather than
// letting the queue grow without bound.
constexpr std::size_t kMaxQueuedClicks = 64;

}  // namespace

RadioBrowserClickCounter::RadioBrowserClickCounter(std::shared_ptr<RadioBrowserMirrors> mirrors,
                                                   RadioBrowserLimits limits)
    : client_(std::move(mirrors), limits) {
  client_.SetCancelCheck([this] { return Stopping(); });
  worker_ = std::thread([this] { Run(); });
}

RadioBrowserClickCounter::~RadioBrowserClickCounter() {
  {
    awc::MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void RadioBrowserClickCounter::CountPlay(const std::string& uuid) {
  if (uuid.empty()) return;
  {
    awc::MutexLock lock(mutex_);
    if (queued_.size() >= kMaxQueuedClicks) return;
    queued_.push_back(uuid);
  }
  wake_.notify_all();
}

bool RadioBrowserClickCounter::Stopping() const {
  awc::MutexLock lock(mutex_);
  return stopping_;
}

void RadioBrowserClickCounter::Run() {
  awc::MutexLock lock(mutex_);
  while (!stopping_) {
    if (queued_.empty()) {
      lock.Wait(wake_);
      continue;
    }
    const std::string uuid = std::move(queued_.front());
    queued_.pop_front();
    // Released for the call: the cancel check locks mutex_ on this same thread, and CountPlay()
    // must not wait for the network.
    lock.Unlock();
    client_.CountClick(uuid);
    lock.Lock();
  }
}

}  // namespace awc::stations
