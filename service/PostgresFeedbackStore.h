// The feedback in a PostgreSQL database through libpq, so that several service instances can
// share it. The message texts are stored as bytea, since a client may send any bytes and the
// database's text type takes only its own encoding. The worker threads share a few connections,
// opened as they are needed and opened again after they break, so that commits of several
// messages can reach the disk together.
#pragma once

#include <condition_variable>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"
#include "service/FeedbackStore.h"

struct pg_conn;

namespace awc::service {

class PostgresFeedbackStore final : public FeedbackStore {
 public:
  // address: a libpq connection address ("postgresql://user@host/db?..."). Connects and brings the
  // schema up to date; later calls use up to max_connections connections at once.
  PostgresFeedbackStore(const std::string& address, int max_connections);
  ~PostgresFeedbackStore() override;

  std::int64_t Add(const FeedbackMessage& message, const std::string& remote_address) override;
  void ForEach(const std::function<void(const StoredFeedback&)>& visit) override;
  std::int64_t Count() override;
  std::string WriteProbe() override;

 private:
  class Lease;
  // A new connection with its session set up. Throws StoreError.
  pg_conn* Connect();
  void Migrate(pg_conn* connection);

  std::string address_;
  int max_connections_;
  awc::Mutex lock_;  // guards idle_ and open_; a connection is used by the one thread that leased it
  std::condition_variable returned_;  // with lock_: a connection came back, or open_ went down
  std::vector<pg_conn*> idle_ AWC_GUARDED_BY(lock_);
  int open_ AWC_GUARDED_BY(lock_) = 0;
};

}  // namespace awc::service
