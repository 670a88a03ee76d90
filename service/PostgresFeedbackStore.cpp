#include "service/PostgresFeedbackStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "service/DatabaseAddress.h"

namespace awc::service {
namespace {

// Schema steps: step i brings a database from version i to i + 1.
constexpr const char* kSchemaSteps[kFeedbackSchemaVersion] = {
    "CREATE TABLE feedback ("
    " id BIGSERIAL PRIMARY KEY,"
    " received_at TIMESTAMPTZ NOT NULL DEFAULT clock_timestamp(),"
    " remote_address TEXT NOT NULL,"
    " name BYTEA NOT NULL,"
    " email BYTEA NOT NULL,"
    " comment BYTEA NOT NULL,"
    " ver BYTEA NOT NULL)",
};

// Taken for the length of the schema transaction, so that instances starting together against a
// fresh database apply each step once.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(1402014)";

constexpr char kInsert[] =
    "INSERT INTO feedback (remote_address, name, email, comment, ver) VALUES ($1, $2, $3, $4, $5) RETURNING "
    "id";

constexpr char kSelectAll[] =
    "SELECT id, to_char(received_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'),"
    " remote_address, name, email, comment, ver FROM feedback ORDER BY id";

constexpr int kBinary = 1;

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The bytes of a field of a binary-format result.
std::string Bytes(const PGresult* result, int row, int column) {
  return {PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column))};
}

// A bigint of a binary-format result: eight bytes, most significant first.
std::int64_t BigInt(const PGresult* result, int row, int column) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(PQgetvalue(result, row, column));
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return static_cast<std::int64_t>(value);
}

void IgnoreNotice(void*, const char*) {}

[[noreturn]] void Fail(pg_conn* connection, const char* what, const PGresult* result) {
  std::string reason = result ? PQresultErrorMessage(result) : "";
  if (reason.empty()) reason = PQerrorMessage(connection);
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  throw StoreError(std::string(what) + ": " + reason);
}

Result Run(pg_conn* connection, const char* sql) {
  Result result(PQexec(connection, sql));
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(connection, sql, result.get());
  return result;
}

// A message is answered as stored only once its commit has reached the disk, whatever the server's
// default for its sessions says.
void PrepareSession(pg_conn* connection) {
  // "relation already exists, skipping" and the like would land on standard error.
  PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
  Run(connection, "SET synchronous_commit = on");
}

}  // namespace

