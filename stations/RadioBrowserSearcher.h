// Searches and lookups of the station directory, made on a worker thread of the searcher's own,
// so that no reply is ever read on the caller's thread. A newer search supersedes an older one
// (and a newer lookup an older lookup): the older one is abandoned within about a second and its
// reply is not delivered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/ThreadSafety.h"
#include "stations/RadioBrowserClient.h"

namespace awc::stations {

enum class RadioBrowserRequestKind { kSearch, kLookUp };

// A reply with the request it answers.
struct RadioBrowserReply {
  RadioBrowserRequestKind kind = RadioBrowserRequestKind::kSearch;
  std::uint64_t request_id = 0;    // what Search or LookUp returned
  RadioBrowserQuery query;         // kSearch: the query answered
  std::vector<std::string> uuids;  // kLookUp: the uuids asked for
  RadioBrowserPage page;           // the status text: RadioBrowserStatusText(page.status)
};

class RadioBrowserSearcher {
 public:
  // Runs on the searcher's worker thread, once for each request that was still the latest of
  // its kind when its reply was ready. It should only hand the reply on (a window posts it to
  // its own thread through platform/messages) and must not destroy the searcher. A request can
  // be superseded after that, while the reply travels: the receiver drops a reply for which
  // IsLatest(reply.request_id) is false.
  using ReplyCallback = std::function<void(RadioBrowserReply reply)>;

  RadioBrowserSearcher(std::shared_ptr<RadioBrowserMirrors> mirrors, ReplyCallback on_reply,
                       RadioBrowserLimits limits = {});
  // Joins the worker: a request in flight is abandoned (within about a second), pending ones are
  // dropped, and no callback runs once this returns.
  ~RadioBrowserSearcher();
  RadioBrowserSearcher(const RadioBrowserSearcher&) = delete;
  RadioBrowserSearcher& operator=(const RadioBrowserSearcher&) = delete;

  // Any thread; returns at once with the request's id (ids grow, and never repeat).
  std::uint64_t Search(RadioBrowserQuery query) AWC_EXCLUDES(mutex_);
  std::uint64_t LookUp(std::vector<std::string> uuids) AWC_EXCLUDES(mutex_);
  // Any thread: whether request_id is the latest search or the latest lookup.
  bool IsLatest(std::uint64_t request_id) const AWC_EXCLUDES(mutex_);

 private:
  struct Request {
    RadioBrowserRequestKind kind;
    std::uint64_t id;
    RadioBrowserQuery query;
    std::vector<std::string> uuids;
  };

  void Run() AWC_EXCLUDES(mutex_);
  // Whether the request in flight is no longer wanted (the client's cancel check).
  bool InFlightAbandoned() const AWC_EXCLUDES(mutex_);
  bool IsLatestLocked(std::uint64_t request_id) const AWC_REQUIRES(mutex_);
  std::uint64_t Queue(Request request) AWC_EXCLUDES(mutex_);

  ReplyCallback on_reply_;
  RadioBrowserClient client_;  // the worker's only
  mutable awc::Mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_search_ AWC_GUARDED_BY(mutex_);
  std::optional<Request> pending_lookup_ AWC_GUARDED_BY(mutex_);
  std::uint64_t last_id_ AWC_GUARDED_BY(mutex_) = 0;
  std::uint64_t latest_search_ AWC_GUARDED_BY(mutex_) = 0;
  std::uint64_t latest_lookup_ AWC_GUARDED_BY(mutex_) = 0;
  std::uint64_t in_flight_ AWC_GUARDED_BY(mutex_) = 0;
  bool stopping_ AWC_GUARDED_BY(mutex_) = false;
  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace awc::stations
