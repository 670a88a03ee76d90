#include "tests/service/InProcessService.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/WaitUntil.h"

namespace awc::service::testing {
namespace {

std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "awc-service-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

InProcessService::InProcessService(ServiceConfig config) : folder_(MakeTempFolder()) {
  config.address = "127.0.0.1";
  config.port = 0;
  config.database = (folder_ / "feedback.sqlite").string();
  logFile_ = std::fopen((folder_ / "service.log").c_str(), "w");
  store_ = std::make_unique<FeedbackStore>(config.database);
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