// One connection for the length of one call, given back to the pool at its end; a connection
// that broke is opened again before it is handed out.
class PostgresFeedbackStore::Lease {
 public:
  explicit Lease(PostgresFeedbackStore& store) : store_(store) {
    connection_ = WaitForTurn();
    try {
      if (!connection_) {
        connection_ = store_.Connect();
      } else if (PQstatus(connection_) != CONNECTION_OK) {
        PQreset(connection_);
        if (PQstatus(connection_) != CONNECTION_OK) Fail(connection_, "reconnect", nullptr);
        PrepareSession(connection_);
      }
    } catch (...) {
      GiveBack();
      throw;
    }
  }
  ~Lease() { GiveBack(); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  pg_conn* get() const { return connection_; }

 private:
  // An idle connection, or null when this thread is to open one, which it counts as open already.
  // Out of the constructor, which the lock analysis does not check.
  pg_conn* WaitForTurn() AWC_EXCLUDES(store_.lock_) {
    awc::MutexLock lock(store_.lock_);
    while (store_.idle_.empty() && store_.open_ >= store_.max_connections_) lock.Wait(store_.returned_);
    if (store_.idle_.empty()) {
      ++store_.open_;  // this thread opens it, outside the lock
      return nullptr;
    }
    pg_conn* idle = store_.idle_.back();
    store_.idle_.pop_back();
    return idle;
  }
  void GiveBack() AWC_EXCLUDES(store_.lock_) {
    {
      awc::MutexLock guard(store_.lock_);
      if (connection_) {
        store_.idle_.push_back(std::exchange(connection_, nullptr));
      } else {
        --store_.open_;  // a connection that never opened
      }
    }
    store_.returned_.notify_one();
  }

  PostgresFeedbackStore& store_;
  pg_conn* connection_ = nullptr;
};

PostgresFeedbackStore::PostgresFeedbackStore(const std::string& address, int max_connections)
    : address_(address), max_connections_(std::max(1, max_connections)) {
  pg_conn* first = Connect();
  try {
    Migrate(first);
  } catch (...) {
    PQfinish(first);
    throw;
  }
  idle_.push_back(first);
  open_ = 1;
}

PostgresFeedbackStore::~PostgresFeedbackStore() {
  for (pg_conn* connection : idle_) PQfinish(connection);
}

pg_conn* PostgresFeedbackStore::Connect() {
  pg_conn* connection = PQconnectdb(address_.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    std::string reason = connection ? PQerrorMessage(connection) : "out of memory";
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    PQfinish(connection);
    throw StoreError("cannot connect to " + DatabaseForLog(address_) + ": " + reason);
  }
  try {
    PrepareSession(connection);
  } catch (...) {
    PQfinish(connection);
    throw;
  }
  return connection;
}

void PostgresFeedbackStore::Migrate(pg_conn* connection) {
  Run(connection, "BEGIN");
  try {
    Run(connection, kSchemaLock);
    Run(connection, "CREATE TABLE IF NOT EXISTS awc_schema_version (version INTEGER NOT NULL)");
    Result current = Run(connection, "SELECT coalesce(max(version), 0) FROM awc_schema_version");
    const int version = std::atoi(PQgetvalue(current.get(), 0, 0));
    if (version > kFeedbackSchemaVersion) {
      throw StoreError("the database is at schema version " + std::to_string(version) +
                       ", newer than this service's " + std::to_string(kFeedbackSchemaVersion));
    }
    for (int step = version; step < kFeedbackSchemaVersion; ++step) Run(connection, kSchemaSteps[step]);
    Run(connection, "DELETE FROM awc_schema_version");
    Run(connection,
        ("INSERT INTO awc_schema_version VALUES (" + std::to_string(kFeedbackSchemaVersion) + ")").c_str());
    Run(connection, "COMMIT");
  } catch (...) {
    PQclear(PQexec(connection, "ROLLBACK"));
    throw;
  }
}

// Runs as one statement in its own transaction, so the row is committed when the result is back.
std::int64_t PostgresFeedbackStore::Add(const FeedbackMessage& message, const std::string& remote_address) {
  const char* values[] = {remote_address.c_str(), message.name.data(), message.email.data(),
                          message.comment.data(), message.ver.data()};
  const int lengths[] = {0, static_cast<int>(message.name.size()), static_cast<int>(message.email.size()),
                         static_cast<int>(message.comment.size()), static_cast<int>(message.ver.size())};
  const int formats[] = {0, kBinary, kBinary, kBinary, kBinary};
  Lease connection(*this);
  Result result(PQexecParams(connection.get(), kInsert, 5, nullptr, values, lengths, formats, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) {
    Fail(connection.get(), "insert", result.get());
  }
  return BigInt(result.get(), 0, 0);
}

void PostgresFeedbackStore::ForEach(const std::function<void(const StoredFeedback&)>& visit) {
  Lease connection(*this);
  Result result(PQexecParams(connection.get(), kSelectAll, 0, nullptr, nullptr, nullptr, nullptr, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) Fail(connection.get(), "select", result.get());
  const PGresult* rows = result.get();
  for (int row = 0; row < PQntuples(rows); ++row) {
    StoredFeedback stored;
    stored.id = BigInt(rows, row, 0);
    stored.received_at = Bytes(rows, row, 1);
    stored.remote_address = Bytes(rows, row, 2);
    stored.message = {Bytes(rows, row, 3), Bytes(rows, row, 4), Bytes(rows, row, 5), Bytes(rows, row, 6)};
    visit(stored);
  }
}

std::int64_t PostgresFeedbackStore::Count() {
  Lease connection(*this);
  Result result(PQexecParams(connection.get(), "SELECT count(*) FROM feedback", 0, nullptr, nullptr, nullptr,
                             nullptr, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) Fail(connection.get(), "count", result.get());
  return BigInt(result.get(), 0, 0);
}

std::string PostgresFeedbackStore::WriteProbe() {
  try {
    Lease connection(*this);
    // A standby, or a database set read-only, answers queries but refuses every insert.
    Result result = Run(connection.get(),
                        "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on'");
    return std::string(PQgetvalue(result.get(), 0, 0)) == "t" ? "the database takes no writes" : "";
  } catch (const StoreError& error) {  // no connection could be opened, or the query failed
    return error.what();
  }
}

}  // namespace awc::service
