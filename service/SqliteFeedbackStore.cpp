/*
 * Stores feedback in one SQLite table and reads it back in the order of the ids. The constructor
 * opens the main connection, migrates the schema, prepares the insert and then opens the second
 * connection for probes; each of these steps needs the one before. Adding, listing and counting
 * share the main connection under lock_, while the write probe has its own connection and lock.
 * Failures surface as StoreError with SQLite's message, except in the probe, which returns its
 * reason as text.
 */
#include "service/SqliteFeedbackStore.h"

#include <sqlite3.h>

#include <memory>

namespace awc::service {
namespace {

// How long a write probe waits for a write lock that someone else holds.
constexpr int kProbeBusyMilliseconds = 500;

// Schema steps: step i brings a database from version i to i + 1. Databases made before the schema
// had a version hold the table of step 0 at version 0, hence IF NOT EXISTS.
constexpr const char* kSchemaSteps[kFeedbackSchemaVersion] = {
    "CREATE TABLE IF NOT EXISTS feedback ("
    " id INTEGER PRIMARY KEY,"
    " received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),"
    " remote_address TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " email TEXT NOT NULL,"
    " comment TEXT NOT NULL,"
    " ver TEXT NOT NULL)",
};

// Leaves out id and received_at, so SQLite assigns the id and the table's default supplies the UTC
// time.
constexpr char kInsert[] =
    "INSERT INTO feedback (remote_address, name, email, comment, ver) VALUES (?1, ?2, ?3, ?4, ?5)";

// ForEach reads these columns by position, 0 for id to 6 for ver, so a change of order here must
// be made there too.
constexpr char kSelectAll[] =
    "SELECT id, received_at, remote_address, name, email, comment, ver FROM feedback ORDER BY id";

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A NULL column gives an empty string. The byte count is asked for after the text, as it describes
// that converted text, and it keeps embedded zero bytes.
std::string ColumnText(sqlite3_stmt* statement, int column) {
  auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

// Indexes start at 1. SQLITE_TRANSIENT makes SQLite take its own copy, so text need not outlive
// the call.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

SqliteFeedbackStore::SqliteFeedbackStore(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite normally hands back a handle even when opening fails; the reason has to be copied
    // from it before it is closed.
    std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError("cannot open " + path + ": " + reason);
  }
  // The destructor does not run for a constructor that throws, so the handler below releases
  // whatever was opened by then.
  try {
    // Set first, so that Migrate's BEGIN IMMEDIATE waits up to five seconds for another process's
    // lock.
    sqlite3_busy_timeout(db_, 5000);
    Execute("PRAGMA journal_mode=WAL");
    // A message is answered as stored only after its commit has reached the disk.
    Execute("PRAGMA synchronous=FULL");
    Migrate();
    if (sqlite3_prepare_v2(db_, kInsert, -1, &insert_, nullptr) != SQLITE_OK) Fail("prepare insert");
    // Opened without the CREATE flag, since the main connection has already made the file.
    if (sqlite3_open_v2(path.c_str(), &probe_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      throw StoreError("cannot open " + path +
                       " for probes: " + (probe_ ? sqlite3_errmsg(probe_) : "out of memory"));
    }
    sqlite3_busy_timeout(probe_, kProbeBusyMilliseconds);
  } catch (...) {
    sqlite3_close(probe_);
    // Finalized before db_ is closed, because sqlite3_close refuses a connection that still has
    // statements. Null handles are harmless to both calls.
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    throw;
  }
}

SqliteFeedbackStore::~SqliteFeedbackStore() {
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
  sqlite3_close(probe_);
}

std::int64_t SqliteFeedbackStore::Add(const FeedbackMessage& message, const std::string& remote_address) {
  awc::MutexLock guard(lock_);
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
  BindText(insert_, 1, remote_address);
  BindText(insert_, 2, message.name);
  BindText(insert_, 3, message.email);
  BindText(insert_, 4, message.comment);
  BindText(insert_, 5, message.ver);
  int result = sqlite3_step(insert_);
  // Makes the statement reusable whether or not the step succeeded; the outcome was saved
  // beforehand.
  sqlite3_reset(insert_);
  if (result != SQLITE_DONE) Fail("insert");
  // The value belongs to the connection, so it is read while lock_ still keeps other inserts out.
  return sqlite3_last_insert_rowid(db_);
}

// Calls visit with lock_ held, so visit must not call Add, ForEach or Count, and a slow one delays
// inserts. If it throws, the Statement still finalizes the query.
void SqliteFeedbackStore::ForEach(const std::function<void(const StoredFeedback&)>& visit) {
  awc::MutexLock guard(lock_);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, kSelectAll, -1, &raw, nullptr) != SQLITE_OK) Fail("prepare select");
  Statement select(raw);
  int result;
  while ((result = sqlite3_step(raw)) == SQLITE_ROW) {
    StoredFeedback row;
    row.id = sqlite3_column_int64(raw, 0);
    row.received_at = ColumnText(raw, 1);
    row.remote_address = ColumnText(raw, 2);
    row.message = {ColumnText(raw, 3), ColumnText(raw, 4), ColumnText(raw, 5), ColumnText(raw, 6)};
    visit(row);
  }
  // The loop also ends on an error, after some rows may have been visited; only SQLITE_DONE means
  // the listing is complete.
  if (result != SQLITE_DONE) Fail("select");
}

std::int64_t SqliteFeedbackStore::Count() {
  awc::MutexLock guard(lock_);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM feedback", -1, &raw, nullptr) != SQLITE_OK) {
    Fail("prepare count");
  }
  Statement count(raw);
  if (sqlite3_step(raw) != SQLITE_ROW) Fail("count");
  return sqlite3_column_int64(raw, 0);
}

