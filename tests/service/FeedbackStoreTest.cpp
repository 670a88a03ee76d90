// The feedback store of either backend: its schema, connections cut by the database, and
// passwords kept out of what it shows.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>

#include "service/DatabaseAddress.h"
#include "service/FeedbackStoreFactory.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {
namespace {

// Runs sql on the database of the backend under test.
void RunOnDatabase(const std::string& database, const std::string& sql) {
  if (IsPostgresAddress(database)) {
    PGconn* connection = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(connection);
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
}

TEST(FeedbackStoreTest, ReopensItsOwnSchemaAndRefusesALaterOne) {
  InProcessService service;
  EXPECT_EQ(IsPostgresAddress(service.Database()), testing::OnPostgres()) << service.Database();
  ASSERT_EQ(PostForm(service.Port(), kComment, CommentBody({"kept", "", "c", "1.102"})).status, 200);
  {
    std::unique_ptr<FeedbackStore> again = OpenFeedbackStore(service.Database());
    EXPECT_EQ(again->Count(), 1);
    EXPECT_EQ(again->WriteProbe(), "");
  }
  RunOnDatabase(service.Database(),
                IsPostgresAddress(service.Database())
                    ? "UPDATE awc_schema_version SET version = version + 1"
                    : "PRAGMA user_version = " + std::to_string(kFeedbackSchemaVersion + 1));
  try {
    OpenFeedbackStore(service.Database());
    ADD_FAILURE() << "opened a database of a later schema";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("newer than this service"), std::string::npos) << error.what();
  }
}

// The database drops every connection of the service (a restart, a fail-over): the service
// answers 500 for what it could not store, then opens its connections again by itself.
TEST(FeedbackStoreTest, ConnectionsCutByTheDatabaseAreOpenedAgain) {
  if (!testing::OnPostgres()) GTEST_SKIP() << "SQLite keeps no connection that could be cut";
  InProcessService service;
  ASSERT_EQ(PostForm(service.Port(), kComment, CommentBody({"before", "", "c", "1.102"})).status, 200);
  PGconn* admin = PQconnectdb(service.Database().c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  PGresult* cut = PQexec(admin,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                         " WHERE pid <> pg_backend_pid() AND datname = current_database()");
  EXPECT_EQ(PQresultStatus(cut), PGRES_TUPLES_OK) << PQresultErrorMessage(cut);
  PQclear(cut);
  PQfinish(admin);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; status != 200 && std::chrono::steady_clock::now() < deadline; ++i) {
    status = PostForm(service.Port(), kComment, CommentBody({"after " + std::to_string(i), "", "c", "1.102"}))
                 .status;
    EXPECT_TRUE(status == 200 || status == 500) << status;
  }
  EXPECT_EQ(status, 200);
  httplib::Client client("127.0.0.1", service.Port());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST(FeedbackStoreTest, APasswordInTheDatabaseAddressIsNeverShown) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://awc:s3cret@db.example/feedback", "postgresql://awc:***@db.example/feedback"},
      {"postgres://db.example/feedback?user=awc&password=s3cret&sslmode=require",
       "postgres://db.example/feedback?user=awc&password=***&sslmode=require"},
      {"postgresql://awc@db.example/feedback", "postgresql://awc@db.example/feedback"},
      {"/var/lib/airwaveconsole/feedback.sqlite", "/var/lib/airwaveconsole/feedback.sqlite"},
  };
  for (const auto& [address, shown] : cases) EXPECT_EQ(DatabaseForLog(address), shown);
  try {
    OpenFeedbackStore("postgresql://awc:s3cret@127.0.0.1:1/feedback?connect_timeout=2");
    ADD_FAILURE() << "connected to nothing";
  } catch (const StoreError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace awc::service::testing
