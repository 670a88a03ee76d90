// HealthCheck: whether the store can take a write now, told within a deadline however long the
// database takes to answer. A store cannot take one while the last write of the service's own
// failed and none has succeeded since (a full disk lets a probe through but not a message), or
// while its write probe fails or does not come back in time (a write lock held elsewhere).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>

#include "core/ThreadSafety.h"
#include "service/FeedbackStore.h"

namespace awc::service {

class HealthCheck {
 public:
  explicit HealthCheck(FeedbackStore& store);
  // Waits for a probe still running, which the store bounds by its own time-outs.
  ~HealthCheck();
  HealthCheck(const HealthCheck&) = delete;
  HealthCheck& operator=(const HealthCheck&) = delete;

  // Any thread: how a write of the service's own ended; failure is empty once it is stored.
  void NoteWrite(const std::string& failure) AWC_EXCLUDES(lock_);
  // Any thread: why the store cannot take a write, or empty when it can. Returns within deadline;
  // callers at once share one probe.
  std::string Check(std::chrono::milliseconds deadline) AWC_EXCLUDES(lock_);

 private:
  void ProbeLoop() AWC_EXCLUDES(lock_);  // the prober's thread

  FeedbackStore& store_;
  awc::Mutex lock_;                  // guards the state below, shared by the callers and the prober
  std::condition_variable changed_;  // with lock_: a probe is wanted, one has ended, or stop
  std::string write_failure_ AWC_GUARDED_BY(lock_);
  bool probe_wanted_ AWC_GUARDED_BY(lock_) = false;
  bool probing_ AWC_GUARDED_BY(lock_) = false;
  std::uint64_t probes_done_ AWC_GUARDED_BY(lock_) = 0;
  std::string probe_failure_ AWC_GUARDED_BY(lock_);  // of the last probe to end
  bool stopping_ AWC_GUARDED_BY(lock_) = false;
  std::thread prober_;
};

}  // namespace awc::service
