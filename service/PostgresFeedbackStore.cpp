#include "service/PostgresFeedbackStore.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>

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

}  // namespace

PostgresFeedbackStore::PostgresFeedbackStore(const std::string& address) {
  connection_ = PQconnectdb(address.c_str());
  if (PQstatus(connection_) != CONNECTION_OK) {
    std::string reason = connection_ ? PQerrorMessage(connection_) : "out of memory";
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    PQfinish(connection_);
    throw StoreError("cannot connect to " + DatabaseForLog(address) + ": " + reason);
  }
  // "relation already exists, skipping" and the like would land on standard error.
  PQsetNoticeProcessor(connection_, IgnoreNotice, nullptr);
  try {
    PrepareSession();
    Migrate();
  } catch (...) {
    PQfinish(connection_);
    throw;
  }
}

PostgresFeedbackStore::~PostgresFeedbackStore() { PQfinish(connection_); }

pg_conn* PostgresFeedbackStore::Connection() {
  if (PQstatus(connection_) != CONNECTION_OK) {
    PQreset(connection_);
    if (PQstatus(connection_) == CONNECTION_OK) PrepareSession();
  }
  return connection_;
}

// A message is answered as stored only once its commit has reached the disk, whatever the server's
// default for its sessions says.
void PostgresFeedbackStore::PrepareSession() {
  Result result(PQexec(connection_, "SET synchronous_commit = on"));
  if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) Fail("SET synchronous_commit", result.get());
}

void PostgresFeedbackStore::Migrate() {
  auto run = [this](const char* sql) {
    Result result(PQexec(connection_, sql));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(sql, result.get());
    return result;
  };
  run("BEGIN");
  try {
    run(kSchemaLock);
    run("CREATE TABLE IF NOT EXISTS awc_schema_version (version INTEGER NOT NULL)");
    Result current = run("SELECT coalesce(max(version), 0) FROM awc_schema_version");
    const int version = std::atoi(PQgetvalue(current.get(), 0, 0));
    if (version > kFeedbackSchemaVersion) {
      throw StoreError("the database is at schema version " + std::to_string(version) +
                       ", newer than this service's " + std::to_string(kFeedbackSchemaVersion));
    }
    for (int step = version; step < kFeedbackSchemaVersion; ++step) run(kSchemaSteps[step]);
    run("DELETE FROM awc_schema_version");
    run(("INSERT INTO awc_schema_version VALUES (" + std::to_string(kFeedbackSchemaVersion) + ")").c_str());
    run("COMMIT");
  } catch (...) {
    PQclear(PQexec(connection_, "ROLLBACK"));
    throw;
  }
}

// Runs as one statement in its own transaction, so the row is committed when the result is back.
std::int64_t PostgresFeedbackStore::Add(const FeedbackMessage& message, const std::string& remoteAddress) {
  const char* values[] = {remoteAddress.c_str(), message.name.data(), message.email.data(),
                          message.comment.data(), message.ver.data()};
  const int lengths[] = {0, static_cast<int>(message.name.size()), static_cast<int>(message.email.size()),
                         static_cast<int>(message.comment.size()), static_cast<int>(message.ver.size())};
  const int formats[] = {0, kBinary, kBinary, kBinary, kBinary};
  std::lock_guard guard(lock_);
  Result result(PQexecParams(Connection(), kInsert, 5, nullptr, values, lengths, formats, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
    Fail("insert", result.get());
  return BigInt(result.get(), 0, 0);
}

void PostgresFeedbackStore::ForEach(const std::function<void(const StoredFeedback&)>& visit) {
  std::lock_guard guard(lock_);
  Result result(PQexecParams(Connection(), kSelectAll, 0, nullptr, nullptr, nullptr, nullptr, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) Fail("select", result.get());
  const PGresult* rows = result.get();
  for (int row = 0; row < PQntuples(rows); ++row) {
    StoredFeedback stored;
    stored.id = BigInt(rows, row, 0);
    stored.receivedAt = Bytes(rows, row, 1);
    stored.remoteAddress = Bytes(rows, row, 2);
    stored.message = {Bytes(rows, row, 3), Bytes(rows, row, 4), Bytes(rows, row, 5), Bytes(rows, row, 6)};
    visit(stored);
  }
}

std::int64_t PostgresFeedbackStore::Count() {
  std::lock_guard guard(lock_);
  Result result(PQexecParams(Connection(), "SELECT count(*) FROM feedback", 0, nullptr, nullptr, nullptr,
                             nullptr, kBinary));
  if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) Fail("count", result.get());
  return BigInt(result.get(), 0, 0);
}

bool PostgresFeedbackStore::Ping() {
  std::lock_guard guard(lock_);
  try {
    Result result(PQexec(Connection(), "SELECT 1"));
    return PQresultStatus(result.get()) == PGRES_TUPLES_OK;
  } catch (const StoreError&) {  // the connection came back but would not take the session setting
    return false;
  }
}

void PostgresFeedbackStore::Fail(const char* what, pg_result* result) {
  std::string reason = result ? PQresultErrorMessage(result) : "";
  if (reason.empty()) reason = PQerrorMessage(connection_);
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  throw StoreError(std::string(what) + ": " + reason);
}

}  // namespace awc::service
