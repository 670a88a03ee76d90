#include "tests/service/InProcessService.h"

#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "service/FeedbackStoreFactory.h"
#include "tests/support/WaitUntil.h"

namespace awc::service::testing {
namespace {

std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "awc-service-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

constexpr char kClusterRole[] = "awc";

std::string ClusterAddress(const std::string& query = "") {
  return "postgresql:///postgres?host=" + ClusterHost() + "&user=" + kClusterRole + query;
}

// Runs sql on the cluster as its superuser; throws with the server's message.
void RunOnCluster(const std::string& sql) {
  PGconn* admin = PQconnectdb(ClusterAddress().c_str());
  std::string failure;
  if (PQstatus(admin) != CONNECTION_OK) {
    failure = "cannot reach the test cluster in " + ClusterHost() + ": " + PQerrorMessage(admin);
  } else {
    PQsetNoticeProcessor(
        admin, [](void*, const char*) {}, nullptr);  // "drop cascades to ..."
    PGresult* result = PQexec(admin, sql.c_str());
    if (PQresultStatus(result) != PGRES_COMMAND_OK) failure = sql + ": " + PQresultErrorMessage(result);
    PQclear(result);
  }
  PQfinish(admin);
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

bool OnPostgres() {
  const char* backend = std::getenv("AWC_TEST_BACKEND");
  return backend && std::string(backend) == "postgresql";
}

std::string ClusterHost() {
  const char* host = std::getenv("AWC_TEST_POSTGRES_HOST");
  return host ? host : "";
}

InProcessService::InProcessService(ServiceConfig config) : folder_(MakeTempFolder()) {
  config.address = "127.0.0.1";
  config.port = 0;
  if (OnPostgres()) {
    static std::atomic<int> made = 0;
    schema_ = "awc_test_" + std::to_string(getpid()) + "_" + std::to_string(++made);
    RunOnCluster("CREATE SCHEMA " + schema_);
    database_ = ClusterAddress("&options=-csearch_path%3D" + schema_);
  } else {
    database_ = (folder_ / "feedback.sqlite").string();
  }
  config.database = database_;
  logFile_ = std::fopen((folder_ / "service.log").c_str(), "w");
  store_ = OpenFeedbackStore(config.database, config.threads);
  log_ = std::make_unique<RequestLog>(logFile_);
  server_ = std::make_unique<ServiceServer>(config, *store_, *log_);
  port_ = server_->Bind();
  runner_ = std::thread([this] { server_->Run(); });
  if (!awc_test::WaitUntil([this] { return server_->IsRunning(); })) {
    runner_.join();  // Run() marks the server running first thing, so it has ended: it failed
    throw std::runtime_error("the service did not start listening");
  }
}

InProcessService::~InProcessService() {
  server_->Stop();
  runner_.join();
  server_.reset();
  store_.reset();
  std::fclose(logFile_);
  if (!schema_.empty()) {
    try {
      RunOnCluster("DROP SCHEMA " + schema_ + " CASCADE");
    } catch (const std::exception&) {
      // The cluster is thrown away after the suite in any case.
    }
  }
  std::filesystem::remove_all(folder_);
}

std::string InProcessService::ScriptPath() const {
  return "http://127.0.0.1:" + std::to_string(port_) + kScriptDirectory;
}

std::string InProcessService::LogText() const {
  std::ifstream file(folder_ / "service.log");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace awc::service::testing