// An empty result means the write lock could be taken; otherwise the text says why not.
std::string SqliteFeedbackStore::WriteProbe() {
  awc::MutexLock guard(probe_lock_);
  // The write lock every insert takes, given back at once.
  if (sqlite3_exec(probe_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return std::string("cannot take the write lock: ") + sqlite3_errmsg(probe_);
  // Without this the probe connection would keep the write lock and block every insert.
  sqlite3_exec(probe_, "ROLLBACK", nullptr, nullptr, nullptr);
  return {};
}

// In one write transaction, so that two services opening a fresh file at once apply each step once.
void SqliteFeedbackStore::Migrate() {
  Execute("BEGIN IMMEDIATE");
  try {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &raw, nullptr) != SQLITE_OK)
      Fail("schema version");
    Statement read(raw);
    if (sqlite3_step(raw) != SQLITE_ROW) Fail("schema version");
    const int version = sqlite3_column_int(raw, 0);
    // Finishes the version query before the schema steps and the COMMIT run on the same
    // connection.
    read.reset();
    if (version > kFeedbackSchemaVersion) {
      throw StoreError("the database is at schema version " + std::to_string(version) +
                       ", newer than this service's " + std::to_string(kFeedbackSchemaVersion));
    }
    // A file at version 0 runs every step from step 0; one already at the current version runs
    // none.
    for (int step = version; step < kFeedbackSchemaVersion; ++step) Execute(kSchemaSteps[step]);
    Execute(("PRAGMA user_version = " + std::to_string(kFeedbackSchemaVersion)).c_str());
    Execute("COMMIT");
  } catch (...) {
    // Calls SQLite directly, since Execute could throw and replace the exception being passed on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteFeedbackStore::Execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
}

// Reads the latest error of db_, so call it before other work on that connection changes the
// message.
void SqliteFeedbackStore::Fail(const char* what) {
  throw StoreError(std::string(what) + ": " + sqlite3_errmsg(db_));
}

}  // namespace awc::service
