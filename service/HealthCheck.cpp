/*
 * Keeps the database call that may block on a thread of its own, so that a caller waits on a
 * condition variable with a deadline. Check asks for a probe and waits until the count of finished
 * probes reaches its target, while ProbeLoop probes without the lock, stores the result and wakes
 * the waiters. A failure given to NoteWrite outranks the probes until a later write clears it.
 */
#include "service/HealthCheck.h"

#include <exception>
#include <utility>

namespace awc::service {

// prober_ is declared last, so the state the thread reads is initialized before it starts.
HealthCheck::HealthCheck(FeedbackStore& store) : store_(store), prober_([this] { ProbeLoop(); }) {}

HealthCheck::~HealthCheck() {
  {
    awc::MutexLock guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  prober_.join();
}

void HealthCheck::NoteWrite(const std::string& failure) {
  awc::MutexLock guard(lock_);
  write_failure_ = failure;
}

std::string HealthCheck::Check(std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  awc::MutexLock lock(lock_);
  if (!write_failure_.empty()) return "the last write failed: " + write_failure_;
  // A probe that is running began before this call, so its answer may be older than the question.
  const std::uint64_t wanted = probes_done_ + (probing_ ? 2 : 1);
  probe_wanted_ = true;
  changed_.notify_all();
  // With 5 probes done and one running, wanted is 7, so the end of the sixth does not satisfy this
  // caller.
  while (probes_done_ < wanted && !stopping_) {
    if (!lock.WaitUntil(changed_, until) && probes_done_ < wanted) {
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count();
      return "the database did not answer within " + std::to_string(waited) + " ms";
    }
  }
  return probe_failure_;
}

void HealthCheck::ProbeLoop() {
  awc::MutexLock lock(lock_);
  while (true) {
    while (!stopping_ && !probe_wanted_) lock.Wait(changed_);
    if (stopping_) return;
    // Cleared before the probe starts, so that a request made while it runs leads to another one.
    probe_wanted_ = false;
    probing_ = true;
    lock.Unlock();
    std::string failure;
    try {
      failure = store_.WriteProbe();
    } catch (const std::exception& error) {
      failure = error.what();
    }
    lock.Lock();
    probing_ = false;
    probe_failure_ = std::move(failure);
    ++probes_done_;
    changed_.notify_all();
  }
}

}  // namespace awc::service
