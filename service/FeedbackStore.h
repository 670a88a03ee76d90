// FeedbackStore: where comment.php keeps the feedback messages, whatever the database behind it.
// A message is committed before Add returns, and the schema is created on first use and brought
// up to date on start (it carries a version). FeedbackStoreFactory opens a store.
#pragma once

#include <cstdint>
#include <functional>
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
  // Why a write could not start now (the database does not answer, takes no writes, or another
  // holds its write lock past a short wait), or empty when it could; nothing is written. Any thread.
  virtual std::string WriteProbe() = 0;
};

}  // namespace awc::service
