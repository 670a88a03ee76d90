// Station logos fetched once per address on a worker thread of their own, checked by their bytes
// and kept in a LogoCache. No Qt here: a window hands each answer to its own thread through the
// window-message layer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/ThreadSafety.h"
#include "stations/LogoCache.h"

namespace awc::stations {

class LogoFetcher {
 public:
  // Runs on the fetcher's worker thread, never inside Request, once per accepted request that is
  // not dropped by the destructor, one at a time in the order of the requests: the logo's file in
  // the cache folder (a local path; a file:// URL of it suits MPRIS mpris:artUrl and a
  // notification's image-path), or std::nullopt when there is none to show. It should return
  // soon, by posting the answer to the thread that wants it: the next request waits for it.
  using LogoReady = std::function<void(std::optional<std::filesystem::path> logo)>;

  // Settings of the worker's HTTP client.
  static constexpr int kMaxRedirects = 3;
  static constexpr int kReadTimeoutMs = 5000;
  static constexpr int kDeadlineMs = 10000;

  explicit LogoFetcher(std::filesystem::path cache_folder = DefaultLogoCacheFolder(),
                       std::uintmax_t max_cache_bytes = kDefaultLogoCacheBytes);
  // Requests still queued are dropped without their callback; the one being fetched is abandoned
  // (within about a second, never waiting for kDeadlineMs) and its callback does not run either.
  // Then the worker is joined, so the fetcher goes before whatever its callbacks touch, and never
  // from inside a callback.
  ~LogoFetcher();
  LogoFetcher(const LogoFetcher&) = delete;
  LogoFetcher& operator=(const LogoFetcher&) = delete;

  // Queues address (a station's favicon URL) and returns at once. An address already kept is
  // answered from the cache, one that failed earlier in this run fails again, both without the
  // network. An address that cannot have a logo (empty, as for the built-in stations, or not
  // http or https) is refused: false, and ready is never called. Any thread may call it.
  bool Request(std::string address, LogoReady ready) AWC_EXCLUDES(mutex_);

 private:
  struct Job {
    std::string address;
    LogoReady ready;
  };

  void RunWorker() AWC_EXCLUDES(mutex_);

  const std::filesystem::path cache_folder_;
  const std::uintmax_t max_cache_bytes_;
  awc::Mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_ AWC_GUARDED_BY(mutex_);
  bool stopping_ AWC_GUARDED_BY(mutex_) = false;
  // Set with stopping_; read by the worker's HTTP client while a fetch runs, without the lock.
  std::atomic<bool> abandon_fetch_{false};
  std::thread worker_;  // last: it starts once everything above is ready
};

}  // namespace awc::stations
