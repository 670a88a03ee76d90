/*
 * Wraps SQLite's C calls in objects that own their handles, and throws a SqliteError when an open,
 * prepare, bind, step or exec fails. A connection prepares statements, which are bound, stepped
 * and read row by row; a transaction sends its SQL through the connection it refers to. Statements
 * and transactions must end before their connection, since sqlite3_close refuses to close while
 * statements remain.
 */
#include "stations/SqliteConnection.h"

#include <sqlite3.h>

namespace awc::stations {
namespace {

[[noreturn]] void Fail(sqlite3* db, int result, std::string_view what) {
  // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
  throw SqliteError(result & 0xff,
                    std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(result)));
}

}  // namespace

SqliteError SqliteError::Corrupt(const std::string& what) { return SqliteError(SQLITE_CORRUPT, what); }

bool SqliteError::IsBusy() const { return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED; }

bool SqliteError::IsDamage() const { return code_ == SQLITE_NOTADB || code_ == SQLITE_CORRUPT; }

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  // Only the first statement in sql is compiled; text with several goes through Execute.
  const int result = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
  if (result != SQLITE_OK) Fail(db, result, sql);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller may pass a temporary.
  const int result =
      sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (result != SQLITE_OK) Fail(db_, result, "bind");
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t number) {
  const int result = sqlite3_bind_int64(statement_, index, number);
  if (result != SQLITE_OK) Fail(db_, result, "bind");
  return *this;
}

bool SqliteStatement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  Fail(db_, result, sqlite3_sql(statement_));
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

// The result is ignored because it only repeats the failure of the last step, which Step has
// already thrown.
void SqliteStatement::Reset() { sqlite3_reset(statement_); }

std::string SqliteStatement::Text(int column) const {
  // The text is fetched before its length, so that the bytes counted are those of the UTF-8 form.
  // NULL reads as an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t SqliteStatement::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

SqliteConnection::SqliteConnection(const std::string& path, std::chrono::milliseconds lock_wait) {
  // NOMUTEX: the owner serializes every use of the connection under its own lock.
  const int result = sqlite3_open_v2(
      path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (result != SQLITE_OK) {
    // A failed open usually still leaves a handle. It is closed here because the destructor does
    // not run after a throwing constructor, and its message is copied first.
    sqlite3* failed = db_;
    db_ = nullptr;
    const std::string reason = failed ? sqlite3_errmsg(failed) : sqlite3_errstr(result);
    sqlite3_close(failed);
    throw SqliteError(result & 0xff, "cannot open " + path + ": " + reason);
  }
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, static_cast<int>(lock_wait.count()));
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

void SqliteConnection::Execute(const char* sql) {
  const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) Fail(db_, result, sql);
}

std::int64_t SqliteConnection::QueryInteger(const char* sql) {
  SqliteStatement query = Prepare(sql);
  return query.Step() ? query.Integer(0) : 0;
}

std::string SqliteConnection::QueryText(const char* sql) {
  SqliteStatement query = Prepare(sql);
  return query.Step() ? query.Text(0) : std::string();
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
  connection_.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  if (!open_) return;
  try {
    connection_.Execute("ROLLBACK");
  } catch (const SqliteError&) {
    // SQLite has already rolled the transaction back itself after the error that brought us here.
  }
}

void SqliteTransaction::Commit() {
  connection_.Execute("COMMIT");
  // When COMMIT throws, open_ stays true and the destructor rolls back.
  open_ = false;
}

}  // namespace awc::stations
