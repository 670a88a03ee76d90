/*
 * Runs directory requests one at a time on a worker thread. Search and LookUp put a request into
 * the single slot of its kind, replacing one still waiting there, and wake the worker. Run takes
 * it, asks the client with the lock released and hands the reply to the callback if the request is
 * still the latest of its kind.
 */
#include "stations/RadioBrowserSearcher.h"

namespace awc::stations {

RadioBrowserSearcher::RadioBrowserSearcher(std::shared_ptr<RadioBrowserMirrors> mirrors,
                                           ReplyCallback on_reply, RadioBrowserLimits limits)
    : on_reply_(std::move(on_reply)), client_(std::move(mirrors), limits) {
  // Set before the worker starts, as the worker uses the client. The check takes mutex_ itself,
  // which Run has released by then.
  client_.SetCancelCheck([this] { return InFlightAbandoned(); });
  worker_ = std::thread([this] { Run(); });
}

RadioBrowserSearcher::~RadioBrowserSearcher() {
  {
    // Setting the flag under the lock keeps the worker from missing the wake between its test and
    // its wait.
    awc::MutexLock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::uint64_t RadioBrowserSearcher::Search(RadioBrowserQuery query) {
  return Queue({RadioBrowserRequestKind::kSearch, 0, std::move(query), {}});
}

std::uint64_t RadioBrowserSearcher::LookUp(std::vector<std::string> uuids) {
  return Queue({RadioBrowserRequestKind::kLookUp, 0, {}, std::move(uuids)});
}

std::uint64_t RadioBrowserSearcher::Queue(Request request) {
  std::uint64_t id = 0;
  {
    awc::MutexLock lock(mutex_);
    // Both kinds draw from one counter, so an id never stands for both a search and a lookup.
    id = request.id = ++last_id_;
    const bool search = request.kind == RadioBrowserRequestKind::kSearch;
    (search ? latest_search_ : latest_lookup_) = id;
    (search ? pending_search_ : pending_lookup_) = std::move(request);
  }
  wake_.notify_all();
  return id;
}

bool RadioBrowserSearcher::IsLatest(std::uint64_t request_id) const {
  awc::MutexLock lock(mutex_);
  return IsLatestLocked(request_id);
}

bool RadioBrowserSearcher::IsLatestLocked(std::uint64_t request_id) const {
  return request_id == latest_search_ || request_id == latest_lookup_;
}

bool RadioBrowserSearcher::InFlightAbandoned() const {
  awc::MutexLock lock(mutex_);
  return stopping_ || !IsLatestLocked(in_flight_);
}

void RadioBrowserSearcher::Run() {
  awc::MutexLock lock(mutex_);
  while (!stopping_) {
    if (!pending_search_ && !pending_lookup_) {
      lock.Wait(wake_);
      continue;
    }
    // A waiting search goes before a waiting lookup.
    std::optional<Request>& next = pending_search_ ? pending_search_ : pending_lookup_;
    Request request = std::move(*next);
    next.reset();
    in_flight_ = request.id;
    lock.Unlock();

    RadioBrowserReply reply{request.kind, request.id, std::move(request.query), std::move(request.uuids), {}};
    reply.page = request.kind == RadioBrowserRequestKind::kSearch ? client_.Search(reply.query)
                                                                  : client_.LookUp(reply.uuids);
    lock.Lock();
    if (stopping_ || !IsLatestLocked(reply.request_id)) continue;
    // The callback runs without the lock, so that it may start the next search at once.
    lock.Unlock();
    on_reply_(std::move(reply));
    lock.Lock();
  }
}

}  // namespace awc::stations
