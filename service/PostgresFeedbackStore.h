// The feedback in a PostgreSQL database through libpq, so that several service instances can
// share it. The message texts are stored as bytea, since a client may send any bytes and the
// database's text type takes only its own encoding. One connection, shared by the worker threads
// under a lock, opened again after it breaks.
#pragma once

#include <mutex>
#include <string>

#include "service/FeedbackStore.h"

struct pg_conn;
struct pg_result;

namespace awc::service {

class PostgresFeedbackStore final : public FeedbackStore {
 public:
  // address: a libpq connection address ("postgresql://user@host/db?..."). Connects and brings the
  // schema up to date.
  explicit PostgresFeedbackStore(const std::string& address);
  ~PostgresFeedbackStore() override;
  PostgresFeedbackStore(const PostgresFeedbackStore&) = delete;
  PostgresFeedbackStore& operator=(const PostgresFeedbackStore&) = delete;

  std::int64_t Add(const FeedbackMessage& message, const std::string& remoteAddress) override;
  void ForEach(const std::function<void(const StoredFeedback&)>& visit) override;
  std::int64_t Count() override;
  bool Ping() override;

 private:
  // The connection, opened again first if it has broken. Called under lock_.
  pg_conn* Connection();
  void PrepareSession();
  void Migrate();
  [[noreturn]] void Fail(const char* what, pg_result* result);

  std::mutex lock_;  // guards connection_, which libpq must not see used by two threads at once
  pg_conn* connection_ = nullptr;
};

}  // namespace awc::service
