/*
 * A mutex-guarded queue feeds one worker, which sleeps on a condition variable until a job or the
 * stop flag arrives.
 */
#include "app/JobThread.h"

TJobThread::TJobThread() : worker_([this] { Run(); }) {}

TJobThread::~TJobThread() {
  {
    awc::MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void TJobThread::Queue(std::function<void()> job) {
  {
    awc::MutexLock lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void TJobThread::Run() {
  for (;;) {
    std::function<void()> job;
    {
      awc::MutexLock lock(mutex_);
      while (jobs_.empty() && !stopping_) lock.Wait(wake_);
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Runs outside the lock, so that a job may itself call Queue.
    job();
  }
}
