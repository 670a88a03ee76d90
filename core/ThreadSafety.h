#pragma once
// Lock contracts that clang's thread-safety analysis checks (-Wthread-safety, on in every clang
// build): a member says which mutex guards it, a function which mutexes it needs or must not
// hold. Other compilers see plain code. std::mutex carries no annotations in libstdc++, so the
// guarded code locks a Mutex of ours through a MutexLock.

#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__clang__)
#define AWC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define AWC_THREAD_ANNOTATION(x)
#endif

#define AWC_CAPABILITY(name) AWC_THREAD_ANNOTATION(capability(name))
#define AWC_SCOPED_CAPABILITY AWC_THREAD_ANNOTATION(scoped_lockable)
#define AWC_GUARDED_BY(mutex) AWC_THREAD_ANNOTATION(guarded_by(mutex))
#define AWC_PT_GUARDED_BY(mutex) AWC_THREAD_ANNOTATION(pt_guarded_by(mutex))
#define AWC_REQUIRES(...) AWC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define AWC_EXCLUDES(...) AWC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define AWC_ACQUIRE(...) AWC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define AWC_RELEASE(...) AWC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define AWC_TRY_ACQUIRE(...) AWC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define AWC_RETURN_CAPABILITY(mutex) AWC_THREAD_ANNOTATION(lock_returned(mutex))
#define AWC_ASSERT_CAPABILITY(mutex) AWC_THREAD_ANNOTATION(assert_capability(mutex))
// For the rare function whose locking the analysis cannot follow; say why beside it.
#define AWC_NO_THREAD_SAFETY_ANALYSIS AWC_THREAD_ANNOTATION(no_thread_safety_analysis)

// A "this thread only" rule, checked in debug builds: the owner is the thread that made it, or
// the one that called Bind() last.
#define AWC_ASSERT_ON_THREAD(owner) assert((owner).IsCurrent())

// A hand-off through a library built without ThreadSanitizer (Qt's event queue, whose locks it
// cannot see): what a thread wrote before AWC_HANDED_OVER(address) happens before what another
// reads after its AWC_TAKEN_OVER(address) on the same address. The library orders the two; these
// tell ThreadSanitizer so, and are nothing in other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define AWC_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(AWC_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#define AWC_HANDED_OVER(address) __tsan_release(address)
#define AWC_TAKEN_OVER(address) __tsan_acquire(address)
#else
#define AWC_HANDED_OVER(address) static_cast<void>(address)
#define AWC_TAKEN_OVER(address) static_cast<void>(address)
#endif

namespace awc {

class AWC_CAPABILITY("mutex") Mutex {
 public:
  void lock() AWC_ACQUIRE() { mutex_.lock(); }
  void unlock() AWC_RELEASE() { mutex_.unlock(); }
  bool try_lock() AWC_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex for its scope. The waits release the mutex while they sleep and hold it again
// when they return, as the analysis assumes of the whole scope; a predicate that reads guarded
// members is written as a loop around Wait() so that the analysis sees those reads under the lock.
class AWC_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) AWC_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() AWC_RELEASE() = default;
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // For a stretch that must run without the lock (a callback, a blocking call).
  void Unlock() AWC_RELEASE() { lock_.unlock(); }
  void Lock() AWC_ACQUIRE() { lock_.lock(); }

  void Wait(std::condition_variable& condition) { condition.wait(lock_); }
  // Returns false once the deadline has passed.
  template <class Clock, class Duration>
  bool WaitUntil(std::condition_variable& condition,
                 const std::chrono::time_point<Clock, Duration>& deadline) {
    return condition.wait_until(lock_, deadline) == std::cv_status::no_timeout;
  }
  template <class Rep, class Period>
  bool WaitFor(std::condition_variable& condition, const std::chrono::duration<Rep, Period>& time) {
    return condition.wait_for(lock_, time) == std::cv_status::no_timeout;
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

class ThreadOwner {
 public:
  bool IsCurrent() const { return owner_ == std::this_thread::get_id(); }
  // For an object made on one thread and handed to another that owns it from then on.
  void Bind() { owner_ = std::this_thread::get_id(); }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};

}  // namespace awc
