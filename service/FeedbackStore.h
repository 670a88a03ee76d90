// FeedbackStore: where comment.php keeps the feedback messages. Two backends: an SQLite file, the
// embedded default, and a PostgreSQL database that several service instances can share. Either
// way a message is committed before Add returns, and the schema is created on first use and
// brought up to date on start (it carries a version).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace awc::service {

// A database call that failed; the text holds the database's own message.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FeedbackMessage {
  std::string name;
  std::string email;
  std::string comment;
  std::string ver;
};

struct StoredFeedback {
  std::int64_t id = 0;
  std::string received_at;  // UTC, ISO 8601 with milliseconds
  std::string remote_address;
  FeedbackMessage message;
};

// The schema version this service writes. Each backend keeps the version its database is at and,
// on opening, applies the steps after it; a database at a later version is refused.
inline constexpr int kFeedbackSchemaVersion = 1;

// A store holds a database connection or a pool of them, so it is never copied.
class FeedbackStore {
 public:
  FeedbackStore() = default;
  virtual ~FeedbackStore() = default;
  FeedbackStore(const FeedbackStore&) = delete;
  FeedbackStore& operator=(const FeedbackStore&) = delete;

  // Stores one message and returns its id once it is committed. Any thread.
  virtual std::int64_t Add(const FeedbackMessage& message, const std::string& remote_address) = 0;
  // Calls visit for every stored message, oldest first. Any thread.
  virtual void ForEach(const std::function<void(const StoredFeedback&)>& visit) = 0;
  virtual std::int64_t Count() = 0;
  // Whether the database answers a trivial query now. Any thread.
  virtual bool Ping() = 0;
};

// Whether database names a PostgreSQL database ("postgresql://..." or "postgres://...", a libpq
// connection address) rather than an SQLite file.
bool IsPostgresAddress(const std::string& database);

// database as it may be logged or shown: a password in a PostgreSQL address is replaced by "***".
std::string DatabaseForLog(const std::string& database);

// Opens the store that database names, creating its schema when missing. A PostgreSQL store opens
// up to connections connections, one per thread that uses it at once (SQLite has one writer
// anyway). Throws StoreError.
std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections = 1);

}  // namespace awc::service
