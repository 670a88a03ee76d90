// The feedback in an SQLite file (WAL journal, prepared statements, schema version in
// user_version). One connection, shared by the worker threads under a lock, and one for probes.
#pragma once

#include "core/ThreadSafety.h"
#include "service/FeedbackStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace awc::service {

class SqliteFeedbackStore final : public FeedbackStore {
 public:
  // Opens the file, creating it and its table when missing.
  explicit SqliteFeedbackStore(const std::string& path);
  ~SqliteFeedbackStore() override;

  std::int64_t Add(const FeedbackMessage& message, const std::string& remote_address) override
      AWC_EXCLUDES(lock_);
  void ForEach(const std::function<void(const StoredFeedback&)>& visit) override AWC_EXCLUDES(lock_);
  std::int64_t Count() override AWC_EXCLUDES(lock_);
  std::string WriteProbe() override AWC_EXCLUDES(probe_lock_);

 private:
  void Execute(const char* sql) AWC_REQUIRES(lock_);
  void Migrate() AWC_REQUIRES(lock_);
  [[noreturn]] void Fail(const char* what) AWC_REQUIRES(lock_);

  awc::Mutex lock_;  // guards db_ and insert_, which SQLite must not see used by two threads at once
  sqlite3* db_ AWC_GUARDED_BY(lock_) = nullptr;
  sqlite3_stmt* insert_ AWC_GUARDED_BY(lock_) = nullptr;
  // A connection of its own, so that a probe waits neither for lock_ nor behind the busy time-out
  // of the writes queued there.
  awc::Mutex probe_lock_;  // guards probe_
  sqlite3* probe_ AWC_GUARDED_BY(probe_lock_) = nullptr;
};

}  // namespace awc::service
