/*
 * Answers logo requests one at a time on a single worker thread, from the cache where possible and
 * otherwise over HTTP. Request puts a job in the queue under mutex_ and wakes the worker, which
 * takes it out, looks up the logo without the lock and calls the job's callback. The destructor
 * sets both stop flags, wakes the worker and joins it.
 */
#include "stations/LogoFetcher.h"

#include <unordered_set>
#include <utility>

#include "awc_build_config.h"
#include "platform/http/PlatformHttp.h"

namespace awc::stations {
namespace {

bool CanHaveLogo(const std::string& address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

platform::HttpClient LogoClient(const std::atomic<bool>& abandon) {
  platform::HttpClient client;
  // Holds a reference to the flag, which must therefore outlive the client.
  client.SetCancelCheck([&abandon] { return abandon.load(); });
  client.SetUserAgent(awc::build::kUserAgent);
  // The transfer stops at the cap: a larger reply is never held whole.
  client.SetBounds(
      {LogoFetcher::kReadTimeoutMs, LogoFetcher::kDeadlineMs, kMaxLogoBytes, LogoFetcher::kMaxRedirects});
  return client;
}

// What the worker alone uses: the cache, the client and the addresses that failed in this run.
class LogoSource {
 public:
  LogoSource(const std::filesystem::path& cache_folder, std::uintmax_t max_cache_bytes,
             const std::atomic<bool>& abandon)
      : cache_(cache_folder, max_cache_bytes), client_(LogoClient(abandon)) {}

  // Tries the cheapest answer first. No reply, bytes that CheckLogo rejects and a failed store all
  // mark the address as failed for as long as this object lives.
  std::optional<std::filesystem::path> Logo(const std::string& address) {
    if (failed_.contains(address)) return std::nullopt;
    if (std::optional<std::filesystem::path> kept = cache_.Find(address)) return kept;
    const std::optional<std::string> reply = client_.Get(address);
    const std::optional<ImageHeader> header = reply ? CheckLogo(*reply) : std::nullopt;
    std::optional<std::filesystem::path> logo =
        header ? cache_.Store(address, *reply, header->type) : std::nullopt;
    if (!logo) failed_.insert(address);
    return logo;
  }

 private:
  const LogoCache cache_;
  const platform::HttpClient client_;
  std::unordered_set<std::string> failed_;
};

}  // namespace

LogoFetcher::LogoFetcher(std::filesystem::path cache_folder, std::uintmax_t max_cache_bytes)
    : cache_folder_(std::move(cache_folder)),
      max_cache_bytes_(max_cache_bytes),
      worker_([this] { RunWorker(); }) {}

LogoFetcher::~LogoFetcher() {
  {
    // Taken so that the flag cannot change between the worker's check and its wait, which would
    // lose the wake-up.
    awc::MutexLock lock(mutex_);
    stopping_ = true;
  }
  abandon_fetch_ = true;
  wake_.notify_all();
  worker_.join();
}

bool LogoFetcher::Request(std::string address, LogoReady ready) {
  if (!CanHaveLogo(address)) return false;
  {
    awc::MutexLock lock(mutex_);
    queue_.push_back({std::move(address), std::move(ready)});
  }
  wake_.notify_one();
  return true;
}

// Jobs run one after another, so a second request for an address finds the first one's answer.
void LogoFetcher::RunWorker() {
  LogoSource source(cache_folder_, max_cache_bytes_, abandon_fetch_);
  awc::MutexLock lock(mutex_);
  while (true) {
    while (!stopping_ && queue_.empty()) lock.Wait(wake_);
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Released during the fetch and the callback, so Request does not block on the network and a
    // callback may itself call Request.
    lock.Unlock();

    std::optional<std::filesystem::path> logo = source.Logo(job.address);
    // The destructor has begun, so the callback is skipped; what it would touch may be going away.
    if (abandon_fetch_) return;
    job.ready(std::move(logo));

    // The queue and stopping_ are read again at the top of the loop, which needs the lock.
    lock.Lock();
  }
}

}  // namespace awc::stations
