// FeedbackStore: the feedback messages kept in an SQLite file (WAL journal, prepared statements).
// One connection, shared by the server's worker threads under a lock.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace awc::service {

// An SQLite call that failed; the text holds SQLite's own message.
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
  std::string receivedAt;  // UTC, ISO 8601 with milliseconds
  std::string remoteAddress;
  FeedbackMessage message;
};

class FeedbackStore {
 public:
  // Opens the file, creating it and its table when missing.
  explicit FeedbackStore(const std::string& path);
  ~FeedbackStore();
  FeedbackStore(const FeedbackStore&) = delete;
  FeedbackStore& operator=(const FeedbackStore&) = delete;

  // Stores one message and returns its id once it is committed to the file. Any thread.
  std::int64_t Add(const FeedbackMessage& message, const std::string& remoteAddress);
  // Calls visit for every stored message, oldest first. Any thread.
  void ForEach(const std::function<void(const StoredFeedback&)>& visit);
  std::int64_t Count();

 private:
  void Execute(const char* sql);
  [[noreturn]] void Fail(const char* what);

  std::mutex lock_;  // guards db_ and insert_, which SQLite must not see used by two threads at once
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace awc::service
