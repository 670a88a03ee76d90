// The real service, run inside a test process on 127.0.0.1 and a free port, with its database in
// a fresh temporary folder (SQLite) or, when the suite runs against PostgreSQL, in a fresh schema of
// the test cluster. Stopped and removed on destruction.
//
// The suite runs against PostgreSQL when AWC_TEST_BACKEND is "postgresql"; AWC_TEST_POSTGRES_HOST
// then names the socket folder of the throwaway cluster that tests/service/postgres_cluster.sh
// starts. Without Debian's postgresql package every test of such a run is skipped, saying so.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "service/FeedbackStore.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/ServiceServer.h"

namespace awc::service::testing {

// Whether this run of the suite is against PostgreSQL, and where the test cluster listens.
bool OnPostgres();
std::string ClusterHost();

class InProcessService {
 public:
  // config's address, port and database are replaced by the test ones.
  explicit InProcessService(ServiceConfig config = {});
  ~InProcessService();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/airwaveconsole/e/", what "scriptPath" holds.
  std::string ScriptPath() const;
  FeedbackStore& Store() { return *store_; }
  // The database the service uses: a file path or a PostgreSQL address.
  const std::string& Database() const { return database_; }
  // The log lines written so far.
  std::string LogText() const;

 private:
  std::filesystem::path folder_;
  std::string schema_;  // PostgreSQL only: the schema made for this service
  std::string database_;
  std::FILE* logFile_;
  std::unique_ptr<FeedbackStore> store_;
  std::unique_ptr<RequestLog> log_;
  std::unique_ptr<ServiceServer> server_;
  int port_ = 0;
  std::thread runner_;
};

}  // namespace awc::service::testing
