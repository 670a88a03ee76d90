// The real service, run inside a test process on 127.0.0.1 and a free port, with its database in
// a fresh temporary folder. Stopped and removed on destruction.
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

class InProcessService {
 public:
  // config's address, port and database are replaced by the test ones.
  explicit InProcessService(ServiceConfig config = {});
  ~InProcessService();

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/airwaveconsole/e/", what "scriptPath" holds.
  std::string ScriptPath() const;
  FeedbackStore& Store() { return *store_; }
  // The log lines written so far.
  std::string LogText() const;

 private:
  std::filesystem::path folder_;
  std::FILE* logFile_;
  std::unique_ptr<FeedbackStore> store_;
  std::unique_ptr<RequestLog> log_;
  std::unique_ptr<ServiceServer> server_;
  int port_ = 0;
  std::thread runner_;
};

}  // namespace awc::service::testing
