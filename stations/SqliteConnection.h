// A thin layer over one libsqlite3 connection for the station store: open, run, prepare, step,
// with every failure thrown as a SqliteError that keeps SQLite's primary result code, so that the
// store can tell a damaged file from a locked one. Not thread-safe; its owner locks around it.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace awc::stations {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  // A database that opens but whose contents do not hold together.
  static SqliteError Corrupt(const std::string& what);
  // SQLite's primary result code (SQLITE_BUSY, SQLITE_NOTADB, ...).
  int Code() const { return code_; }
  bool IsBusy() const;
  // The file is not a database, or a database whose pages do not hold together.
  bool IsDamage() const;

 private:
  int code_;
};

class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, std::string_view sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, as in SQL's ?1.
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& Bind(int index, std::int64_t number);
  // True while a row is there to read; false once the statement has run to its end.
  bool Step();
  // Runs a statement that returns no rows.
  void Run();
  // Makes the statement ready to run again; the bindings stay until bound anew.
  void Reset();
  // Columns count from 0.
  std::string Text(int column) const;
  std::int64_t Integer(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

class SqliteConnection {
 public:
  // Opens (creating when missing) the file read-write. lock_wait bounds every wait for another
  // connection's lock, after which the call fails with SQLITE_BUSY.
  SqliteConnection(const std::string& path, std::chrono::milliseconds lock_wait);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  // Runs one or more statements that return no rows.
  void Execute(const char* sql);
  SqliteStatement Prepare(std::string_view sql) { return SqliteStatement(db_, sql); }
  // The first column of the first row of a one-value query such as "PRAGMA user_version".
  std::int64_t QueryInteger(const char* sql);
  std::string QueryText(const char* sql);

 private:
  sqlite3* db_ = nullptr;
};

// Holds a write transaction for its scope: BEGIN IMMEDIATE takes the write lock at once (waiting
// at most the connection's lock wait), so that a busy database fails before anything is written.
// Leaving the scope without Commit() rolls back.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteConnection& connection_;
  bool open_ = true;
};

}  // namespace awc::stations
